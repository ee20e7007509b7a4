/*
 * Implements the platform services on POSIX, with environment variables, plain files and the
 * native host channel standing in for the Windows services. Paths from the driver pass through
 * posixPath before any file access. INI reads and writes load the whole file, hand it to iniLookup
 * or iniUpdate, and rewrite it whole. Message boxes go first to the host's handler through the
 * channel, then to the answers read from ZMK_BOX_ANSWERS at construction. Object creation loads a
 * server module with dlopen and keeps it in serverModules_ for later calls.
 */
#include "platform/posix/posix_platform.h"

#include "controller/com_types.h"
#include "controller/server_classes.h"
#include "driver/platform_factory.h"
#include "languages.h"
#include "platform/ini_file.h"
#include "platform/latin1_text.h"
#include "platform/posix/native_host.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace zmk {
namespace {

// Binary mode keeps bytes and line ends unchanged. The result is nullopt only when the file cannot
// be opened; an empty file gives an empty string.
std::optional<std::string> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

std::string posixPath(std::string_view windowsPath) {
    std::string path(windowsPath);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // Only a name without a slash is resolved. With ZMK_WINDOWS_DIR=/opt/zmk, "zmk.ini" becomes
    // "/opt/zmk/zmk.ini", while "C:\dir\zmk.ini" only becomes "C:/dir/zmk.ini". An unset or empty
    // variable leaves the name relative to the current directory.
    if (path.find('/') == std::string::npos) {
        const char* dir = std::getenv("ZMK_WINDOWS_DIR");
        if (dir != nullptr && *dir != 0)
            path = std::string(dir) + "/" + path;
    }
    return path;
}

PosixPlatform::PosixPlatform() {
    if (const char* answers = std::getenv("ZMK_BOX_ANSWERS")) {
        std::stringstream list(answers);
        std::string item;
        // Each comma-separated item becomes one answer. atoi makes an empty or non-numeric item 0,
        // so "6,,7" queues 6, 0, 7, and the 0 later turns into the box's safe button.
        while (std::getline(list, item, ','))
            boxAnswers_.push_back(std::atoi(item.c_str()));
    }
}

int PosixPlatform::messageBox(std::string_view text, std::string_view caption, std::uint32_t style) {
    // While a host handler is installed, it answers every box and the queued answers are not
    // consumed.
    if (const auto answer = nativeHostChannel().askHost(text, caption, style))
        return *answer;
    std::cerr << "[" << caption << "] " << text << "\n";
    // Each queued answer is used once, in order. After the last one, every box gets its safe
    // button: No for a Yes/No box, OK for an OK box.
    if (nextBoxAnswer_ < boxAnswers_.size())
        return boxButtonFor(style, boxAnswers_[nextBoxAnswer_++]);
    return boxButtonFor(style, 0);
}

bool PosixPlatform::postMessage(WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                                std::uint32_t lParam) {
    return nativeHostChannel().post({window, message, wParam, lParam});
}

bool PosixPlatform::isWindow(WindowHandle window) {
    // No real windows exist natively, so any nonzero handle counts as a window; this matches the
    // channel's refusal of 0.
    return window != 0;
}

void PosixPlatform::beep() {
    std::cerr << "\a";
}

std::uint32_t PosixPlatform::tickCount() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Steady-clock milliseconds truncated to 32 bits, so the value wraps about every 49.7 days
    // like the Windows tick count. Unsigned differences between two readings stay right across the
    // wrap.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::string PosixPlatform::executableDirectory() {
    if (const char* dir = std::getenv("ZMK_EXECUTABLE_DIR"); dir != nullptr && *dir != 0) {
        std::string folder = dir;
        // Adds the trailing slash that the /proc branch also gives, so callers can append a file
        // name.
        if (folder.back() != '/')
            folder += '/';
        return folder;
    }
    char path[4096];
    // readlink does not zero-terminate, so only the n bytes it reports are used. On failure the
    // current directory is assumed.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "./";
    std::string full(path, static_cast<std::size_t>(n));
    // Keeps everything through the last slash: "/usr/bin/host" gives "/usr/bin/".
    return full.substr(0, full.find_last_of('/') + 1);
}

bool PosixPlatform::writeFile(std::string_view path, std::string_view bytes, bool append) {
    if (append) {
        // Appending goes only to a file that exists: without O_CREAT a missing file is not made.
        const int fd = ::open(posixPath(path).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0)
            return false;
        bool ok = true;
        // write may store fewer bytes than asked, so the loop continues from where it stopped. It
        // retries calls interrupted by a signal and stops with failure on an error or a zero-byte
        // write.
        for (std::size_t done = 0; ok && done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            if (ok)
                done += static_cast<std::size_t>(n);
        }
        // close can report a write error of its own, so its result is part of success.
        return ::close(fd) == 0 && ok;
    }
    // Without append, the file is created or truncated and written whole.
    std::FILE* file = std::fopen(posixPath(path).c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose flushes the stdio buffer, so its result is part of whether the write succeeded.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

std::optional<std::string> PosixPlatform::readIni(std::string_view path, std::string_view section,
                                                  std::string_view key) {
    auto content = readWholeFile(posixPath(path));
    if (!content)
        return std::nullopt;
    return iniLookup(*content, section, key);
}

bool PosixPlatform::writeIni(std::string_view path, std::string_view section, std::string_view key,
                             std::string_view value) {
    const std::string file = posixPath(path);
    // A missing file is treated as empty, so the first write creates it with just this section and
    // key. The whole file is then rewritten through writeFile.
    std::string content = readWholeFile(file).value_or("");
    return writeFile(file, iniUpdate(content, section, key, value), false);
}

char PosixPlatform::decimalSeparator() {
    const char* sep = std::getenv("ZMK_DECIMAL_SEPARATOR");
    // Only the first character of the variable is used.
    return sep != nullptr && *sep != 0 ? *sep : '.';
}

std::string PosixPlatform::systemErrorText(std::int32_t) {
    return std::string(nativeSystemErrorText);
}

std::u16string PosixPlatform::toWideText(std::string_view text) {
    return latin1ToWide(text);
}

std::string PosixPlatform::fromWideText(std::u16string_view text) {
    return wideToLatin1(text);
}

std::string PosixPlatform::languageText(std::int32_t country, std::string_view key,
                                        std::string_view defaultText) {
    const char* text = GetLanguageText(country, std::string(key).c_str(), std::string(defaultText).c_str());
    // A null result from the language table becomes an empty string, since std::string cannot be
    // built from null.
    return text != nullptr ? text : "";
}

// Object creation through a server module's DllGetClassObject, the entry a COM in-process server has.
// The module is ZMK_UCC_SERVER when set, otherwise libucc_sim.so beside the library holding this code.
// Modules stay loaded for the life of the process: their objects may outlive any single call.
std::int32_t PosixPlatform::createObject(const Guid& clsid, const Guid& iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    std::string path;
    if (const char* configured = std::getenv("ZMK_UCC_SERVER"); configured != nullptr && *configured != 0) {
        path = configured;
    } else {
        Dl_info info{};
        // The address of makeSystemPlatform, defined in this file, identifies the shared library
        // holding this code. The default server is then looked for beside it:
        // /opt/x/lib/libdriver.so gives /opt/x/lib/libucc_sim.so.
        if (dladdr(reinterpret_cast<void*>(&makeSystemPlatform), &info) != 0 && info.dli_fname != nullptr) {
            const std::string self = info.dli_fname;
            const auto slash = self.find_last_of('/');
            path = (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + "libucc_sim.so";
        } else {
            // With no known location, the bare name leaves the lookup to dlopen's library search
            // path.
            path = "libucc_sim.so";
        }
    }
    // A server module stays loaded for the life of the platform, as COM keeps an in-process server.
    void* module = nullptr;
    // A path already opened reuses its handle. A failed dlopen is not cached, so it is tried again
    // on the next call.
    if (auto found = serverModules_.find(path); found != serverModules_.end()) {
        module = found->second;
    } else {
        // RTLD_NOW resolves all symbols at load, so a module with unresolved symbols fails here
        // rather than mid-call. RTLD_LOCAL keeps its symbols from later-loaded modules.
        module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr)
            return REGDB_E_CLASSNOTREG;
        serverModules_[path] = module;
    }
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    auto getClassObject = reinterpret_cast<GetClassObject>(dlsym(module, "DllGetClassObject"));
    if (getClassObject == nullptr)
        return REGDB_E_CLASSNOTREG;
    IClassFactory* factory = nullptr;
    // The class factory is asked for first, as COM does; the requested interface is then made
    // through it.
    HRESULT hr = getClassObject(clsid, iidIClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr) || factory == nullptr) {
        if (factory != nullptr)
            factory->Release();
        // A success that hands back no factory is reported as E_POINTER, so the caller never sees
        // success without an object.
        return FAILED(hr) ? hr : E_POINTER;
    }
    hr = factory->CreateInstance(nullptr, iid, object);
    // The factory is released whether or not creation succeeded.
    factory->Release();
    if (FAILED(hr))
        *object = nullptr;
    return hr;
}

std::unique_ptr<Platform> makeSystemPlatform() {
    // Each call makes a new platform. All instances share the one native host channel, but each
    // keeps its own box answers and loaded modules.
    return std::make_unique<PosixPlatform>();
}

} // namespace zmk
