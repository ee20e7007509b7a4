// Decimal conversion on arbitrary text: results are finite, and every finite double written by the
// settings writer's formatter reads back to the same 15 significant digits with either separator.

#include "config/ini_values.h"
#include "fuzz_check.h"
#include "support/decimal.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

bool grammarCharacter(char c, char separator) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E' || c == ' ' || c == '\t' ||
           c == separator;
}

void checkText(const std::string& text) {
    for (const char separator : {'.', ','}) {
        if (const auto value = zmk::parseDecimal(text, separator)) {
            FUZZ_CHECK(std::isfinite(*value));
            for (const char c : text)
                FUZZ_CHECK(grammarCharacter(c, separator));
        }
        FUZZ_CHECK(std::isfinite(zmk::NmStrToFloat(text, separator)));
    }
    if (const auto integer = zmk::parseInteger(text)) {
        // The number written back in plain decimal reads as the same number.
        FUZZ_CHECK(zmk::parseInteger(std::to_string(*integer)) == integer);
        FUZZ_CHECK(zmk::parseDecimal(text, '.') == static_cast<double>(*integer));
    }
}

void checkRoundTrip(double x) {
    if (!std::isfinite(x))
        return;
    for (const char separator : {'.', ','}) {
        const std::string text = zmk::formatReal(x, separator);
        const auto value = zmk::parseDecimal(text, separator);
        FUZZ_CHECK(value.has_value());
        // 15 significant digits: the text read back writes as the same text, and lies within a relative
        // 1e-14 of the value written.
        FUZZ_CHECK(zmk::formatReal(*value, separator) == text);
        FUZZ_CHECK(std::fabs(*value - x) <= std::fabs(x) * 1e-14);
        FUZZ_CHECK(zmk::NmStrToFloat(text, separator) == *value);
        // The other separator is accepted by NmStrToFloat too.
        const char other = separator == '.' ? ',' : '.';
        FUZZ_CHECK(zmk::NmStrToFloat(zmk::formatReal(x, other), separator) == *value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= sizeof(double)) {
        double x = 0.0;
        std::memcpy(&x, data, sizeof x);
        checkRoundTrip(x);
    }
    FuzzedDataProvider input(data, size);
    checkRoundTrip(input.ConsumeFloatingPoint<double>());
    checkText(input.ConsumeRemainingBytesAsString());
    return 0;
}
