/*
 * Parses vav1host's arguments in one pass. Options that take a value consume the following
 * argument, and any other word starting with "--" is refused. Exactly one bare word must name the
 * program. On any failure nothing is returned, and problem holds the reason.
 */
#include "command_line.h"

#include <cstring>

namespace vav1host {

const char* const usage =
    "usage: vav1host PROGRAM.dms [--out DIR] [--config FILE.vcmm] [--sim MODULE] [--check-truth]\n"
    "  Runs the DMIS program through the driver on the virtual CMM and writes, into DIR (default: the\n"
    "  current folder), the DMIS output file PROGRAM.dmo, the report PROGRAM.txt, the points\n"
    "  PROGRAM_points.csv and the plots PROGRAM_view.svg and PROGRAM_deviations.svg.\n"
    "  --config      the virtual CMM's configuration (machine model text); default: the model's own\n"
    "  --sim         the virtual controller module: the registered ucc_sim.dll (Windows, required), or\n"
    "                libucc_sim.so (natively; default: beside the program)\n"
    "  --check-truth compare every received point with the virtual CMM's truth of its touch\n";

std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv, std::string& problem) {
    CommandLine line;
    line.outDir = ".";
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // Advancing i here makes the loop skip the consumed value. If the option is the last
        // argument, for example "--out" alone, problem becomes "--out needs a value".
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                problem = word + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (word == "--out") {
            if (!value(line.outDir))
                return std::nullopt;
        } else if (word == "--config") {
            if (!value(line.config))
                return std::nullopt;
        } else if (word == "--sim") {
            if (!value(line.simModule))
                return std::nullopt;
        } else if (word == "--check-truth") {
            line.checkTruth = true;
        } else if (word.rfind("--", 0) == 0) {
            problem = "unknown option " + word;
            return std::nullopt;
        } else if (line.program.empty()) {
            line.program = word;
        } else {
            // A second bare word is refused rather than replacing the first.
            problem = "one program at a time (" + line.program + ", " + word + ")";
            return std::nullopt;
        }
    }
    // Options alone, without a program, are refused.
    if (line.program.empty()) {
        problem = "no program given";
        return std::nullopt;
    }
    return line;
}

} // namespace vav1host
