// Faults of the virtual controller: what each one shows in the extended status (bytes 0 to 2) at the end
// of the move it stopped, where the axes stop, which commands are refused until it is released, and the
// link and slow-server faults seen by every call.

#include "sim_faults.h"
#include "sim_machine.h"
#include "ucc_sim_api.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

namespace zmk::test {
namespace {

using uccsim::controller;

// Drives the simulated controller through injected faults and checks, for each one, the extended
// status bytes, where the axes stop, what is refused, and how it recovers. Each test resets the
// shared controller and loads a small machine model that starts at 100,100,100 with speed 100 and
// a plane given by six numbers. Faults are injected by name with a moment, a time or fraction, and
// a delay through UccSim_InjectFault, or planned in a [faults] section of the model text, and
// released with UccSim_ClearFault. SimMachine wraps the link, move, engage and status calls, and
// runToRest polls until the move ends.
constexpr const char* machine = "start 100 100 100\nspeed 100\nplane 0 0 0 0 0 1\n";

class SimFaults : public ::testing::Test {
protected:
    // The controller is shared by the whole process, so it is reset both before and after each
    // test to keep faults and the model from leaking into the next one.
    void SetUp() override {
        controller().reset();
        ASSERT_TRUE(controller().useMachineModel(machine));
    }
    void TearDown() override { controller().reset(); }
};

struct FaultCase {
    const char* name;
    std::uint8_t byte0Set;     // bits of byte 0 set after the fault
    std::uint8_t byte0Clear;   // bits of byte 0 clear after the fault
    std::uint8_t byte1;        // byte 1 at the end of the stopped move
    std::uint8_t mode;         // system mode (byte 2 AND 31)
    std::int32_t refusal;      // the code the next move is refused with while it lasts (0: accepted)
    std::int32_t afterRelease; // the code after the release, before the servos are engaged again
};

// Each fault fires half-way along a 100 mm move at 100 mm/s, polled every 10 ms.
const FaultCase faultCases[] = {
    {"estop", 0x11, 0x00, 0x01, 0, uccsim::faultError::emergencyStop, uccsim::faultError::servosOff},
    {"collision", 0x00, 0x40, 0x03, 2, 0, 0},
    {"travel", 0x00, 0x00, 0x05, 2, 0, 0},
    {"scale", 0x18, 0x00, 0x01, 0, uccsim::faultError::machineFault, uccsim::faultError::servosOff},
    {"air", 0x04, 0x10, 0x01, 2, uccsim::faultError::machineFault, 0},
    {"servo", 0x10, 0x00, 0x21, 0, uccsim::faultError::machineFault, uccsim::faultError::servosOff},
};

TEST_F(SimFaults, EachFaultAlongAMoveShowsItsStatusBitsStopsTheAxesAndRefusesWhatItMust) {
    for (const FaultCase& fault : faultCases) {
        SCOPED_TRACE(fault.name);
        // All cases run in one test, so the controller is reset and the model reloaded for each
        // case.
        controller().reset();
        ASSERT_TRUE(controller().useMachineModel(machine));
        SimMachine sim;
        // Moment 3 with 0.5 fires half-way along the next move, which means X 150 on the 100 mm
        // move from 100 to 200.
        ASSERT_EQ(UccSim_InjectFault(fault.name, 3, 0.5, 0.0), 1);
        ASSERT_EQ(sim.moveTo(200, 100, 100, 100, 0), 1);

        const auto stopped = sim.runToRest();
        EXPECT_EQ(stopped.bytes[0] & fault.byte0Set, fault.byte0Set);
        EXPECT_EQ(stopped.bytes[0] & fault.byte0Clear, 0);
        EXPECT_EQ(stopped.bytes[1], fault.byte1);
        EXPECT_EQ(stopped.bytes[2] & 31, fault.mode);
        // At 100 mm/s with 10 ms polls the axis moves 1 mm per poll, so it must stop between 150
        // and 151.
        EXPECT_GE(stopped.position[0], 150.0) << "stopped at the fault, not before";
        EXPECT_LE(stopped.position[0], 151.0 + 1e-9) << "within one poll of the fault";
        // moveTo returns 1 when accepted and 0 when refused; a fault whose refusal is 0 still lets
        // the next move run.
        EXPECT_EQ(sim.moveTo(100, 100, 100, 100, 0), fault.refusal == 0 ? 1 : 0);
        EXPECT_EQ(sim.moveError(), fault.refusal);

        // Released: the fault's bits go; a fault that switched the servos off needs them engaged again.
        ASSERT_EQ(UccSim_ClearFault(fault.name), 1);
        // A move accepted above may still be running, so it is brought to rest before the low four
        // bits of byte 0 are checked.
        sim.runToRest();
        EXPECT_EQ(sim.poll().bytes[0] & 0x0F, 0);
        // Faults that switch the servos off keep refusing moves with afterRelease until an engage
        // succeeds.
        if (fault.afterRelease != 0) {
            EXPECT_EQ(sim.moveTo(100, 100, 100, 100, 0), 0);
            EXPECT_EQ(sim.moveError(), fault.afterRelease);
            std::int32_t ok = 0;
            ASSERT_EQ(sim.engage->execute(sim.link, &ok), S_OK);
            EXPECT_EQ(ok, 1);
        }
        ASSERT_EQ(sim.moveTo(120, 100, 100, 100, 0), 1);
        const auto again = sim.runToRest();
        EXPECT_EQ(again.bytes[0], 0x40) << "engaged, not deflected, no fault";
        EXPECT_EQ(again.bytes[1], 0x11) << "ended normally";
        EXPECT_NEAR(again.position[0], 120.0, 1e-9);
    }
}

TEST_F(SimFaults, AnEmergencyStopWhileStillRefusesTheEngageUntilItIsReleased) {
    SimMachine sim;
    // Moment 0 fires at once, without any move.
    ASSERT_EQ(UccSim_InjectFault("estop", 0, 0.0, 0.0), 1);
    const auto report = sim.poll();
    EXPECT_EQ(report.bytes[0] & 0x11, 0x11);
    EXPECT_EQ(report.bytes[2] & 31, 0) << "Disengaged";
    std::int32_t ok = -1;
    ASSERT_EQ(sim.engage->execute(sim.link, &ok), S_OK);
    EXPECT_EQ(ok, 0);
    std::int32_t code = 0;
    // The refused engage reports ok as 0 and gives the emergency-stop code through errorCode.
    sim.engage->errorCode(&code);
    EXPECT_EQ(code, uccsim::faultError::emergencyStop);
    ASSERT_EQ(UccSim_ClearFault("estop"), 1);
    ASSERT_EQ(sim.engage->execute(sim.link, &ok), S_OK);
    EXPECT_EQ(ok, 1);
    // After release and engage the low five bits are clear, including 0x10, which stays set after
    // an estop release until the servos are engaged.
    EXPECT_EQ(sim.poll().bytes[0] & 0x1F, 0);
}

TEST_F(SimFaults, AtATimeAndAtTheNextMove) {
    SimMachine sim;
    // Moment 2 fires as the next move starts, so the axis never leaves 100.
    ASSERT_EQ(UccSim_InjectFault("collision", 2, 0.0, 0.0), 1);
    ASSERT_EQ(sim.moveTo(200, 100, 100, 100, 0), 1);
    auto report = sim.runToRest();
    EXPECT_EQ(report.bytes[1], 0x03);
    EXPECT_NEAR(report.position[0], 100.0, 1e-9) << "stopped where it started";

    // Moment 1 fires at an absolute model time 300 ms from now, so at 100 mm/s the axis stops near
    // 130.
    ASSERT_EQ(UccSim_InjectFault("travel", 1, controller().machineModel()->now() + 300.0, 0.0), 1);
    ASSERT_EQ(sim.moveTo(200, 100, 100, 100, 0), 1);
    report = sim.runToRest();
    EXPECT_EQ(report.bytes[1], 0x05);
    EXPECT_NEAR(report.position[0], 130.0, 1.0 + 1e-9) << "300 ms at 100 mm/s";
}

TEST_F(SimFaults, AProbingMoveThatMeetsNothingEndsAtItsTargetWithoutATouch) {
    SimMachine sim;
    // Only the next probing move, the one with 10 as its last argument, uses the miss up; the
    // positioning move before it leaves the fault armed.
    ASSERT_EQ(UccSim_InjectFault("miss", 0, 0.0, 0.0), 1);
    ASSERT_EQ(sim.moveTo(100, 100, 90, 100, 0), 1) << "a positioning move does not use the fault up";
    sim.runToRest();
    ASSERT_EQ(sim.moveTo(100, 100, -5, 100, 10), 1);
    const auto report = sim.runToRest();
    EXPECT_EQ(report.bytes[1], 0x11);
    EXPECT_EQ(report.bytes[0] & 0x80, 0) << "no probed point";
    EXPECT_NEAR(report.position[2], -5.0, 1e-9);
    // The missed probe counts no touch, and the next probe touches once, so one probing move uses
    // the fault up.
    EXPECT_EQ(UccSim_TouchCount(), 0);

    // The next probing move touches again.
    ASSERT_EQ(sim.moveTo(100, 100, 10, 100, 0), 1);
    sim.runToRest();
    ASSERT_EQ(sim.moveTo(100, 100, -5, 100, 10), 1);
    sim.runToRest();
    EXPECT_EQ(UccSim_TouchCount(), 1);
}

TEST_F(SimFaults, ALostLinkFailsEveryCallUntilTheLinkIsOpenedAgain) {
    SimMachine sim;
    ASSERT_EQ(UccSim_InjectFault("link", 0, 0.0, 0.0), 1);
    // poll, moveTo, Open and reserved2 below make four failed calls that must all be counted.
    const auto calls = controller().callCount();
    EXPECT_EQ(sim.poll().hr, uccsim::hrDisconnected);
    HRESULT hr = S_OK;
    sim.moveTo(120, 100, 100, 100, 0, &hr);
    EXPECT_EQ(hr, uccsim::hrDisconnected);
    std::int32_t ok = 0;
    EXPECT_EQ(sim.link->Open(&ok), uccsim::hrDisconnected) << "the cable is still out";
    EXPECT_EQ(sim.link->reserved2(), uccsim::hrDisconnected) << "a placeholder fails like any call";
    EXPECT_EQ(controller().callCount(), calls + 4) << "failed calls are recorded";

    ASSERT_EQ(UccSim_ClearFault("link"), 1);
    // Clearing the fault does not reopen the link; calls keep failing until Open succeeds.
    EXPECT_EQ(sim.poll().hr, uccsim::hrDisconnected) << "not opened yet";
    ASSERT_EQ(sim.link->Open(&ok), S_OK);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(sim.poll().hr, S_OK);
    // With the link open, reserved2 returns E_NOTIMPL instead of the disconnected code.
    EXPECT_EQ(sim.link->reserved2(), E_NOTIMPL);
    EXPECT_EQ(sim.moveTo(120, 100, 100, 100, 0), 1);
}

TEST_F(SimFaults, ASlowServerTakesTheConfiguredTimeForEveryCall) {
    SimMachine sim;
    // The last argument, 20, is the added time per call in ms, so two calls must take at least 40
    // ms.
    ASSERT_EQ(UccSim_InjectFault("slow", 0, 0.0, 20.0), 1);
    const auto start = std::chrono::steady_clock::now();
    std::int32_t ok = 0;
    sim.status->updateStatus(&ok);
    sim.status->updateStatus(&ok);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
    ASSERT_EQ(UccSim_ClearFault("slow"), 1);
    // Unknown names and unknown moments are both rejected with 0.
    EXPECT_EQ(UccSim_InjectFault("flood", 0, 0.0, 0.0), 0) << "unknown fault";
    EXPECT_EQ(UccSim_InjectFault("estop", 7, 0.0, 0.0), 0) << "unknown moment";
}

TEST_F(SimFaults, TheConfigurationPlansFaultsAndNamesARowItCannotUse) {
    // Planned faults: an estop at 2 s, released at 2.5 s, and a collision a quarter of the way
    // along the first move, so X stops near 125 on the move from 100 to 200.
    ASSERT_TRUE(controller().useMachineModel(std::string(machine) +
                                             "[faults]\nestop at 2\nrelease at 2.5 estop\n"
                                             "collision on move 0.25\n"));
    SimMachine sim;
    ASSERT_EQ(sim.moveTo(200, 100, 100, 100, 0), 1);
    auto report = sim.runToRest();
    EXPECT_EQ(report.bytes[1], 0x03) << "the collision a quarter along the move";
    EXPECT_NEAR(report.position[0], 125.0, 1.0 + 1e-9);
    // advance moves the model clock by a number of ms, so the estop fires without polling through
    // that time.
    controller().machineModel()->advance(2000.0);
    EXPECT_EQ(sim.poll().bytes[0] & 0x01, 0x01) << "emergency stop at 2 s";
    controller().machineModel()->advance(500.0);
    EXPECT_EQ(sim.poll().bytes[0] & 0x11, 0x10) << "released at 2.5 s, servos still off";

    std::string error;
    // A bad [faults] row fails the load and the error names it: an unknown fault, or "on move 2",
    // where 2 is not a fraction.
    EXPECT_FALSE(controller().useMachineModel(std::string(machine) + "[faults]\nflood at 1\n", &error));
    EXPECT_NE(error.find("unknown fault flood"), std::string::npos) << error;
    EXPECT_FALSE(controller().useMachineModel(std::string(machine) + "[faults]\nestop on move 2\n", &error));
    EXPECT_NE(error.find("fraction"), std::string::npos) << error;
}

} // namespace
} // namespace zmk::test
