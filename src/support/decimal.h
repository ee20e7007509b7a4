#pragma once
// Conversions between decimal texts and numbers with an explicit decimal separator, so that the rules
// do not depend on the C library's locale.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zmk {

// A decimal number written with the given separator: optional blanks, sign, digits, at most one
// separator, optional exponent (e/E, sign, digits), optional blanks. Anything else gives nullopt.
// The value must be finite.
std::optional<double> parseDecimal(std::string_view text, char separator);

// A signed decimal integer (optional blanks and sign, digits, optional blanks) that fits 32 bits.
std::optional<std::int32_t> parseInteger(std::string_view text);

// Converts a decimal text written with either separator: the first occurrence of the separator that is
// not the system's is replaced by the system's, then the text is converted. Empty or unreadable gives 0.
double NmStrToFloat(std::string_view text, char systemSeparator);

} // namespace zmk
