#pragma once
// vav1host's command line:
//   vav1host PROGRAM.dms [--out DIR] [--config FILE.vcmm] [--sim MODULE] [--check-truth]

#include <optional>
#include <string>

namespace vav1host {

struct CommandLine {
    std::string program;     // the DMIS program
    std::string outDir;      // where the output file, report, points and plots go (default: ".")
    std::string config;      // the virtual CMM's configuration file (empty: the model's defaults)
    std::string simModule;   // the virtual controller's module (empty: the default for the platform)
    bool checkTruth = false; // compare every received point with the model's truth of its touch
};

// The parsed command line, or nothing with `problem` saying what is wrong.
std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv, std::string& problem);

extern const char* const usage;

} // namespace vav1host
