#pragma once
// Typed reading of INI keys on top of the raw strings of the platform: every reader falls back to its
// default when the key is missing, and the number readers also when the text is malformed.

#include "platform/platform.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zmk {

// One INI file read key by key.
class IniReader {
public:
    IniReader(Platform& platform, std::string path) : platform_(platform), path_(std::move(path)) {}

    const std::string& path() const { return path_; }

    // Signed decimal integer; missing or malformed gives the default.
    std::int32_t integer(std::string_view section, std::string_view key, std::int32_t defaultValue) const;
    // An integer, non-zero meaning true; missing or malformed gives the default.
    bool boolean(std::string_view section, std::string_view key, bool defaultValue) const;
    // An integer kept in one byte: its low 8 bits (257 is held as 1).
    std::uint8_t byte(std::string_view section, std::string_view key, std::uint8_t defaultValue) const;
    // A decimal number written with the system's separator; missing, empty or malformed gives the default.
    double real(std::string_view section, std::string_view key, double defaultValue) const;
    // The text as written; the default only when the key is missing.
    std::string text(std::string_view section, std::string_view key, std::string_view defaultValue) const;

private:
    Platform& platform_;
    std::string path_;
};

// The machine type held in a text: its first character read as a decimal digit. A text that is empty or
// starts with anything but a digit gives the default machine type 2 ("Non Powered").
std::uint8_t machineTypeFromText(std::string_view text);

// The four probe filter constants from a comma-separated list. Pieces are taken from the front while a
// comma remains; the list is accepted as soon as four pieces are taken (further pieces are ignored), or
// when the text after the last comma makes exactly the fourth. A shorter list gives four zeros. A piece
// that is not a number (an empty piece between two commas, a word) converts as 0.
std::array<double, 4> filterConstantsFromList(std::string_view list, char separator);

// A floating-point value in general format with up to 15 significant digits and the given decimal
// separator (0.01 gives "0.01", 5 gives "5", 1e-5 gives "1e-05").
std::string formatReal(double value, char separator);

} // namespace zmk
