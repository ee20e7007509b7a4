// vav1dme: the I++ DME server. Serves one client at a time on 127.0.0.1:1294 (another address only
// with --listen), logs every line in and out, and stops cleanly on Ctrl-C or SIGTERM.
//
// The machine behind it: today the built-in simulated machine (--simulated); the driver binding through
// the host session library plugs in as another Machine here.

#include "engine.h"
#include "session_log.h"
#include "simulated_machine.h"
#include "tcp_server.h"
#include "tool_table.h"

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
#endif

namespace {

std::atomic<bool> stopRequested{false};

#ifdef _WIN32
BOOL WINAPI onConsoleEvent(DWORD) {
    stopRequested = true;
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
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

const char* usage = "usage: vav1dme --simulated [--listen ADDRESS] [--port N] [--tools FILE] [--log FILE]\n"
                    "               [--homed] [--time-scale F] [--verbose]\n"
                    "  --simulated     serve the built-in simulated machine with the sample part\n"
                    "  --listen ADDR   listen on ADDR instead of 127.0.0.1 (e.g. 0.0.0.0 for every network)\n"
                    "  --port N        TCP port (default 1294; 0 takes a free one)\n"
                    "  --tools FILE    tool table (default: the built-in table of five head orientations)\n"
                    "  --log FILE      session log (default vav1dme-session.log)\n"
                    "  --homed         the simulated machine starts with its datum found\n"
                    "  --time-scale F  the simulated machine runs F times faster than real time\n"
                    "  --verbose       also print the session log on the console\n";

double seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

int main(int argc, char** argv) {
    bool simulated = false, homed = false, verbose = false;
    std::string address = "127.0.0.1", toolsPath, logPath = "vav1dme-session.log";
    int port = 1294;
    double timeScale = 1.0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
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
            if (text.empty() || *end != '\0' || n < 0 || n > 65535) {
                std::cerr << "vav1dme: --port takes 0..65535\n";
                return 2;
            }
            port = static_cast<int>(n);
        } else if (arg == "--tools")
            toolsPath = value();
        else if (arg == "--log")
            logPath = value();
        else if (arg == "--time-scale") {
            const std::string text = value();
            char* end = nullptr;
            timeScale = std::strtod(text.c_str(), &end);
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
    if (!simulated) {
        std::cerr
            << "vav1dme: the driver binding is not built yet; --simulated serves the simulated machine\n"
            << usage;
        return 2;
    }

    ippdme::SimulatedMachineConfig config;
    config.homed = homed;
    config.timeScale = timeScale;
    if (homed)
        config.powerOnPosition = ippdme::Vec3(400, 350, 500);
    ippdme::SimulatedMachine machine(config, seconds);

    const auto tools = toolsPath.empty()
                           ? ippdme::parseToolTable(ippdme::defaultToolTable, machine.capabilities())
                           : ippdme::readToolTableFile(toolsPath, machine.capabilities());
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
    log.note("vav1dme starting: simulated machine, " + std::to_string(tools.tools.size() - 1) + " tools");

    ippdme::Engine engine(machine, tools.tools, seconds, &log);
    ippdme::TcpServer server(engine, &log);
    std::string error;
    if (!server.start(ippdme::TcpServer::Options{address, port}, error)) {
        std::cerr << "vav1dme: " << error << "\n";
        return 1;
    }
    installStopHandlers();
    std::cout << "listening on " << address << ":" << server.port() << std::endl;
    server.run(stopRequested);
    log.note("vav1dme stopped");
    std::cout << "vav1dme stopped" << std::endl;
    return 0;
}
