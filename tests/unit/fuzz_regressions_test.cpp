// Cases the fuzz targets in tests/fuzz found, kept as plain unit tests.

#include "config/ini_values.h"
#include "support/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zmk {
namespace {

// The largest doubles rounded to 15 digits gave "1.79769313486232e+308", beyond the largest double, so a
// saved setting of that size read back as malformed (and took its default).
TEST(FuzzRegressions, TheLargestDoublesAreWrittenAsTextsThatReadBack) {
    for (const double x : {std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                           std::nextafter(std::numeric_limits<double>::max(), 0.0)}) {
        for (const char separator : {'.', ','}) {
            const std::string text = formatReal(x, separator);
            const auto value = parseDecimal(text, separator);
            ASSERT_TRUE(value.has_value()) << text;
            EXPECT_EQ(formatReal(*value, separator), text);
        }
    }
    EXPECT_EQ(formatReal(std::numeric_limits<double>::max(), '.'), "1.79769313486231e+308");
    EXPECT_EQ(formatReal(std::numeric_limits<double>::lowest(), ','), "-1,79769313486231e+308");
    EXPECT_EQ(formatReal(1.79769313486231e308, '.'), "1.79769313486231e+308");
}

} // namespace
} // namespace zmk
