#pragma once
// The POSIX stand-in for the Windows services, with the same observable rules: INI files read by the
// Windows profile rules, posted messages kept in the process's native host channel (read by the host
// through zmk_vav1_native.h), a steady millisecond clock, message boxes answered by the host's box
// handler or, without one, written to standard error and answered from the environment.
//
// Environment:
//   ZMK_BOX_ANSWERS        comma-separated button ids (1 OK, 6 Yes, 7 No) given to the boxes in turn
//                          while no box handler is installed; when exhausted an OK box answers 1 and a
//                          Yes/No box answers 7 (No)
//   ZMK_DECIMAL_SEPARATOR  the system decimal separator (default '.')
//   ZMK_WINDOWS_DIR        where an INI path without a directory is resolved (default: current dir)
//   ZMK_EXECUTABLE_DIR     taken as the host executable's folder (default: the folder of
//                          /proc/self/exe), so a native host can run the driver in an installation
//                          laid out elsewhere; read when the library is loaded

#include "platform/platform.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zmk {

inline constexpr std::string_view nativeSystemErrorText = "no system text for this code in the native build";

class PosixPlatform final : public Platform {
public:
    PosixPlatform();
    int messageBox(std::string_view text, std::string_view caption, std::uint32_t style) override;
    bool postMessage(WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                     std::uint32_t lParam) override;
    bool isWindow(WindowHandle window) override;
    void beep() override;
    std::uint32_t tickCount() override;
    std::string executableDirectory() override;
    bool writeFile(std::string_view path, std::string_view bytes, bool append) override;
    std::optional<std::string> readIni(std::string_view path, std::string_view section,
                                       std::string_view key) override;
    bool writeIni(std::string_view path, std::string_view section, std::string_view key,
                  std::string_view value) override;
    char decimalSeparator() override;
    std::int32_t createObject(const Guid& clsid, const Guid& iid, void** object) override;
    // No system message table natively: one fixed text for every HRESULT.
    std::string systemErrorText(std::int32_t hresult) override;
    // Latin-1: the native build has no system code page.
    std::u16string toWideText(std::string_view text) override;
    std::string fromWideText(std::u16string_view text) override;
    std::string languageText(std::int32_t country, std::string_view key,
                             std::string_view defaultText) override;

private:
    std::map<std::string, void*> serverModules_; // loaded server modules by path
    std::vector<int> boxAnswers_;
    std::size_t nextBoxAnswer_ = 0;
};

// A Windows path as a POSIX one: backslashes become slashes; a bare file name is resolved against
// ZMK_WINDOWS_DIR.
std::string posixPath(std::string_view windowsPath);

} // namespace zmk
