#include "virtual_cmm.h"

#include "session/virtual_cmm.h"

#include <cstdint>
#include <fstream>

namespace ippdme {

namespace {

// Calls of the driver kept in the virtual controller's record.
constexpr std::int32_t recordLimit = 10000;

} // namespace

bool VirtualCmm::configure(const std::string& modulePath, const std::string& configPath, std::string& error) {
    if (!std::ifstream(configPath, std::ios::binary)) {
        error = "cannot read the virtual CMM configuration " + configPath;
        return false;
    }
    if (configPath.find('"') != std::string::npos) {
        error = "the virtual CMM configuration's path holds a double quote: " + configPath;
        return false;
    }
    // The file as it is (its includes read relative to its folder), on the real clock: a server runs in
    // real time, whatever clock the file chose for its own tests.
    const std::string text = "include \"" + configPath + "\"\n[machine]\nclock real\n";
    std::string problem;
    const auto cmm = zmkhost::loadVirtualCmm(modulePath, problem);
    if (!cmm) {
        error = problem;
        return false;
    }
    cmm->reset();
    // The controller records every call for test benches; a server running for hours keeps only the
    // last ones (a virtual controller without the limit keeps them all).
    if (cmm->setRecordLimit != nullptr)
        cmm->setRecordLimit(recordLimit);
    if (cmm->useMachineModel(text.c_str()) == 0) {
        error = "the virtual CMM refused its configuration: " + cmm->lastError();
        return false;
    }
    return true;
}

} // namespace ippdme
