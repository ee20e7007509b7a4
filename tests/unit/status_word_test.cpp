// The axis status word derived from the extended status bytes.

#include "status/status_word.h"

#include <gtest/gtest.h>

#include <array>

namespace zmk {
namespace {

// Expected holds only the bits set from the case; the kept error bit 0x4000 is added in the check.
struct PerPollCase {
    const char* name;
    std::array<std::uint8_t, 8> ext;
    bool datumRequired;
    std::uint32_t expected;
};

class PerPollBits : public ::testing::TestWithParam<PerPollCase> {};

TEST_P(PerPollBits, FollowTheStatusBytes) {
    DriverState st;
    // The end flags 0x20, 0x40 and 0x400 must be cleared by each poll, while 0x4000 survives.
    // systemMode is the low five bits of byte 2, so 0xE1 gives 1.
    st.statusFlags = 0x20 | 0x40 | 0x400 | 0x4000; // end flags are cleared, error bits kept
    st.datumSearchRequired = GetParam().datumRequired;
    st.extendedStatus = GetParam().ext;
    derivePerPollBits(st);
    EXPECT_EQ(st.statusFlags, GetParam().expected | 0x4000u) << GetParam().name;
    EXPECT_EQ(st.systemMode, GetParam().ext[2] & 31);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PerPollBits,
    ::testing::Values(PerPollCase{"all faults, engaged", {0x0F}, false, 0x2 | 0x8 | 0x10 | 0x800 | 0x2000},
                      PerPollCase{"all faults, disengaged", {0x1F}, false, 0x8 | 0x10 | 0x800 | 0x2000},
                      PerPollCase{"crash switch alone", {0x02}, false, 0x2 | 0x8},
                      PerPollCase{"mode 30 back-off", {0x10, 0, 30}, false, 0x200},
                      PerPollCase{"mode 29 fast stop", {0x10, 0, 29}, false, 0x200},
                      PerPollCase{"mode 31 joystick wait", {0x10, 0, 31}, false, 0},
                      PerPollCase{"engaging, high bits of byte 2 ignored", {0x00, 0, 0xE1}, false, 0x1 | 0x2},
                      PerPollCase{"datum required", {0x10}, true, 0x100}));

// Fault bits are rebuilt on each poll: after 0x0F and then 0x00, only engaged bit 0x2 is left.
TEST(StatusWord, FaultBitsClearWhenFaultsGo) {
    DriverState st;
    st.extendedStatus = {0x0F};
    derivePerPollBits(st);
    st.extendedStatus = {0x00};
    derivePerPollBits(st);
    EXPECT_EQ(st.statusFlags, 0x2u);
}

// applyNormalMoveEnd clears the end flags and 0x20000 and sets 0x4. It sets 0x20000 again only
// when noDPError is set, the probe is enabled and no probe event came.
TEST(StatusWord, NormalMoveEndSetsNoPointErrorOnlyForAProbingMoveWithoutTouch) {
    struct Case {
        bool noDPError, probeEnabled;
        std::uint8_t probeEvent;
        bool expectBit17;
    };
    for (Case c : {Case{true, true, 0, true}, Case{true, true, 1, false}, Case{true, false, 0, false},
                   Case{false, true, 0, false}}) {
        DriverState st;
        st.statusFlags = 0x20 | 0x40 | 0x400 | 0x20000;
        st.driverSettings.noDPError = c.noDPError;
        st.probeEnabled = c.probeEnabled;
        st.probeEvent = c.probeEvent;
        applyNormalMoveEnd(st);
        EXPECT_EQ(st.statusFlags, 0x4u | (c.expectBit17 ? 0x20000u : 0u));
    }
}

struct AbnormalCase {
    const char* name;
    std::array<std::uint8_t, 8> ext;
    bool probeEnabled;
    bool headInitialised;
    std::uint32_t expected;
};

class AbnormalMoveEnd : public ::testing::TestWithParam<AbnormalCase> {};

// Each case starts from an all-zero word, so every expected bit comes from the rules.
TEST_P(AbnormalMoveEnd, AppliesEveryRuleThatHolds) {
    DriverState st;
    st.extendedStatus = GetParam().ext;
    st.probeEnabled = GetParam().probeEnabled;
    st.headInitialised = GetParam().headInitialised;
    applyAbnormalMoveEnd(st);
    EXPECT_EQ(st.statusFlags, GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, AbnormalMoveEnd,
    ::testing::Values(
        AbnormalCase{"deflected, probing off", {0x00, 0x01}, false, false, 0x4000 | 0x4},
        AbnormalCase{"deflected, probing on", {0x00, 0x01}, true, false, 0},
        AbnormalCase{"not deflected", {0x40, 0x01}, false, false, 0},
        AbnormalCase{"end flag 0x04", {0x40, 0x05}, false, false, 0x60 | 0x4},
        AbnormalCase{"end flag 0x20", {0x40, 0x21}, false, false, 0x400 | 0x4},
        AbnormalCase{"end flag 0x02", {0x40, 0x03}, false, false, 0x4000 | 0x4},
        AbnormalCase{"end flag 0x02 with probing on", {0x40, 0x03}, true, false, 0},
        AbnormalCase{"byte 2 high bits", {0x40, 0x01, 0x20}, false, false, 0x8 | 0x4},
        AbnormalCase{"byte 3 bit 0x80", {0x40, 0x01, 0, 0x80}, false, false, 0x8 | 0x4},
        AbnormalCase{"head suppresses deflection", {0x00, 0x03, 0, 0, 0, 0, 0, 0x08}, false, true, 0},
        AbnormalCase{"head flag without head", {0x00, 0x01, 0, 0, 0, 0, 0, 0x08}, false, false, 0x4000 | 0x4},
        AbnormalCase{
            "all rules", {0x00, 0x27, 0xE0, 0x80}, false, false, 0x4000 | 0x60 | 0x400 | 0x8 | 0x4}));

} // namespace
} // namespace zmk
