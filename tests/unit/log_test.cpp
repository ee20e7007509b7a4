/*
 * Checks the base directory derived from an executable's folder and the fixed-width texts the log
 * writes for reals, integers, booleans and hex words. Folder cases are table-driven: upper and
 * lower case, forward slashes, a bare "BIN\" and an empty path. The format tests show that values
 * wider than the width are never cut and that huge or non-finite reals keep a short form.
 */
#include "driver/base_directory.h"
#include "driver/log.h"

#include "fake_platform.h"

#include <gtest/gtest.h>

#include <limits>

namespace zmk {
namespace {

struct BaseDirCase {
    const char* exeDir;
    const char* base;
};

class BaseDirectory : public ::testing::TestWithParam<BaseDirCase> {};

TEST_P(BaseDirectory, FollowsTheBinRule) {
    EXPECT_EQ(baseDirectoryFor(GetParam().exeDir), GetParam().base);
}

// A bare "BIN\" yields "BIN" with no trailing separator, and an empty folder yields an empty base.
INSTANTIATE_TEST_SUITE_P(Examples, BaseDirectory,
                         ::testing::Values(BaseDirCase{"C:\\CMM\\BIN\\", "C:\\CMM\\"},
                                           BaseDirCase{"C:\\CMM\\", "C:\\CMM\\"},
                                           BaseDirCase{"C:\\BINARIES\\APP\\", "C:\\BINARIES\\"},
                                           BaseDirCase{"c:\\cmm\\bin\\", "c:\\cmm\\"},
                                           BaseDirCase{"/opt/cmm/bin/", "/opt/cmm/"},
                                           BaseDirCase{"BIN\\", "BIN"}, BaseDirCase{"", ""}));

// Each text is right-aligned in the given width. When the text is wider, such as 123456789.0 in
// width 4 or "FALSE" in width 4, it is not cut.
TEST(LogFormat, FixedWidthForms) {
    EXPECT_EQ(fixedText(1.5, 10, 4), "    1.5000");
    EXPECT_EQ(fixedText(-12.34567, 10, 6), "-12.345670");
    EXPECT_EQ(fixedText(123456789.0, 4, 1), "123456789.0");
    EXPECT_EQ(intText(42, 5), "   42");
    EXPECT_EQ(intText(-7), "-7");
    EXPECT_EQ(boolText(true, 6), "  TRUE");
    EXPECT_EQ(boolText(false, 4), "FALSE");
    // Hex words are always eight uppercase digits with leading zeros.
    EXPECT_EQ(hexText(0x4004u), "00004004");
    EXPECT_EQ(hexText(0xFFFF8005u), "FFFF8005");
}

// Values no position reaches: exponent form from 1e20 on (fixed form would run to hundreds of digits),
// and names for the values that have no digits, each right-aligned in the width.
TEST(LogFormat, HugeAndNonFiniteRealsStayShort) {
    const double inf = std::numeric_limits<double>::infinity();
    // 1e19 still prints in fixed form, while 1e20 switches to a mantissa with the requested
    // decimals.
    EXPECT_EQ(fixedText(1e19, 10, 4), "10000000000000000000.0000");
    EXPECT_EQ(fixedText(1e20, 10, 4), "1.0000E+20");
    EXPECT_EQ(fixedText(-2.5e300, 10, 6), "-2.500000E+300");
    EXPECT_EQ(fixedText(std::numeric_limits<double>::max(), 5, 2), "1.80E+308");
    EXPECT_EQ(fixedText(std::numeric_limits<double>::quiet_NaN(), 10, 4), "       Nan");
    EXPECT_EQ(fixedText(inf, 10, 4), "      +Inf");
    EXPECT_EQ(fixedText(-inf, 6, 2), "  -Inf");
}

} // namespace
} // namespace zmk
