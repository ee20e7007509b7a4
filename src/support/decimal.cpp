/*
 * Parses decimals without the C locale. parseDecimal checks the grammar by hand while building a
 * copy with '.' as the point, then hands that copy to std::from_chars. parseInteger uses
 * from_chars directly after handling a '+' sign. NmStrToFloat accepts either separator and maps
 * every failure to 0.
 */
#include "support/decimal.h"

#include <charconv>
#include <cmath>
#include <string>

namespace zmk {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Only spaces and tabs count as blanks.
std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<double> parseDecimal(std::string_view text, char separator) {
    text = trimBlanks(text);
    // Build a canonical copy ("C" form with '.') while checking the grammar.
    std::string canonical;
    canonical.reserve(text.size());
    std::size_t i = 0;
    // A '+' is dropped and a '-' kept, since the canonical copy needs no '+'.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            canonical.push_back('-');
        ++i;
    }
    std::size_t mantissaDigits = 0;
    while (i < text.size() && isDigit(text[i])) {
        canonical.push_back(text[i++]);
        ++mantissaDigits;
    }
    // With ',' as separator, "1,5" becomes "1.5". A '.' in that text stops the scan, and the end
    // check then refuses it.
    if (i < text.size() && text[i] == separator) {
        canonical.push_back('.');
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            canonical.push_back(text[i++]);
            ++mantissaDigits;
        }
    }
    // Digits on either side of the separator count, so ",5" passes but "-" or "," alone does not.
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        canonical.push_back('e');
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            canonical.push_back(text[i++]);
        std::size_t exponentDigits = 0;
        while (i < text.size() && isDigit(text[i])) {
            canonical.push_back(text[i++]);
            ++exponentDigits;
        }
        // "1e" and "1e+" are refused.
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    double value = 0.0;
    const char* first = canonical.data();
    const char* last = first + canonical.size();
    auto [end, error] = std::from_chars(first, last, value);
    // An overflow such as "1e999" makes from_chars report out of range, so it gives nullopt.
    if (error != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> parseInteger(std::string_view text) {
    text = trimBlanks(text);
    // from_chars takes an optional '-' only; a '+' is allowed here, but not both.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    if (text.empty())
        return std::nullopt;
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text beyond the int32 range, such as "2147483648", fails here.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

double NmStrToFloat(std::string_view text, char systemSeparator) {
    std::string copy(text);
    const char other = systemSeparator == '.' ? ',' : '.';
    // Only the first foreign separator is replaced. With system ',', "1.234,5" becomes "1,234,5",
    // which fails to parse and yields 0.
    if (auto pos = copy.find(other); pos != std::string::npos)
        copy[pos] = systemSeparator;
    return parseDecimal(copy, systemSeparator).value_or(0.0);
}

} // namespace zmk
