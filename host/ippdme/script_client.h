#pragma once
// The script client behind vav1dme-client: sends the commands of a script to an I++ DME server and
// prints every response, so a session can be replayed.
//
// Script: one command line per line, sent as it is with <CR><LF>. Blank lines and lines whose first
// non-blank character is '#' are skipped, except the client's own directives:
//     #! nowait      the next command waits only for its acknowledge, not for its completion
//     #! sleep S     waits S seconds, printing what arrives meanwhile
// After each command the client waits for its transaction to complete (its "%"), so the script runs
// one transaction after the other; at the end it waits for every transaction still open, then a short
// while for late events.

#include <iosfwd>
#include <string>

namespace ippdme {

struct ScriptOptions {
    std::string host = "127.0.0.1";
    int port = 1294;
    bool echo = true;       // print each command as "> command"
    double timeout = 120.0; // seconds to wait for one answer
    double linger = 0.3;    // seconds to wait for events after the last transaction
};

// Exit codes: 0 every transaction completed without error responses, 2 completed with error responses,
// 1 the connection failed, was lost or an answer did not come in time.
int runScript(const ScriptOptions& options, std::istream& script, std::ostream& out, std::ostream& err);

} // namespace ippdme
