#include "config/ini_values.h"

#include "support/decimal.h"

#include <charconv>
#include <cmath>

namespace zmk {

std::int32_t IniReader::integer(std::string_view section, std::string_view key,
                                std::int32_t defaultValue) const {
    const auto raw = platform_.readIni(path_, section, key);
    if (!raw)
        return defaultValue;
    return parseInteger(*raw).value_or(defaultValue);
}

bool IniReader::boolean(std::string_view section, std::string_view key, bool defaultValue) const {
    return integer(section, key, defaultValue ? 1 : 0) != 0;
}

std::uint8_t IniReader::byte(std::string_view section, std::string_view key,
                             std::uint8_t defaultValue) const {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(integer(section, key, defaultValue)) & 0xFFu);
}

double IniReader::real(std::string_view section, std::string_view key, double defaultValue) const {
    const auto raw = platform_.readIni(path_, section, key);
    if (!raw)
        return defaultValue;
    return parseDecimal(*raw, platform_.decimalSeparator()).value_or(defaultValue);
}

std::string IniReader::text(std::string_view section, std::string_view key,
                            std::string_view defaultValue) const {
    auto raw = platform_.readIni(path_, section, key);
    return raw ? std::move(*raw) : std::string(defaultValue);
}

std::uint8_t machineTypeFromText(std::string_view text) {
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return 2;
    return static_cast<std::uint8_t>(text.front() - '0');
}

std::array<double, 4> filterConstantsFromList(std::string_view list, char separator) {
    std::array<double, 4> values{};
    std::size_t count = 0;
    // A piece that is not a number counts as 0 rather than rejecting the list.
    auto convert = [separator](std::string_view piece) {
        return parseDecimal(piece, separator).value_or(0.0);
    };
    std::string_view rest = list;
    bool accepted = false;
    for (auto comma = rest.find(','); comma != std::string_view::npos; comma = rest.find(',')) {
        values[count++] = convert(rest.substr(0, comma));
        rest.remove_prefix(comma + 1);
        if (count == values.size()) {
            accepted = true;
            break;
        }
    }
    if (!accepted) {
        values[count++] = convert(rest);
        accepted = count == values.size();
    }
    if (!accepted)
        return {};
    return values;
}

std::string formatReal(double value, char separator) {
    // Rounded to 15 digits, a magnitude from 1.797693134862315e308 up becomes a text beyond the largest
    // double, which reads back as out of range: such values are written as the largest text that fits.
    constexpr double largestText = 1.79769313486231e308;
    if (std::fabs(value) > largestText && std::isfinite(value))
        value = std::copysign(largestText, value);
    char buffer[64];
    // to_chars does not depend on the C library's locale, unlike printf's "%.15g" which it matches.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text(buffer, result.ec == std::errc() ? result.ptr : buffer);
    for (char& c : text)
        if (c == '.')
            c = separator;
    return text;
}

} // namespace zmk
