#pragma once
// The engine with the simulated machine on a manual clock: lines go in, the response lines come out,
// time passes only when the test says so. Every response line is checked against the response syntax.

#include "engine.h"
#include "response_format.h"
#include "simulated_machine.h"
#include "tool_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ippdme::test {

inline SimulatedMachineConfig homedMachine() {
    SimulatedMachineConfig config;
    config.homed = true;
    config.powerOnPosition = Vec3(400, 350, 500);
    return config;
}

class EngineFixture {
public:
    explicit EngineFixture(SimulatedMachineConfig config = homedMachine())
        : machine(config, [this] { return now; }),
          engine(
              machine, parseToolTable(defaultToolTable, machine.capabilities()).tools, [this] { return now; },
              nullptr) {
        engine.connect("test");
    }

    // Sends one line and returns what the engine answered at once (and in the same poll).
    std::vector<std::string> send(const std::string& line) {
        engine.receiveLine(line);
        engine.poll();
        return take();
    }

    // Lets time pass in steps of dt, polling after each; returns everything answered meanwhile.
    std::vector<std::string> run(double seconds, double dt = 0.01) {
        std::vector<std::string> lines;
        for (double t = 0.0; t < seconds; t += dt) {
            now += dt;
            engine.poll();
            auto more = take();
            lines.insert(lines.end(), more.begin(), more.end());
        }
        return lines;
    }

    // Sends a line and runs until its transaction is complete (at most maxSeconds of machine time).
    std::vector<std::string> transact(const std::string& line, double maxSeconds = 60.0) {
        const std::string done = line.substr(0, 5) + " %";
        auto lines = send(line);
        for (double t = 0.0; t < maxSeconds && !contains(lines, done); t += 0.01) {
            now += 0.01;
            engine.poll();
            auto more = take();
            lines.insert(lines.end(), more.begin(), more.end());
        }
        EXPECT_TRUE(contains(lines, done)) << line << " did not complete";
        return lines;
    }

    void startSession() { ASSERT_EQ(transact("00001 StartSession()"), (Lines{"00001 &", "00001 %"})); }

    using Lines = std::vector<std::string>;

    static bool contains(const Lines& lines, const std::string& line) {
        for (const auto& l : lines)
            if (l == line)
                return true;
        return false;
    }

    // The data lines of a tag without "tag # ".
    static Lines data(const Lines& lines, const std::string& tag) {
        Lines result;
        for (const auto& l : lines)
            if (l.rfind(tag + " # ", 0) == 0)
                result.push_back(l.substr(8));
        return result;
    }

    // The error numbers answered with a tag, in order.
    static std::vector<int> errors(const Lines& lines, const std::string& tag) {
        std::vector<int> result;
        for (const auto& l : lines)
            if (l.rfind(tag + " ! Error(", 0) == 0) {
                const auto comma = l.find(',');
                result.push_back(std::stoi(l.substr(comma + 2, 4)));
            }
        return result;
    }

    double now = 0.0;
    SimulatedMachine machine;
    Engine engine;

private:
    Lines take() {
        Lines lines;
        const std::string& out = engine.output();
        std::size_t pos = 0;
        for (;;) {
            const auto end = out.find("\r\n", pos);
            if (end == std::string::npos)
                break;
            lines.push_back(out.substr(pos, end - pos));
            pos = end + 2;
        }
        engine.consumeOutput(pos);
        for (const auto& line : lines)
            EXPECT_TRUE(isWellFormedResponse(line)) << line;
        return lines;
    }
};

} // namespace ippdme::test
