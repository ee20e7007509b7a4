#pragma once
// Runs a DMIS program on a Machine.
//
// The program is checked as a whole first (checkProgram, with the machine's limits); a program with
// any error is refused and nothing moves. Then the statements run in order: moves and touches go to
// the machine, each MEAS ... ENDMES is fitted at ENDMES and reported in one progress line, OUTPUT
// statements are written to the DMIS output file (and every open output device) as they run. A machine
// fault, a failed fit or a move outside the travel stops the program with the statement's file and
// line; what was measured and output so far stays in the output file and in the returned record.

#include "fit/fit.h"
#include "machine.h"
#include "program.h"
#include "report/record.h"

#include <optional>
#include <string>
#include <vector>

namespace dmis {

struct RunOptions {
    std::string outputPath;      // the DMIS output file; empty: none
    std::string deviceDirectory; // where relative DID()=DEVICE/STOR paths go; empty: current directory
    fit::Compensation compensation = fit::Compensation::AlongNormal;
};

struct RunResult {
    bool completed = false;
    std::vector<Diagnostic> refused;   // the check's findings: the run never started
    std::optional<Diagnostic> stopped; // where and why a started run stopped
    report::RunRecord record;
};

RunResult runProgram(const Program& program, Machine& machine, Observer& observer,
                     const RunOptions& options = {});

} // namespace dmis
