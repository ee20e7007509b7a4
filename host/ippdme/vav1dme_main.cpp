// vav1dme: the I++ DME server. Serves one client at a time on 127.0.0.1:1294 (another address only
// with --listen), logs every line in and out, and stops cleanly on Ctrl-C or SIGTERM.
//
// The machine behind it: by default the driver (ZMK_VAV1.dll, natively libZMK_VAV1.so, beside the
// program, or --driver PATH) through the host session library, on whatever controller the driver's
// installation names; with --virtual-cmm FILE the virtual controller's machine model is set up from FILE
// first. --simulated serves the built-in simulated machine instead, without any driver.

#include "driver_machine.h"
#include "engine.h"
#include "session_log.h"
#include "simulated_machine.h"
#include "tcp_server.h"
#include "tool_table.h"
#include "virtual_cmm.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#ifdef _WIN32
#define DRIVER_NAME "ZMK_VAV1.dll"
#define SIM_NAME "ucc_sim.dll"
#else
#define DRIVER_NAME "libZMK_VAV1.so"
#define SIM_NAME "libucc_sim.so"
#endif

namespace {

// Set by the signal or console handler and read by TcpServer::run at the start of each turn.
std::atomic<bool> stopRequested{false};

#ifdef _WIN32
BOOL WINAPI onConsoleEvent(DWORD) {
    stopRequested = true;
    // Returning TRUE marks the console event as handled, so the program shuts down through its own
    // loop.
    return TRUE;
}
#else
void onSignal(int) {
    stopRequested = true;
}
#endif

void installStopHandlers() {
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    // The structure is zero-initialised, so no flags are set. The handler only stores the atomic
    // flag.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

const char* usage =
    "usage: vav1dme [--driver PATH] [--virtual-cmm FILE [--sim PATH]] [--listen ADDRESS] [--port N]\n"
    "               [--tools FILE] [--log FILE] [--verbose]\n"
    "       vav1dme --simulated [--homed] [--time-scale F] [--listen ADDRESS] [--port N] [--tools FILE]\n"
    "               [--log FILE] [--verbose]\n"
    "  --driver PATH       the driver library (default: " DRIVER_NAME " beside this program)\n"
    "  --virtual-cmm FILE  set the virtual controller's machine model up from FILE before the driver starts\n"
    "  --sim PATH          the virtual controller module (default: " SIM_NAME " beside this program)\n"
    "  --simulated         serve the built-in simulated machine with the sample part instead of the driver\n"
    "  --listen ADDR       listen on ADDR instead of 127.0.0.1 (e.g. 0.0.0.0 for every network)\n"
    "  --port N            TCP port (default 1294; 0 takes a free one)\n"
    "  --tools FILE        tool table (default: the built-in table of five head orientations)\n"
    "  --log FILE          session log (default vav1dme-session.log)\n"
    "  --homed             the simulated machine starts with its datum found\n"
    "  --time-scale F      the simulated machine runs F times faster than real time\n"
    "  --verbose           also print the session log on the console\n";

std::string programFolder() {
#ifdef _WIN32
    char self[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
    // A result of MAX_PATH means the path was cut off, so it is discarded and an empty folder
    // results.
    std::string path(self, n < MAX_PATH ? n : 0);
#else
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink does not add a terminator, so only the returned length is used.
    std::string path(self, n > 0 ? static_cast<std::size_t>(n) : 0);
#endif
    // The result keeps its trailing separator, so a file name can be appended directly. When no
    // path is known, npos + 1 is 0, which gives "", and names then resolve against the working
    // folder.
    return path.substr(0, path.find_last_of("\\/") + 1);
}

// A POSIX path given to the Windows program under Wine names drive Z:.
std::string hostPath(std::string path) {
#ifdef _WIN32
    // For example, "/tmp/model.cfg" becomes "Z:/tmp/model.cfg". Paths that do not start with '/'
    // are left unchanged.
    if (!path.empty() && path.front() == '/')
        path = "Z:" + path;
#endif
    return path;
}

double seconds() {
    // Seconds on a monotonic clock. The machine and the engine both take this as their clock, so
    // wall-clock changes do not affect them.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

int main(int argc, char** argv) {
    bool simulated = false, homed = false, verbose = false;
    std::string address = "127.0.0.1", toolsPath, logPath = "vav1dme-session.log";
    std::string driverPath, virtualCmmPath, simPath;
    int port = 1294;
    double timeScale = 1.0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as this option's value, or exits with status 2 when none is
        // left.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "vav1dme: " << arg << " needs a value\n" << usage;
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--simulated")
            simulated = true;
        else if (arg == "--homed")
            homed = true;
        else if (arg == "--verbose")
            verbose = true;
        else if (arg == "--listen")
            address = value();
        else if (arg == "--port") {
            const std::string text = value();
            char* end = nullptr;
            const long n = std::strtol(text.c_str(), &end, 10);
            // Port 0 is accepted here, unlike in the client: the system then picks a free port.
            if (text.empty() || *end != '\0' || n < 0 || n > 65535) {
                std::cerr << "vav1dme: --port takes 0..65535\n";
                return 2;
            }
            port = static_cast<int>(n);
        } else if (arg == "--tools")
            toolsPath = value();
        else if (arg == "--driver")
            driverPath = hostPath(value());
        else if (arg == "--virtual-cmm")
            virtualCmmPath = hostPath(value());
        else if (arg == "--sim")
            simPath = hostPath(value());
        else if (arg == "--log")
            logPath = value();
        else if (arg == "--time-scale") {
            const std::string text = value();
            char* end = nullptr;
            timeScale = std::strtod(text.c_str(), &end);
            // The negated range test also refuses NaN.
            if (text.empty() || *end != '\0' || !(timeScale >= 0.01 && timeScale <= 1000.0)) {
                std::cerr << "vav1dme: --time-scale takes 0.01..1000\n";
                return 2;
            }
        } else if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            return 0;
        } else {
            std::cerr << "vav1dme: unknown option " << arg << "\n" << usage;
            return 2;
        }
    }
    // Usage errors exit with 2; failures to start the machine or the server exit with 1.
    if (simulated && (!driverPath.empty() || !virtualCmmPath.empty() || !simPath.empty())) {
        std::cerr
            << "vav1dme: --simulated serves no driver: --driver, --virtual-cmm and --sim do not apply\n";
        return 2;
    }
    if (!simulated && (homed || timeScale != 1.0)) {
        std::cerr << "vav1dme: --homed and --time-scale are options of the simulated machine (--simulated)\n";
        return 2;
    }

    // The tool table is checked against these capabilities before any machine is started. The
    // simulated case asks a temporary machine built with the default configuration.
    const ippdme::MachineCapabilities capabilities =
        simulated ? ippdme::SimulatedMachine(ippdme::SimulatedMachineConfig{}, seconds).capabilities()
                  : ippdme::virtualCmmCapabilities();
    const auto tools = toolsPath.empty() ? ippdme::parseToolTable(ippdme::defaultToolTable, capabilities)
                                         : ippdme::readToolTableFile(toolsPath, capabilities);
    if (!tools.ok()) {
        std::cerr << "vav1dme: tool table " << tools.error << "\n";
        return 2;
    }

    ippdme::SessionLog log;
    if (!logPath.empty() && !log.open(logPath)) {
        std::cerr << "vav1dme: cannot write the session log " << logPath << "\n";
        return 2;
    }
    if (verbose)
        log.setSink([](std::string_view entry) { std::cerr << entry << '\n'; });
    // A stop requested while the driver is still starting only sets the flag, so run then returns
    // on its first check.
    installStopHandlers();
    std::unique_ptr<ippdme::Machine> machine;
    std::string what;
    if (simulated) {
        ippdme::SimulatedMachineConfig config;
        config.homed = homed;
        config.timeScale = timeScale;
        if (homed)
            config.powerOnPosition = ippdme::Vec3(400, 350, 500);
        machine = std::make_unique<ippdme::SimulatedMachine>(config, seconds);
        what = "simulated machine";
    } else {
        const std::string folder = programFolder();
        if (driverPath.empty())
            driverPath = folder + DRIVER_NAME;
        // The virtual controller is configured before the driver starts, because the driver
        // creates its objects from the same module and so sees this model.
        if (!virtualCmmPath.empty()) {
            if (simPath.empty())
                simPath = folder + SIM_NAME;
            std::string error;
            if (!ippdme::VirtualCmm::configure(simPath, virtualCmmPath, error)) {
                std::cerr << "vav1dme: " << error << "\n";
                return 1;
            }
            log.note("virtual CMM " + virtualCmmPath + " on " + simPath);
        }
        ippdme::DriverMachineOptions options;
        options.driverPath = driverPath;
        auto driver = std::make_unique<ippdme::DriverMachine>(
            options, [&log](const std::string& line) { log.note(line); });
        std::cout << "starting the driver " << driverPath << std::endl;
        std::string error;
        if (!driver->start(error)) {
            std::cerr << "vav1dme: the driver did not start: " << error << "\n";
            return 1;
        }
        machine = std::move(driver);
        what = "driver " + driverPath;
    }
    // The count leaves out NoTool, which is always first in the list.
    log.note("vav1dme starting: " + what + ", " + std::to_string(tools.tools.size() - 1) + " tools");

    {
        // The engine and server live in this block, so both are destroyed before machine.reset()
        // below.
        ippdme::Engine engine(*machine, tools.tools, seconds, &log);
        ippdme::TcpServer server(engine, &log);
        std::string error;
        // Only address and port are given, so maxUnsentBytes keeps its default.
        if (!server.start(ippdme::TcpServer::Options{address, port}, error)) {
            std::cerr << "vav1dme: " << error << "\n";
            return 1;
        }
        std::cout << "listening on " << address << ":" << server.port() << std::endl;
        // Blocks until stopRequested is set, then disconnects any client and lets the machine
        // settle.
        server.run(stopRequested);
    }
    // The driver stops any motion and shuts down (motors, data transfer, hardware) before the program ends.
    machine.reset();
    log.note("vav1dme stopped");
    std::cout << "vav1dme stopped" << std::endl;
    return 0;
}
