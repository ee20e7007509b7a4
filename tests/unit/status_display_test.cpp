// The long system status record and the operator's texts for the status values.

#include "controller_fixture.h"
#include "status/status_display.h"
#include "status/system_status.h"

namespace zmk::test {
namespace {

TEST_F(ControllerTest, SystemStatusReadsTwelveBytesThenThirtyTwoRealsInOrder) {
    startUp();
    sim().setValues("CoUCC_cmd_read_system_status", "readMachineType", {3});
    sim().setValues("CoUCC_cmd_read_system_status", "readDataFiltering", {1});
    sim().setValues("CoUCC_cmd_read_system_status", "readXySquareness", {0.25});
    sim().setValues("CoUCC_cmd_read_system_status", "readProbeProportionalGain", {7.5});
    SystemStatusRecord record;
    EXPECT_EQ(readSystemStatus(ctx, record), 0);
    EXPECT_EQ(record.bytes[1], 3);
    EXPECT_EQ(record.bytes[11], 1);
    EXPECT_DOUBLE_EQ(record.reals[0], 0.25);
    EXPECT_DOUBLE_EQ(record.reals[31], 7.5);
    const auto lines = calls();
    ASSERT_EQ(lines.size(), 1u + 12u + 32u);
    EXPECT_EQ(lines[0], "CoUCC_cmd_read_system_status.execute(CoUCC_link#1)");
    EXPECT_EQ(lines[1], "CoUCC_cmd_read_system_status.readSystemUnits()");
    EXPECT_EQ(lines[12], "CoUCC_cmd_read_system_status.readDataFiltering()");
    EXPECT_EQ(lines[13], "CoUCC_cmd_read_system_status.readXySquareness()");
    EXPECT_EQ(lines[44], "CoUCC_cmd_read_system_status.readProbeProportionalGain()");
    EXPECT_EQ(sim().liveCount("CoUCC_cmd_read_system_status"), 0);
}

// A refused execute returns the server's code (6 here) and leaves the record untouched, so
// bytes[0] keeps the 9 set before the call; one message box is shown, built from the code and its
// error text.
TEST_F(ControllerTest, RefusedSystemStatusWarnsAndKeepsTheRecord) {
    startUp();
    sim().setResult("CoUCC_cmd_read_system_status", "execute", 0, 6);
    sim().setErrorText(6, "busy");
    SystemStatusRecord record;
    record.bytes[0] = 9;
    EXPECT_EQ(readSystemStatus(ctx, record), 6);
    EXPECT_EQ(record.bytes[0], 9);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Error in read position is: 6   busy"});
}

// liveTotal counts the objects the simulator still holds; start-up leaves some alive, and onUnload
// must bring the count back to zero.
TEST_F(ControllerTest, UnloadReleasesEveryHeldObject) {
    startUp();
    EXPECT_GT(sim().liveTotal(), 0);
    api::onUnload(ctx);
    EXPECT_EQ(sim().liveTotal(), 0);
}

TEST(StatusDisplay, TextsFollowTheStatusValues) {
    DriverState st;
    // Only bytes 0 and 2 are given, so the rest of the extended status is zero. Mode 30 from byte
    // 2 gives "Back-Off", the flags word is shown as eight hex digits, and controllerState 7 has
    // no text of its own, so it shows "not recognised".
    st.extendedStatus = {0x05, 0, 30};
    st.systemMode = 30;
    st.statusFlags = 0x4000200Au;
    st.controllerState = 7;
    const StatusDisplay faults = describeStatus(st);
    EXPECT_EQ(faults.system, "Back-Off");
    EXPECT_EQ(faults.probe, "Deflected");
    EXPECT_EQ(faults.data, "current CMM");
    EXPECT_EQ(faults.faults, "Fatal error");
    EXPECT_EQ(faults.faultList, (std::vector<std::string>{"Emergency Stop active", "Air pressure low"}));
    EXPECT_EQ(faults.servo, "Engaged");
    EXPECT_EQ(faults.axisStatus, "4000200A");
    EXPECT_EQ(faults.state, "not recognised");
    EXPECT_EQ(faults.operation, "Joystick");

    // The brace assignment zeroes bytes 1 to 7, so the mode drops to 0. statusFlags is unchanged
    // from the first case, yet servo and fault texts change, so here they follow byte 0: 0xD0
    // gives "Disengaged" and "no Fatal", where 0x05 gave "Engaged" and "Fatal error".
    st.extendedStatus = {0xD0};
    st.lastTrigger = 3;
    st.probeEnabled = true;
    st.joystickMode = false;
    st.controllerState = asReady;
    const StatusDisplay ok = describeStatus(st);
    EXPECT_EQ(ok.probe, "not Deflected");
    EXPECT_EQ(ok.data, "probed point");
    EXPECT_EQ(ok.faults, "no Fatal");
    EXPECT_EQ(ok.faultList, std::vector<std::string>{"Last Trigger was:  Learn Point"});
    EXPECT_EQ(ok.servo, "Disengaged");
    EXPECT_EQ(ok.state, "Ready");
    EXPECT_EQ(ok.probing, "ON");
    EXPECT_EQ(ok.operation, "CNC operation");

    // lastTrigger 0 adds no trigger line, and each describeStatus call builds its list afresh, so
    // the list is empty.
    st.lastTrigger = 0;
    EXPECT_TRUE(describeStatus(st).faultList.empty()) << "no trigger leaves the list as it was";
}

// Inputs outside each table, such as -1, 8 and 2, all give "-".
TEST(StatusDisplay, McuTexts) {
    EXPECT_EQ(mcuTypeText(0), "NoMCU:");
    EXPECT_EQ(mcuTypeText(3), "rsrvd:");
    EXPECT_EQ(mcuTypeText(-1), "-");
    EXPECT_EQ(mcuModeText(1), "AUTO");
    EXPECT_EQ(mcuModeText(5), "ROTARY TABLE");
    EXPECT_EQ(mcuModeText(8), "-");
    EXPECT_EQ(joystickEnableText(1), "ON");
    EXPECT_EQ(joystickEnableText(2), "-");
    EXPECT_EQ(controllerStateText(2), "Datum Search");
    EXPECT_EQ(controllerStateText(6), "Off");
}

} // namespace
} // namespace zmk::test
