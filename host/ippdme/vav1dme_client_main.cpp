// vav1dme-client HOST PORT FILE: sends the commands of FILE ("-" for standard input) to an I++ DME
// server and prints every response (see script_client.h for the script's rules).

#include "script_client.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    ippdme::ScriptOptions options;
    std::vector<std::string> positional;
    // Options and positional arguments may come in any order.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-echo") {
            options.echo = false;
        } else if (arg == "--timeout" && i + 1 < argc) {
            // Text that is not a number parses as 0 and, like NaN or a negative value, falls back
            // to 120 seconds.
            options.timeout = std::strtod(argv[++i], nullptr);
            if (!(options.timeout > 0.0))
                options.timeout = 120.0;
        } else if (arg == "--linger" && i + 1 < argc) {
            options.linger = std::strtod(argv[++i], nullptr);
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            std::cerr << "vav1dme-client: unknown option " << arg << "\n";
            return 1;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 3) {
        std::cerr
            << "usage: vav1dme-client [--no-echo] [--timeout S] [--linger S] HOST PORT FILE\n"
               "  sends FILE's commands (one per line, # comments, \"-\" for standard input) and prints\n"
               "  every response; exit 0 all complete, 2 with error responses, 1 connection trouble\n";
        return 1;
    }
    options.host = positional[0];
    char* end = nullptr;
    const long port = std::strtol(positional[1].c_str(), &end, 10);
    // The port is refused when it is empty, has trailing characters such as "80x", or lies outside
    // 1..65535.
    if (positional[1].empty() || *end != '\0' || port < 1 || port > 65535) {
        std::cerr << "vav1dme-client: PORT must be 1..65535\n";
        return 1;
    }
    options.port = static_cast<int>(port);
    if (positional[2] == "-")
        return ippdme::runScript(options, std::cin, std::cout, std::cerr);
    std::ifstream file(positional[2], std::ios::binary);
    if (!file) {
        std::cerr << "vav1dme-client: cannot read " << positional[2] << "\n";
        return 1;
    }
    return ippdme::runScript(options, file, std::cout, std::cerr);
}
