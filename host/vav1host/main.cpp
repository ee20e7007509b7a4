// vav1host: runs a DMIS measurement program through the ZMK_VAV1 driver on the virtual CMM, as a
// measuring application does, and writes what it measured.
//
// Run it from the BIN folder of an installation (<root>/CMM/BIN/ with the driver and this program;
// <root>/CMM/INI/vav1_drv.ini saying a controller is installed; <root>/CMM/LOG/); scripts/demo and
// scripts/measure-virtual-part lay one out:
//   vav1host PROGRAM.dms [--out DIR] [--config FILE.vcmm] [--sim MODULE] [--check-truth]
// It reads and checks the program (a program with any error is refused before the driver is started),
// configures the virtual controller's machine model from the configuration file, starts a session on
// the driver, runs the program through it (one progress line per feature), writes the DMIS output
// file, the report, the points and the two plots, prints the report and where everything is.
// Exit code: 0 when the program ran to its end (and, with --check-truth, every received point is the
// model's touch within one count), 1 when it was refused or stopped, 2 for a bad command line or
// set-up.

#include "command_line.h"
#include "console_observer.h"
#include "dmis/checker.h"
#include "dmis/interpreter.h"
#include "dmis/parser.h"
#include "report/reports.h"
#include "session/session.h"
#include "session/virtual_cmm.h"
#include "session_machine/session_machine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

fs::path programFolder() {
#if defined(_WIN32)
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    return fs::path(self).parent_path();
#else
    const char* stand_in = std::getenv("ZMK_EXECUTABLE_DIR");
    if (stand_in != nullptr && *stand_in != '\0')
        return fs::path(stand_in);
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return fs::path(std::string(self, n > 0 ? static_cast<std::size_t>(n) : 0)).parent_path();
#endif
}

// The driver's base directory: the program's folder, or its parent when the folder's name holds BIN.
fs::path baseDirectory(const fs::path& folder) {
    std::string name = folder.filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return name.find("BIN") != std::string::npos ? folder.parent_path() : folder;
}

bool readText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// The virtual CMM: travel X 0..800, Y 0..700, Z 0..600 mm, a PH10 head (A 0..105, B -180..180 in
// 7.5 degree steps), the speeds of the installation's machine file.
dmis::MachineLimits virtualCmmLimits() {
    dmis::MachineLimits limits;
    limits.travelMin = dmis::Vec3(0, 0, 0);
    limits.travelMax = dmis::Vec3(800, 700, 600);
    limits.maxSpeed = 200.0;
    limits.maxTouchSpeed = 10.0;
    limits.indexingHead = true;
    limits.tiltMin = 0.0;
    limits.tiltMax = 105.0;
    limits.rotationMin = -180.0;
    limits.rotationMax = 180.0;
    limits.angleStep = 7.5;
    return limits;
}

struct TruthComparison {
    std::size_t compared = 0;
    std::size_t missing = 0;
    double worstCounts = 0.0; // largest axis difference, in counts
};

TruthComparison compareWithTruth(const std::vector<zmkhost::ReceivedTouch>& received,
                                 const zmkhost::VirtualCmm& cmm, const zmkhost::Vec3& resolution) {
    TruthComparison result;
    const std::int32_t touches = cmm.touchCount();
    for (std::size_t i = 0; i < received.size(); ++i) {
        const auto truth = static_cast<std::int32_t>(i) < touches
                               ? cmm.touch(static_cast<std::int32_t>(i))
                               : std::optional<zmkhost::VirtualCmm::TouchTruth>();
        if (!truth) {
            ++result.missing;
            continue;
        }
        ++result.compared;
        const auto& r = received[i];
        for (int k = 0; k < 3; ++k) {
            const double tip = r.point.position[static_cast<std::size_t>(k)] + r.tipOffset[k];
            const double unit = resolution[static_cast<std::size_t>(k)] > 0.0
                                    ? resolution[static_cast<std::size_t>(k)]
                                    : 0.0001;
            result.worstCounts = std::max(
                result.worstCounts, std::fabs(tip - truth->tipCentre[static_cast<std::size_t>(k)]) / unit);
        }
    }
    if (touches > static_cast<std::int32_t>(received.size()))
        result.missing += static_cast<std::size_t>(touches) - received.size();
    return result;
}

} // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    std::string problem;
    const auto line = vav1host::parseCommandLine(argc, argv, problem);
    if (!line) {
        std::printf("%s\n%s", problem.c_str(), vav1host::usage);
        return 2;
    }

    // ---- the program: read and checked before anything starts ----
    const fs::path programPath(line->program);
    const dmis::ParseResult parsed = dmis::parseFile(line->program);
    const dmis::MachineLimits limits = virtualCmmLimits();
    std::vector<dmis::Diagnostic> findings = parsed.errors;
    if (findings.empty())
        findings = dmis::checkProgram(parsed.program, &limits);
    if (!findings.empty()) {
        std::printf("%s refused (nothing was moved):\n", line->program.c_str());
        for (const auto& d : findings)
            std::printf("  %s\n", d.text().c_str());
        return 1;
    }

    // ---- the virtual CMM ----
    const fs::path folder = programFolder();
#if defined(_WIN32)
    const std::string driverPath = (folder / "ZMK_VAV1.dll").string();
    std::string simPath = line->simModule;
    if (simPath.empty()) {
        std::printf("--sim names the registered ucc_sim.dll\n%s", vav1host::usage);
        return 2;
    }
    if (simPath.front() == '/')
        simPath = "Z:" + simPath;
#else
    const std::string driverPath = (folder / "libZMK_VAV1.so").string();
    const std::string simPath =
        line->simModule.empty() ? (folder / "libucc_sim.so").string() : line->simModule;
#endif
    std::string config;
    if (!line->config.empty() && !readText(line->config, config)) {
        std::printf("cannot read the configuration %s\n", line->config.c_str());
        return 2;
    }
    auto cmm = zmkhost::loadVirtualCmm(simPath, problem);
    if (!cmm) {
        std::printf("%s\n", problem.c_str());
        return 2;
    }
    cmm->reset();
    // The file is read by the virtual controller itself, so that its includes are found beside it.
    const int32_t configured =
        line->config.empty() ? cmm->useMachineModel(nullptr) : cmm->loadConfigFile(line->config.c_str());
    if (configured == 0) {
        std::printf("the virtual CMM refused its configuration: %s\n", cmm->lastError().c_str());
        return 2;
    }
    std::printf("virtual CMM: %s\n", line->config.empty() ? "default model" : line->config.c_str());

    // ---- the session on the driver ----
    zmkhost::SessionOptions options;
    options.driverPath = driverPath;
    options.boxPolicy = zmkhost::answerSafely();
    options.log = [](const std::string& text) { std::printf("  session: %s\n", text.c_str()); };
    if (!zmkhost::usesRealClock(config))
        options.clock = std::make_shared<zmkhost::VirtualClock>(*cmm);
    options.speed = 50.0;
    options.acceleration = 500.0;
    options.moveTimeoutMs = 120000;
    auto opened = zmkhost::Session::open(options);
    if (!opened) {
        std::printf("%s\n", zmkhost::describe(opened.error()).c_str());
        return 2;
    }
    zmkhost::Session& session = *opened.value();
    auto started = session.start();
    if (!started) {
        std::printf("%s\n", zmkhost::describe(started.error()).c_str());
        return 2;
    }
    if (started->datumRequired) {
        std::printf("searching the machine datum\n");
        if (auto datum = session.searchDatum(); !datum) {
            std::printf("%s\n", zmkhost::describe(datum.error()).c_str());
            return 2;
        }
    }

    // ---- the run ----
    std::error_code ignored;
    fs::create_directories(line->outDir, ignored);
    const std::string stem = programPath.stem().string();
    const fs::path base = fs::path(line->outDir) / stem;
    dmis::RunOptions runOptions;
    runOptions.outputPath = base.string() + ".dmo";
    runOptions.deviceDirectory = line->outDir;
    zmkhost::SessionMachine machine(session, limits);
    vav1host::ConsoleObserver observer(stdout);
    std::printf("running %s\n", line->program.c_str());
    const dmis::RunResult result = dmis::runProgram(parsed.program, machine, observer, runOptions);

    const report::WrittenFiles files = report::writeAll(result.record, base.string());
    for (const auto& error : files.errors)
        std::printf("cannot write %s\n", error.c_str());

    int status = result.completed ? 0 : 1;
    // Every point the driver delivered against the virtual CMM's truth of its touch. With the model's
    // realism on they differ by the probe's pre-travel and noise; --check-truth asks for one count.
    const TruthComparison truth = compareWithTruth(machine.received(), *cmm, session.startInfo().resolution);
    std::printf("\n%zu points received, %zu compared with the virtual CMM's truth of their touch: largest "
                "difference %.2f counts%s\n",
                machine.received().size(), truth.compared, truth.worstCounts,
                truth.missing != 0 ? " (some touches have no point or no truth)" : "");
    if (line->checkTruth && (truth.missing != 0 || truth.worstCounts > 1.0)) {
        std::printf("the points do not match the truth of their touches within one count\n");
        status = 1;
    }
    const auto& seen = session.counters();
    std::printf("session: %llu moves, %llu polls, %llu points received, %zu message boxes\n",
                static_cast<unsigned long long>(seen.moves), static_cast<unsigned long long>(seen.polls),
                static_cast<unsigned long long>(seen.pointsReceived), session.boxes().size());
    (void)session.shutDown();

    std::string reportText;
    if (readText(files.report, reportText))
        std::printf("\n%s\n", reportText.c_str());
    std::printf("DMIS output file: %s\n", runOptions.outputPath.c_str());
    std::printf("report:           %s\n", files.report.c_str());
    std::printf("points:           %s\n", files.points.c_str());
    std::printf("plots:            %s\n                  %s\n", files.partView.c_str(),
                files.deviations.c_str());
    std::printf("driver log:       %s\n", (baseDirectory(folder) / "LOG" / "ZMK_VAV1.LOG").string().c_str());
    std::printf(result.completed ? "program completed\n" : "program STOPPED: %s\n",
                result.stopped ? result.stopped->text().c_str() : "");
    return status;
}
