#pragma once
// The command layer: what each I++ DME method does on the server state and the machine. The protocol
// layer (engine.h) decides when a command runs and turns its Reply into response lines.

#include "server_state.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ippdme {

// What a command answers, in order: data lines (without tag) and errors with the detail for the log.
class Reply {
public:
    struct Item {
        bool isError = false;
        std::string data;
        int severity = 0;
        ErrorCode code = ErrorCode::protocolError;
        std::string detail;
    };

    void data(std::string text) {
        items.push_back(Item{false, std::move(text), 0, ErrorCode::protocolError, {}});
    }
    void error(ErrorCode code, std::string detail = {}) {
        error(defaultSeverity(code), code, std::move(detail));
    }
    void error(int severity, ErrorCode code, std::string detail) {
        items.push_back(Item{true, {}, severity, code, std::move(detail)});
    }
    bool hasErrors() const {
        for (const auto& item : items)
            if (item.isError)
                return true;
        return false;
    }

    std::vector<Item> items;
};

// A command that takes time (it moves the machine): the protocol layer steps it on every poll.
class Execution {
public:
    virtual ~Execution() = default;
    // Advances the command and adds what it answers to reply; true once it is finished.
    virtual bool step(Reply& reply) = 0;
    // AbortE or a lost client: stop the machine; the command finishes at a later step.
    virtual void abort() = 0;
};

// The commands this server carries out (the protocol-level ones included).
bool isSupportedCommand(std::string_view name);
// Commands of the fast queue (their names end with E).
bool isFastCommand(std::string_view name);

// Carries out a command of the command layer. nullptr when it finished at once (its answers are in
// reply), otherwise the execution to step until it finishes.
std::unique_ptr<Execution> startCommand(ServerState& state, const Command& command, Reply& reply);

// The answer to a report request, e.g. "X(1.5), Y(2), Z(3), IJK(0, 0, 1)", for a tip centre and
// direction in machine coordinates (the values are written in the selected coordinate system).
std::string formatReport(const std::vector<ReportItem>& items, const ServerState& state,
                         const Vec3& tipMachine, const Vec3& directionMachine, const HeadAngles& head,
                         double effectiveRadius);

// A text that can stand inside a quoted string of the protocol (no quotes, printable ASCII, not empty).
std::string quotable(std::string_view text);

// Property commands (properties.cpp).
void getProperties(ServerState& state, const Command& command, Reply& reply);
void setProperties(ServerState& state, const Command& command, Reply& reply);
void enumProperties(ServerState& state, const Command& command, Reply& reply, bool all);

} // namespace ippdme
