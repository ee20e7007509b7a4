// The real Windows services behind the platform seam.

#include "driver/platform_factory.h"
#include "languages.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace zmk {
namespace {

HWND toHwnd(WindowHandle window) {
    // Converts the integer handle back to a pointer through uintptr_t, so the integer-to-pointer
    // cast has the pointer's width.
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

// Appends to a file that exists; a missing file is not created (OPEN_EXISTING). The file stays shared
// for reading and writing, so another program reading the log does not make the entry fail.
bool appendToExistingFile(std::string_view path, std::string_view bytes) {
    // The path as a zero-terminated text, on the stack when it fits MAX_PATH: the log is written on every
    // poll while the machine stands, and that poll allocates nothing.
    char shortName[MAX_PATH];
    std::string longName;
    const char* name = shortName;
    // Strictly less than MAX_PATH leaves room for the terminating zero; a longer path takes the
    // heap copy.
    if (path.size() < sizeof shortName) {
        std::memcpy(shortName, path.data(), path.size());
        shortName[path.size()] = '\0';
    } else {
        longName.assign(path);
        name = longName.c_str();
    }
    // With only FILE_APPEND_DATA access, every write goes to the current end, even when another
    // program appends between writes.
    HANDLE file = CreateFileA(name, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        DWORD written = 0;
        // Each call writes at most 1 GiB, so the size always fits the DWORD; a larger text takes
        // several calls.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        // A call that writes nothing counts as failure, so the loop cannot spin without progress.
        ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) != 0 && written > 0;
        done += written;
    }
    // The handle is closed in every case once opened, and a failed close also fails the append.
    return CloseHandle(file) != 0 && ok;
}

class Win32Platform final : public Platform {
public:
    int messageBox(std::string_view text, std::string_view caption, std::uint32_t style) override {
        // Returns the Windows button id unchanged; the style flags are passed through as given.
        return MessageBoxA(nullptr, std::string(text).c_str(), std::string(caption).c_str(), style);
    }
    bool postMessage(WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                     std::uint32_t lParam) override {
        // The 32-bit parameters are widened, without change of value, to the pointer-sized WPARAM
        // and LPARAM.
        return PostMessageA(toHwnd(window), message, static_cast<WPARAM>(wParam),
                            static_cast<LPARAM>(lParam)) != 0;
    }
    bool isWindow(WindowHandle window) override { return IsWindow(toHwnd(window)) != 0; }
    void beep() override { MessageBeep(MB_OK); }
    // Milliseconds since system start, wrapping at 2^32, about every 49.7 days.
    std::uint32_t tickCount() override { return GetTickCount(); }
    std::string executableDirectory() override {
        std::vector<char> path(MAX_PATH);
        for (;;) {
            // A name that does not fit makes GetModuleFileNameA return the full buffer size. The
            // buffer then doubles from MAX_PATH (260, 520, 1040, ...) until n is smaller.
            DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
            if (n == 0)
                return {};
            if (n < path.size()) {
                std::string full(path.data(), n);
                auto cut = full.find_last_of("\\/");
                // Both separators are accepted and the result keeps the trailing one; a name with
                // neither gives an empty folder.
                return cut == std::string::npos ? std::string() : full.substr(0, cut + 1);
            }
            path.resize(path.size() * 2);
        }
    }
    bool writeFile(std::string_view path, std::string_view bytes, bool append) override {
        if (append)
            return appendToExistingFile(path, bytes);
        // Without append, the file is created or truncated and written whole.
        std::FILE* file = std::fopen(std::string(path).c_str(), "wb");
        if (file == nullptr)
            return false;
        bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        ok = std::fclose(file) == 0 && ok;
        return ok;
    }
    std::optional<std::string> readIni(std::string_view path, std::string_view section,
                                       std::string_view key) override {
        // A default that no settings file holds tells a missing key from an empty one.
        static constexpr char missing[] = "\x01\x02zmk-missing\x02\x01";
        const std::string file(path), sec(section), k(key);
        // The buffer grows fourfold from 256 until the value fits: 256, 1024, 4096, and so on up
        // to 1048576.
        std::vector<char> buffer(256);
        for (;;) {
            DWORD n = GetPrivateProfileStringA(sec.c_str(), k.c_str(), missing, buffer.data(),
                                               static_cast<DWORD>(buffer.size()), file.c_str());
            // A value cut short comes back as size - 1 characters, so n + 1 < size means it fit.
            // At 1 MiB, whatever fit is returned instead of growing further.
            if (n + 1 < buffer.size() || buffer.size() >= (1u << 20)) {
                std::string value(buffer.data(), n);
                // The default comes back only when the section or key is absent, which tells a
                // missing key from an empty value.
                if (value == missing)
                    return std::nullopt;
                return value;
            }
            buffer.resize(buffer.size() * 4);
        }
    }
    bool writeIni(std::string_view path, std::string_view section, std::string_view key,
                  std::string_view value) override {
        // Section, key and value are copied to zero-terminated texts for the ANSI profile call; a
        // nonzero result is its only success signal.
        return WritePrivateProfileStringA(std::string(section).c_str(), std::string(key).c_str(),
                                          std::string(value).c_str(), std::string(path).c_str()) != 0;
    }
    char decimalSeparator() override {
        char buffer[8] = {};
        // Only the first character of the locale's separator is used; an empty result or a failed
        // lookup gives '.'.
        if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, sizeof buffer) > 0 && buffer[0] != 0)
            return buffer[0];
        return '.';
    }
    std::int32_t createObject(const Guid& clsid, const Guid& iid, void** object) override {
        // The reinterpret casts below rely on Guid having GUID's size; the build stops otherwise.
        static_assert(sizeof(Guid) == sizeof(GUID));
        // Class context 5: in-process server or local server. COM is initialised by the host.
        return CoCreateInstance(reinterpret_cast<const GUID&>(clsid), nullptr,
                                CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                reinterpret_cast<const GUID&>(iid), object);
    }
    std::string systemErrorText(std::int32_t hresult) override {
        char* buffer = nullptr;
        // The system allocates a buffer that fits the text, which is why it is freed with
        // LocalFree.
        const DWORD n = FormatMessageA(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, static_cast<DWORD>(hresult), 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
        // The HRESULT is passed as the message id with language 0, leaving the choice of language
        // to the system.
        std::string text = n > 0 && buffer != nullptr ? std::string(buffer, n) : std::string();
        if (buffer != nullptr)
            LocalFree(buffer);
        // The system's texts end with a line end (and often a full stop before it): one line is wanted.
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        // Trailing CR, LF and spaces are stripped. An unknown code, or a text made only of those,
        // falls back to a fixed line.
        return text.empty() ? std::string("no system text for this code") : text;
    }
    std::u16string toWideText(std::string_view text) override {
        // Empty input returns early, since a zero length is an error for the conversion calls.
        if (text.empty())
            return {};
        const int size = static_cast<int>(text.size());
        // The first call only measures. The second converts into a buffer of exactly that size,
        // with no terminator because an explicit length is given.
        const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
        if (n <= 0)
            return {};
        std::u16string wide(static_cast<std::size_t>(n), u'\0');
        // char16_t and wchar_t are both 16-bit on Windows, so the buffer is handed over as it is.
        MultiByteToWideChar(CP_ACP, 0, text.data(), size, reinterpret_cast<wchar_t*>(wide.data()), n);
        return wide;
    }
    std::string fromWideText(std::u16string_view text) override {
        if (text.empty())
            return {};
        const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
        const int size = static_cast<int>(text.size());
        // WC_NO_BEST_FIT_CHARS turns a character with no exact match in the code page into '?'
        // rather than a look-alike.
        const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, size, nullptr, 0, "?", nullptr);
        if (n <= 0)
            return {};
        std::string narrow(static_cast<std::size_t>(n), '\0');
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, size, narrow.data(), n, "?", nullptr);
        return narrow;
    }
    std::string languageText(std::int32_t country, std::string_view key,
                             std::string_view defaultText) override {
        const char* text =
            GetLanguageText(country, std::string(key).c_str(), std::string(defaultText).c_str());
        // A null result becomes an empty string.
        return text != nullptr ? text : "";
    }
};

} // namespace

std::unique_ptr<Platform> makeSystemPlatform() {
    // Each call makes a new platform object; the class holds no state of its own.
    return std::make_unique<Win32Platform>();
}

} // namespace zmk
