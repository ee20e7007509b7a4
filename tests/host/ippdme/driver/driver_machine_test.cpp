// The I++ DME server's machine over the real driver (DriverMachine on the host session library) against
// the virtual controller with scripted status: the machine's own faults as the server sees them. An
// emergency stop that the controller reports between commands reaches the client as an unsolicited
// E0000 error; ClearAllErrors is refused while it is pressed and, once released, clears and engages the
// servo motors again. Runs natively and under Wine (from the BIN folder of a throwaway installation).

#include "session_bench.h"

#include "driver_machine.h"
#include "engine.h"
#include "tool_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::installation;
using Lines = std::vector<std::string>;

double seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool contains(const Lines& lines, const std::string& line) {
    for (const auto& l : lines)
        if (l == line)
            return true;
    return false;
}

class DriverMachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(installation().problem.empty()) << installation().problem;
        sim().reset();
        installation().writeSettings();
        idle();
        ippdme::DriverMachineOptions options;
        options.driverPath = installation().driverPath.string();
        machine_ = std::make_unique<ippdme::DriverMachine>(
            options, [this](const std::string& line) { log_.push_back(line); });
        std::string error;
        ASSERT_TRUE(machine_->start(error)) << error;
        const auto tools = ippdme::parseToolTable(ippdme::defaultToolTable, machine_->capabilities());
        ASSERT_TRUE(tools.ok()) << tools.error;
        engine_ = std::make_unique<ippdme::Engine>(*machine_, tools.tools, seconds, nullptr);
        engine_->connect("test");
    }
    void TearDown() override {
        engine_.reset();
        machine_.reset();
    }

    const bench::Sim& sim() { return installation().sim; }
    // Linked, engaged, holding, with its datum, the last move ended.
    void idle() {
        sim().status(0x40, 0x11, 0x02);
        sim().setPosition(100.0, 100.0, 100.0);
    }

    Lines take() {
        Lines lines;
        const std::string& out = engine_->output();
        std::size_t pos = 0;
        for (;;) {
            const auto end = out.find("\r\n", pos);
            if (end == std::string::npos)
                break;
            lines.push_back(out.substr(pos, end - pos));
            pos = end + 2;
        }
        engine_->consumeOutput(pos);
        return lines;
    }
    // Polls the engine (in real time) until `until` is among the lines or `limit` seconds have passed.
    Lines runUntil(const std::string& until, double limit = 10.0) {
        Lines lines;
        const double end = seconds() + limit;
        while (seconds() < end && !contains(lines, until)) {
            engine_->poll();
            auto more = take();
            lines.insert(lines.end(), more.begin(), more.end());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return lines;
    }
    Lines transact(const std::string& line) {
        engine_->receiveLine(line);
        return runUntil(line.substr(0, 5) + " %");
    }

    std::vector<std::string> log_;
    std::unique_ptr<ippdme::DriverMachine> machine_;
    std::unique_ptr<ippdme::Engine> engine_;
};

TEST_F(DriverMachineTest,
       AnEmergencyStopIsAnUnsolicitedErrorThatClearsOnlyOnceReleasedAndThenEngagesTheServos) {
    EXPECT_EQ(transact("00001 StartSession()"), (Lines{"00001 &", "00001 %"}));
    EXPECT_EQ(transact("00002 IsHomed()"), (Lines{"00002 &", "00002 # IsHomed(1)", "00002 %"}));
    EXPECT_EQ(transact("00003 Get(X(), Y(), Z())"),
              (Lines{"00003 &", "00003 # X(100), Y(100), Z(100)", "00003 %"}));

    // The controller reports the emergency stop (servos off): the server tells the client unasked.
    sim().status(0x51, 0x01, 0x00);
    const Lines unsolicited = runUntil("E0000 ! Error(3, 0500, HealthCheck, \"Emergency stop\")");
    EXPECT_TRUE(contains(unsolicited, "E0000 ! Error(3, 0500, HealthCheck, \"Emergency stop\")"));
    EXPECT_EQ(machine_->errorStatus(), ippdme::MachineFault::emergencyStop);
    EXPECT_EQ(transact("E0004 GetErrStatusE()"), (Lines{"E0004 &", "E0004 # ErrStatus(1)", "E0004 %"}));
    EXPECT_EQ(
        transact("00005 GoTo(X(150))"),
        (Lines{"00005 &", "00005 ! Error(2, 0514, GoTo, \"Use ClearAllErrors to continue\")", "00005 %"}));

    // Still pressed: ClearAllErrors answers the emergency stop again and nothing is engaged.
    const std::size_t engagesBefore = sim().count("CoUCC_cmd_engage_servo_motors.execute");
    EXPECT_EQ(transact("00006 ClearAllErrors()"),
              (Lines{"00006 &", "00006 ! Error(3, 0500, ClearAllErrors, \"Emergency stop\")", "00006 %"}));

    // Released (servos still off): ClearAllErrors clears, and the servo motors are engaged again.
    sim().status(0x50, 0x01, 0x00);
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // at least one idle poll sees it
    EXPECT_EQ(transact("00007 ClearAllErrors()"), (Lines{"00007 &", "00007 %"}));
    EXPECT_EQ(machine_->errorStatus(), ippdme::MachineFault::none);
    const double end = seconds() + 5.0;
    while (seconds() < end && sim().count("CoUCC_cmd_engage_servo_motors.execute") == engagesBefore)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(sim().count("CoUCC_cmd_engage_servo_motors.execute"), engagesBefore + 1);
    idle();
    EXPECT_EQ(transact("E0008 GetErrStatusE()"), (Lines{"E0008 &", "E0008 # ErrStatus(0)", "E0008 %"}));
    engine_->poll();
    bool latchedLine = false;
    for (const auto& line : log_)
        latchedLine = latchedLine || line.rfind("the driver reports an emergency stop", 0) == 0;
    EXPECT_TRUE(latchedLine) << "no log line for the emergency stop";
}

TEST_F(DriverMachineTest, AnotherFatalFaultIsTheMachineInErrorStateAndMovesAreRefusedUntilCleared) {
    EXPECT_EQ(transact("00001 StartSession()"), (Lines{"00001 &", "00001 %"}));
    sim().status(0x48, 0x01, 0x00); // a fatal fault without the emergency stop
    const std::string expected = "E0000 ! Error(3, 1000, HealthCheck, \"Machine in error state\")";
    EXPECT_TRUE(contains(runUntil(expected), expected));
    EXPECT_EQ(machine_->errorStatus(), ippdme::MachineFault::machineError);
    EXPECT_EQ(machine_->startMove(ippdme::Vec3(150, 100, 100), {50, 500}),
              ippdme::MachineFault::machineError);
    idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(transact("00002 ClearAllErrors()"), (Lines{"00002 &", "00002 %"}));
}

TEST_F(DriverMachineTest, StartsAreCheckedBeforeAnythingMoves) {
    const std::size_t moves = sim().count("CoUCC_cmd_blended_move");
    EXPECT_EQ(machine_->startMove(ippdme::Vec3(900, 100, 100), {50, 500}), ippdme::MachineFault::outOfLimits);
    EXPECT_EQ(machine_->startHeadMove({7.0, 0.0}), ippdme::MachineFault::badAngles);
    EXPECT_EQ(machine_->startHeadMove({0.0, 187.5}), ippdme::MachineFault::badAngles);
    EXPECT_FALSE(machine_->busy());
    EXPECT_FALSE(machine_->takeOutcome().has_value());
    EXPECT_EQ(sim().count("CoUCC_cmd_blended_move"), moves);
}

} // namespace
