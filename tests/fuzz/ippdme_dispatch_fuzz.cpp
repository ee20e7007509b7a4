// The I++ DME engine and command layer on arbitrary command lines, against the simulated machine on a
// manual clock, with emergency stops, disconnects and time passing in between. Invariants: every line
// sent is a well-formed response; every acknowledged transaction completes exactly once (after a final
// AbortE), nothing is sent without a client, and the machine never leaves its travel.

#include "engine.h"
#include "fuzz_check.h"
#include "response_format.h"
#include "simulated_machine.h"
#include "tool_table.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <map>
#include <string>

namespace {

// Lines the fuzzer combines with its own: a session that gets somewhere quickly.
const char* const seedLines[] = {
    "00001 StartSession()",
    "00002 ChangeTool(\"Probe_A0B0\")",
    "00003 GoTo(X(300), Y(300), Z(150))",
    "00004 PtMeas(X(300), Y(300), Z(60), IJK(0, 0, 1))",
    "00005 SetCsyTransformation(PartCsy, 290, 240, 60, 0, 0, 0)",
    "00006 SetCoordSystem(PartCsy)",
    "E0007 OnMoveReportE(Time(0.1), Dis(1), X(), Y(), Z(), Tool.A())",
    "00008 ClearAllErrors()",
    "E0009 AbortE()",
    "00010 ChangeTool(\"Probe_A90B90\")",
    "00011 Home()",
    "00012 EnableUser()",
    "00013 EnumAllProp(Tool())",
    "00014 StopAllDaemons()",
    "00015 EndSession()",
};

// Responses per tag: the key is the line's first five characters, and the counts are of
// acknowledgements ('&') and completions ('%').
struct Counts {
    std::map<std::string, int> acked, done;
};

// Checks every complete CRLF-ended line waiting in the engine's output, counts it by the character
// at index 6, just after the tag and its space, and then consumes exactly the bytes it has read,
// so no line is counted twice.
void collect(ippdme::Engine& engine, Counts& counts) {
    const std::string& out = engine.output();
    std::size_t pos = 0;
    for (;;) {
        const auto end = out.find("\r\n", pos);
        if (end == std::string::npos)
            break;
        const std::string line = out.substr(pos, end - pos);
        FUZZ_CHECK(ippdme::isWellFormedResponse(line));
        if (line[6] == '&')
            ++counts.acked[line.substr(0, 5)];
        else if (line[6] == '%')
            ++counts.done[line.substr(0, 5)];
        pos = end + 2;
    }
    // Every byte of output belongs to a finished line; a partial line left at the end fails here.
    FUZZ_CHECK(pos == out.size());
    engine.consumeOutput(pos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    double now = 0.0;
    ippdme::SimulatedMachineConfig config;
    config.homed = input.ConsumeBool();
    config.powerOnPosition = ippdme::Vec3(400, 350, 500);
    // The machine and the engine read the same clock through `now`, so time moves only in case 6
    // and in the closing loops.
    ippdme::SimulatedMachine machine(config, [&] { return now; });
    const auto caps = machine.capabilities();
    ippdme::Engine engine(
        machine, ippdme::parseToolTable(ippdme::defaultToolTable, caps).tools, [&] { return now; }, nullptr);
    engine.connect("fuzz");
    Counts counts;
    bool connected = true;
    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange(0, 9)) {
        case 0:
        case 1:
        case 2:
        case 3:
            engine.receiveLine(input.ConsumeRandomLengthString(300));
            break;
        case 4:
        case 5:
            engine.receiveLine(input.PickValueInArray(seedLines));
            break;
        case 6:
            now += input.ConsumeFloatingPointInRange(0.0, 2.0);
            break;
        case 7:
            if (input.ConsumeBool())
                machine.pressEmergencyStop();
            else
                machine.releaseEmergencyStop();
            break;
        case 8:
            // A disconnect comes with a chance of one in eight. The engine must then have nothing
            // left to send, and the counts restart because the old session's transactions are no
            // longer owed completions.
            if (connected && input.ConsumeIntegralInRange(0, 7) == 0) {
                engine.disconnect("fuzz");
                FUZZ_CHECK(engine.output().empty());
                counts = Counts{};
                connected = false;
            } else if (!connected) {
                engine.connect("fuzz again");
                connected = true;
            }
            break;
        default:
            // A line far over any length limit, which the engine receives through its overlong
            // path.
            engine.receiveOverlongLine(input.ConsumeRandomLengthString(40), 70000);
            break;
        }
        engine.poll();
        if (!connected)
            FUZZ_CHECK(engine.output().empty());
        collect(engine, counts);
        const ippdme::Vec3 p = machine.physicalPosition();
        // The machine must stay inside its travel on every axis, with 1e-6 allowed for rounding.
        for (int i = 0; i < 3; ++i)
            FUZZ_CHECK(p[i] >= caps.travelMin[i] - 1e-6 && p[i] <= caps.travelMax[i] + 1e-6);
    }
    // Without a client nothing is sent, so there are no completions to check.
    if (!connected)
        return 0;
    // Abort whatever runs: every transaction then completes.
    machine.releaseEmergencyStop();
    engine.receiveLine("E9999 AbortE()");
    // Up to 50 polls, 5 simulated seconds, for the aborted transactions to finish; the next five
    // polls flush what is still queued.
    for (int i = 0; i < 50 && engine.pendingCount() > 0; ++i) {
        now += 0.1;
        engine.poll();
        collect(engine, counts);
    }
    for (int i = 0; i < 5; ++i) {
        now += 0.1;
        engine.poll();
        collect(engine, counts);
    }
    FUZZ_CHECK(engine.pendingCount() == 0);
    // Both directions are checked. `operator[]` yields 0 for a tag seen on one side only, so an
    // unmatched tag fails.
    for (const auto& [tag, n] : counts.acked)
        FUZZ_CHECK(counts.done[tag] == n);
    for (const auto& [tag, n] : counts.done)
        FUZZ_CHECK(counts.acked[tag] == n);
    return 0;
}
