#pragma once
// The protocol layer of the I++ DME server: lines in, response lines out, without any socket. It keeps
// the session, the standard queue (FIFO, one command executing at a time, responses in order) and the
// fast queue (event-tagged commands handled at once), the error state with ClearAllErrors, AbortE, the
// daemon's reports and the machine's unsolicited errors (E0000). The command layer (commands.h) carries
// out the methods.
//
// The engine never waits: receiveLine() and poll() return at once; moves progress in poll().

#include "commands.h"
#include "server_state.h"
#include "session_log.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ippdme {

class Engine {
public:
    struct Limits {
        std::size_t maxPending = 256;               // queued standard commands before input waits
        std::size_t maxOutputBacklog = 1024 * 1024; // unsent bytes before input waits
        std::size_t daemonBacklogLimit = 64 * 1024; // unsent bytes above which daemon reports are skipped
        int commandsPerPoll = 256;                  // commands started in one poll at most
    };

    // log may be null.
    Engine(Machine& machine, std::vector<Tool> tools, std::function<double()> clock, SessionLog* log,
           Limits limits);
    Engine(Machine& machine, std::vector<Tool> tools, std::function<double()> clock, SessionLog* log)
        : Engine(machine, std::move(tools), std::move(clock), log, Limits{}) {}

    // A client connected / went away. Going away stops any motion, drops every queued command and
    // daemon and ends the session; tools, coordinate systems and parameters stay for the next client.
    void connect(std::string_view peer);
    void disconnect(std::string_view reason);
    bool connected() const { return connected_; }

    // False while the queue is full or the client does not read its responses: the caller then leaves
    // further input unread (the client waits for its acknowledges).
    bool acceptsInput() const;

    // One line from the client, without its <CR><LF>.
    void receiveLine(std::string_view line);
    // A line longer than maxLineLength; head holds its first characters.
    void receiveOverlongLine(std::string_view head, std::size_t length);

    // Advances the machine, the running command, the queue and the daemon.
    void poll();

    // Response bytes not yet sent (lines with <CR><LF>); the caller sends a prefix and consumes it.
    const std::string& output() const { return output_; }
    void consumeOutput(std::size_t bytes);

    ServerState& state() { return state_; }
    const ServerState& state() const { return state_; }
    // Standard commands queued or executing.
    std::size_t pendingCount() const { return pending_.size() + (running_ ? 1 : 0); }

private:
    struct Pending {
        Command command;
        std::optional<ErrorCode> failure; // answered with this error when its turn comes
        int failureSeverity = 0;
        std::string failureDetail;
        bool aborted = false; // pending when the server entered the error state or AbortE came
    };
    struct Running {
        Command command;
        std::unique_ptr<Execution> execution;
        bool aborted = false;
        bool serious = false; // an error of class 2 or above was answered
    };

    void send(const std::string& line);
    // Sends the reply's data and error lines; true when an error of class 2 or above was among them.
    bool emitReply(const Tag& tag, const std::string& method, const Reply& reply, bool suppressData);
    void record(const ErrorRecord& error);
    void enterErrorState();
    void finishTransaction(const Tag& tag, const std::string& method, const Reply& reply);
    void startPending(Pending& entry);
    void runQueue();
    void fastCommand(const Command& command);
    void abortAll(const Tag& abortTag);
    void startSession(const Command& command, Reply& reply);
    void endSession();
    void clearAllErrors(Reply& reply);
    void checkMachineFault();
    void pollDaemon();
    void unsolicitedError(ErrorCode code, std::string_view method, std::string detail);
    bool allowedInErrorState(std::string_view name) const;

    ServerState state_;
    SessionLog* log_;
    Limits limits_;
    bool connected_ = false;
    std::string output_;
    std::deque<Pending> pending_;
    std::optional<Running> running_;
    std::optional<Tag> abortTag_; // AbortE waiting to complete
    MachineFault lastMachineFault_ = MachineFault::none;
};

} // namespace ippdme
