#pragma once
// The one seam between the driver and the operating system. Everything the driver needs from the
// system (boxes, posted messages, ticks, files, INI strings, server objects) goes through here, so the
// same driver code runs against Win32, the POSIX stand-in and the recording test fake.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zmk {

using WindowHandle = std::uint32_t;

// Message-box button identifiers and style bits, with their Win32 values.
inline constexpr int idOk = 1;
inline constexpr int idCancel = 2;
inline constexpr int idYes = 6;
inline constexpr int idNo = 7;
inline constexpr std::uint32_t mbOk = 0x0;
inline constexpr std::uint32_t mbYesNo = 0x4;
inline constexpr std::uint32_t mbIconWarning = 0x30;
inline constexpr std::uint32_t mbTopmost = 0x40000;

// A class or interface identifier, laid out like the Windows GUID.
struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
    bool operator==(const Guid&) const = default;
};

class Platform {
public:
    virtual ~Platform() = default;

    // Modal message box without owner; returns the button pressed (idOk, idYes, idNo, ...).
    virtual int messageBox(std::string_view text, std::string_view caption, std::uint32_t style) = 0;
    // Queues a window message; false when it could not be posted (no such window).
    virtual bool postMessage(WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                             std::uint32_t lParam) = 0;
    virtual bool isWindow(WindowHandle window) = 0;
    // The system default beep.
    virtual void beep() = 0;
    // Milliseconds since an arbitrary start; wraps at 2^32 like GetTickCount.
    virtual std::uint32_t tickCount() = 0;
    // Directory of the host's executable, with its trailing separator.
    virtual std::string executableDirectory() = 0;

    // Whole-file writes for the log: create anew (truncate), or append to an existing file; appending
    // never creates the file. False when it cannot be written (for an append: also when it is missing).
    virtual bool writeFile(std::string_view path, std::string_view bytes, bool append) = 0;

    // Raw INI access. readIni gives nullopt when the key (or file, or section) is missing and the raw
    // value (possibly empty) when the key is present. writeIni returns false when the value could not be
    // written.
    virtual std::optional<std::string> readIni(std::string_view path, std::string_view section,
                                               std::string_view key) = 0;
    virtual bool writeIni(std::string_view path, std::string_view section, std::string_view key,
                          std::string_view value) = 0;

    // The decimal separator of the system's regional settings ('.' or ',').
    virtual char decimalSeparator() = 0;

    // Creates a controller-server object of class clsid and asks it for interface iid (in-process or
    // local server). Returns the HRESULT; on success *object holds one reference.
    virtual std::int32_t createObject(const Guid& clsid, const Guid& iid, void** object) = 0;

    // The system's description of an HRESULT, as one line without line end.
    virtual std::string systemErrorText(std::int32_t hresult) = 0;

    // The driver keeps its texts (file names, error texts) 8-bit, in the system's 8-bit code page; the
    // server takes and gives wide (UTF-16) texts. A character the code page has no byte for becomes '?'.
    virtual std::u16string toWideText(std::string_view text) = 0;
    virtual std::string fromWideText(std::u16string_view text) = 0;

    // Text lookup of the languages library: the text for key in the given country's language.
    virtual std::string languageText(std::int32_t country, std::string_view key,
                                     std::string_view defaultText) = 0;
};

} // namespace zmk
