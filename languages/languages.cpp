/*
 * Looks up translated texts by country and key, reading each country's "key=text" file from the
 * folder of the module that holds GetLanguageText the first time that country is asked for, and
 * caching the parsed map for the process. GetLanguageText serialises every lookup with one mutex,
 * finds or loads the country's map, picks the entry or the default, and returns a pointer into a
 * set of stored strings so the pointer stays valid after the call. A country whose file cannot be
 * opened is cached as an empty map, so later lookups give the default without trying the file
 * again.
 */
#include "languages.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// Gives the folder of the module containing GetLanguageText, with its trailing separator, or an
// empty string when no path or no separator is found.
std::string libraryDirectory() {
#if defined(_WIN32)
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&GetLanguageText), &self);
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
    std::string dir(path, n);
#else
    Dl_info info{};
    std::string dir;
    if (dladdr(reinterpret_cast<void*>(&GetLanguageText), &info) != 0 && info.dli_fname != nullptr)
        dir = info.dli_fname;
#endif
    // Both separators are searched, so "C:\app\lang.dll" gives "C:\app\" and "/opt/x/liblang.so"
    // gives "/opt/x/".
    auto cut = dir.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : dir.substr(0, cut + 1);
}

struct Catalogue {
    std::mutex lock;
    std::map<int32_t, std::map<std::string, std::string>> texts;
    std::set<std::string> returned; // keeps every returned text alive for the library's lifetime
};

Catalogue& catalogue() {
    static Catalogue c;
    return c;
}

std::map<std::string, std::string> loadCountry(int32_t country) {
    std::map<std::string, std::string> texts;
    const std::string path = libraryDirectory() + "lang_" + std::to_string(country) + ".txt";
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return texts;
    char buffer[1024];
    // A line longer than 1023 characters arrives in several pieces, and each piece is parsed as a
    // line of its own.
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        auto eq = line.find('=');
        // The split is at the first '=', so a text may itself contain '='; emplace keeps the first
        // of two lines with the same key.
        if (eq != std::string::npos)
            texts.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    std::fclose(file);
    return texts;
}

} // namespace

extern "C" const char* LANGUAGES_CALL GetLanguageText(int32_t country, const char* key, const char* defaultText) {
    try {
        Catalogue& c = catalogue();
        std::lock_guard<std::mutex> guard(c.lock);
        auto found = c.texts.find(country);
        if (found == c.texts.end())
            found = c.texts.emplace(country, loadCountry(country)).first;
        std::string text = defaultText != nullptr ? defaultText : "";
        if (key != nullptr) {
            if (auto entry = found->second.find(key); entry != found->second.end())
                text = entry->second;
        }
        // Equal texts share one stored string, and set nodes never move, so the returned c_str
        // stays valid while the catalogue lives.
        return c.returned.insert(text).first->c_str();
    } catch (...) {
        // A string literal has static storage, so this fallback pointer also stays valid.
        return "";
    }
}
