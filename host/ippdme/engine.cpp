/*
 * Serves one client connection of the protocol server. receiveLine() parses each line and
 * acknowledges it, then either answers event-tagged commands at once or appends a Pending entry
 * for the queue. poll() lets the machine hand over its log, reports changes of the machine's fault
 * as unsolicited errors, steps the queue and sends move-daemon reports. At most one queued command
 * runs at a time, kept in running_ as an execution that step() advances. A serious error puts the
 * session in the error state, where only the commands allowedInErrorState() accepts may run, and
 * AbortE marks every waiting and running transaction aborted.
 */
#include "engine.h"

#include "response_format.h"

#include <cmath>

namespace ippdme {

namespace {

// The name at column 7 of a line that did not parse, for the error's method field.
std::string methodNameOf(std::string_view line) {
    // Reads from index 6, past a five-character tag and a space: letters, then letters or digits,
    // at most 64 characters. "00012 GoTo(X(1))" gives "GoTo", and a line with no letter there
    // gives "Parse".
    std::string name;
    for (std::size_t i = 6; i < line.size() && name.size() < 64; ++i) {
        const char c = line[i];
        const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!alpha && !(digit && !name.empty()))
            break;
        name += c;
    }
    return name.empty() ? "Parse" : name;
}

// Faults without a code of their own report machineInErrorState.
ErrorCode errorOfMachineFault(MachineFault fault) {
    switch (fault) {
    case MachineFault::emergencyStop:
        return ErrorCode::emergencyStop;
    case MachineFault::communication:
        return ErrorCode::controllerCommunicationsFailure;
    default:
        return ErrorCode::machineInErrorState;
    }
}

} // namespace

Engine::Engine(Machine& machine, std::vector<Tool> tools, std::function<double()> clock, SessionLog* log,
               Limits limits)
    : state_(machine, std::move(tools), std::move(clock)), log_(log), limits_(limits) {}

// Discards output left over from an earlier client.
void Engine::connect(std::string_view peer) {
    connected_ = true;
    output_.clear();
    if (log_)
        log_->note("client " + std::string(peer) + " connected");
}

// Asks the running command, or else a busy machine, to stop. Then it drops the queue, the daemon
// and the session, so the next client must send StartSession.
void Engine::disconnect(std::string_view reason) {
    if (log_)
        log_->note("client gone (" + std::string(reason) + ")" +
                   (running_ ? "; stopping " + running_->command.name : std::string()));
    if (running_)
        running_->execution->abort();
    else if (state_.machine.busy())
        state_.machine.abort();
    running_.reset();
    pending_.clear();
    abortTag_.reset();
    state_.moveDaemon.reset();
    state_.sessionActive = false;
    output_.clear();
    connected_ = false;
}

// Back-pressure: the transport stops reading while the queue or the unsent output is at its limit.
bool Engine::acceptsInput() const {
    return connected_ && pending_.size() < limits_.maxPending && output_.size() < limits_.maxOutputBacklog;
}

void Engine::send(const std::string& line) {
    // Lines are dropped while no client is connected.
    if (!connected_)
        return;
    if (log_)
        log_->sent(line);
    output_ += line;
    output_ += "\r\n";
}

void Engine::consumeOutput(std::size_t bytes) {
    // Erasing more than is held just empties the buffer.
    output_.erase(0, std::min(bytes, output_.size()));
}

void Engine::record(const ErrorRecord& error) {
    // lastErrors keeps the newest error of each code. activeErrors keeps at most 64, and only
    // those of class 2 or higher.
    state_.lastErrors[static_cast<int>(error.code)] = error;
    // The error state's own consequences (aborted, refused transactions) are not errors of their own.
    const bool consequence =
        error.code == ErrorCode::transactionAborted || error.code == ErrorCode::useClearAllErrorsToContinue;
    if (error.severity >= 2 && !consequence && state_.activeErrors.size() < 64)
        state_.activeErrors.push_back(error);
}

// Error items are sent and recorded even when suppressData drops the data lines. Returns true if
// any error has severity 2 or more.
bool Engine::emitReply(const Tag& tag, const std::string& method, const Reply& reply, bool suppressData) {
    bool serious = false;
    for (const auto& item : reply.items) {
        if (!item.isError) {
            if (!suppressData)
                send(dataLine(tag, item.data));
            continue;
        }
        send(errorLine(tag, item.severity, item.code, method));
        if (log_ && !item.detail.empty())
            log_->note(item.detail);
        record(ErrorRecord{item.severity, item.code, method, item.detail});
        serious = serious || item.severity >= 2;
    }
    return serious;
}

void Engine::enterErrorState() {
    // Applies only in a session that is neither in the error state nor aborted, so an AbortE state
    // is not replaced by an error state.
    if (!state_.sessionActive || state_.errorState != ErrorState::none)
        return;
    state_.errorState = ErrorState::error;
    // Every transaction waiting in the queue is aborted.
    for (auto& entry : pending_)
        entry.aborted = true;
}

void Engine::finishTransaction(const Tag& tag, const std::string& method, const Reply& reply) {
    const bool serious = emitReply(tag, method, reply, false);
    send(doneLine(tag));
    if (serious)
        enterErrorState();
}

// Unsolicited errors use the default severity of their code, so only codes of class 2 or higher
// change the state.
void Engine::unsolicitedError(ErrorCode code, std::string_view method, std::string detail) {
    send(errorLine(unsolicitedTag, code, method));
    if (log_ && !detail.empty())
        log_->note(detail);
    record(ErrorRecord{defaultSeverity(code), code, std::string(method), std::move(detail)});
    if (defaultSeverity(code) >= 2)
        enterErrorState();
}

bool Engine::allowedInErrorState(std::string_view name) const {
    for (const char* allowed : {"ClearAllErrors", "GetErrStatusE", "GetXtdErrStatus", "GetErrorInfo",
                                "EndSession", "StartSession", "StopDaemon", "StopAllDaemons", "AbortE"})
        if (name == allowed)
            return true;
    return false;
}

// Lines are logged even while disconnected, and then ignored.
void Engine::receiveLine(std::string_view line) {
    if (log_)
        log_->received(line);
    if (!connected_)
        return;
    if (line.empty()) {
        if (log_)
            log_->note("empty line ignored");
        return;
    }
    ParsedLine parsed = parseCommandLine(line);
    if (!parsed.ok()) {
        // A line without a usable tag cannot be acknowledged, so its error goes out untagged.
        if (!parsed.tag) {
            unsolicitedError(parsed.error, parsed.error == ErrorCode::illegalTag ? "DecodeTag" : "ReadLine",
                             parsed.detail);
            return;
        }
        const Tag tag = *parsed.tag;
        send(ackLine(tag));
        // An event tag is answered at once. A command tag is queued so that its error arrives in
        // queue order, after the transactions before it.
        if (tag.kind == TagKind::event) {
            Reply reply;
            reply.error(parsed.error, parsed.detail);
            finishTransaction(tag, methodNameOf(line), reply);
            return;
        }
        Pending entry;
        entry.command.tag = tag;
        entry.command.name = methodNameOf(line);
        entry.failure = parsed.error;
        entry.failureSeverity = defaultSeverity(parsed.error);
        entry.failureDetail = parsed.detail;
        pending_.push_back(std::move(entry));
        return;
    }
    Command& command = *parsed.command;
    // Event-tagged commands that are not fast are refused: a supported command is told to use a
    // command tag, and an unknown one is reported unsupported.
    if (command.tag.kind == TagKind::event) {
        if (isFastCommand(command.name)) {
            fastCommand(command);
            return;
        }
        send(ackLine(command.tag));
        Reply reply;
        if (isSupportedCommand(command.name))
            reply.error(ErrorCode::protocolError,
                        command.name +
                            " belongs to the standard queue: send it with a command tag 00001..99999");
        else
            reply.error(ErrorCode::unsupportedCommand, command.name + " is not supported by this server");
        finishTransaction(command.tag, command.name, reply);
        return;
    }
    // The acknowledgement goes out before the command waits in the queue.
    send(ackLine(command.tag));
    Pending entry;
    entry.command = std::move(command);
    pending_.push_back(std::move(entry));
}

void Engine::receiveOverlongLine(std::string_view head, std::size_t length) {
    if (log_)
        log_->received(std::string(head) + "...");
    if (!connected_)
        return;
    const std::string detail = "a line of " + std::to_string(length) + " characters; at most " +
                               std::to_string(maxLineLength) + " are read";
    // The command is lost: the client has to repair it, hence class 2 rather than the default 0.
    constexpr int severity = 2;
    // Only the head of the line was kept, so the tag is parsed from that.
    const auto tag = parseTag(head);
    if (!tag) {
        send(errorLine(unsolicitedTag, severity, ErrorCode::bufferFull, "ReadLine"));
        if (log_)
            log_->note(detail);
        record(ErrorRecord{severity, ErrorCode::bufferFull, "ReadLine", detail});
        enterErrorState();
        return;
    }
    send(ackLine(*tag));
    if (tag->kind == TagKind::event) {
        Reply reply;
        reply.error(severity, ErrorCode::bufferFull, detail);
        finishTransaction(*tag, "ReadLine", reply);
        return;
    }
    Pending entry;
    entry.command.tag = *tag;
    entry.command.name = "ReadLine";
    entry.failure = ErrorCode::bufferFull;
    entry.failureSeverity = severity;
    entry.failureDetail = detail;
    pending_.push_back(std::move(entry));
}

// Fast commands are never queued; they run ahead of any queued transaction.
void Engine::fastCommand(const Command& command) {
    send(ackLine(command.tag));
    Reply reply;
    if (!state_.sessionActive) {
        reply.error(ErrorCode::protocolError, "no session: send StartSession() first");
    } else if (command.name == "AbortE") {
        if (!command.arguments.empty()) {
            reply.error(ErrorCode::incorrectArguments, "AbortE takes no arguments");
        } else {
            abortAll(command.tag);
            // Runs the queue at once, so the aborted transactions finish in this call.
            runQueue();
            return;
        }
    } else if (state_.errorState != ErrorState::none && !allowedInErrorState(command.name)) {
        reply.error(ErrorCode::useClearAllErrorsToContinue, "the server is in the error state");
    } else {
        // The fast commands (GetErrStatusE, GetPropE, OnMoveReportE) finish at once.
        auto execution = startCommand(state_, command, reply);
        // A fast command that still hands back an execution is stopped at once, because it cannot
        // be held.
        if (execution)
            execution->abort();
    }
    finishTransaction(command.tag, command.name, reply);
}

// Marks every pending entry and the running command aborted. A command-tagged AbortE completes
// here, while an event-tagged one is parked in abortTag_ and completed by runQueue once no aborted
// transaction is left.
void Engine::abortAll(const Tag& abortTag) {
    state_.errorState = ErrorState::aborted;
    for (auto& entry : pending_)
        entry.aborted = true;
    if (running_) {
        running_->aborted = true;
        running_->execution->abort();
    } else if (state_.machine.busy()) {
        state_.machine.abort();
    }
    if (log_)
        log_->note("AbortE: " + std::to_string(pending_.size() + (running_ ? 1 : 0)) +
                   " transaction(s) aborted");
    if (abortTag.kind == TagKind::command) {
        // Sent in the queue's order: complete before the aborted transactions behind it.
        send(doneLine(abortTag));
        return;
    }
    abortTag_ = abortTag;
}

// Resets the session's errors, daemon and point report, and tries to clear a machine fault.
void Engine::startSession(const Command& command, Reply& reply) {
    if (!command.arguments.empty()) {
        reply.error(ErrorCode::incorrectArguments, "StartSession takes no arguments");
        return;
    }
    if (state_.sessionActive) {
        reply.error(ErrorCode::protocolError, "a session is active: EndSession() first");
        return;
    }
    state_.sessionActive = true;
    state_.errorState = ErrorState::none;
    state_.activeErrors.clear();
    state_.moveDaemon.reset();
    state_.ptMeasReport = {ReportItem::x, ReportItem::y, ReportItem::z};
    if (state_.machine.errorStatus() != MachineFault::none)
        state_.machine.clearErrors();
    // A fault still present is reported as an unsolicited error right after.
    lastMachineFault_ = MachineFault::none;
}

void Engine::endSession() {
    state_.moveDaemon.reset();
    state_.sessionActive = false;
}

void Engine::clearAllErrors(Reply& reply) {
    const MachineFault fault = state_.machine.errorStatus();
    // The server state is cleared only if the machine clears too; otherwise the reply carries the
    // machine's error and the state stays.
    if (fault != MachineFault::none && !state_.machine.clearErrors()) {
        reply.error(errorOfMachineFault(fault), fault == MachineFault::emergencyStop
                                                    ? "the emergency stop is still pressed"
                                                    : "the machine's fault persists");
        return;
    }
    state_.errorState = ErrorState::none;
    state_.activeErrors.clear();
    // Recording the current fault keeps checkMachineFault from reporting it again.
    lastMachineFault_ = state_.machine.errorStatus();
}

void Engine::startPending(Pending& entry) {
    const Tag tag = entry.command.tag;
    const std::string& name = entry.command.name;
    Reply reply;
    // The abort mark comes first, then a parse failure, then the session and error-state checks,
    // so an aborted entry always answers transactionAborted.
    if (entry.aborted) {
        reply.error(ErrorCode::transactionAborted, "waiting in the queue when the transactions were aborted");
    } else if (entry.failure) {
        reply.error(entry.failureSeverity, *entry.failure, entry.failureDetail);
    } else if (!state_.sessionActive && name != "StartSession" && name != "EndSession") {
        reply.error(ErrorCode::protocolError, "no session: send StartSession() first");
    } else if (state_.errorState != ErrorState::none && !allowedInErrorState(name)) {
        reply.error(ErrorCode::useClearAllErrorsToContinue, "the server is in the error state");
    } else if (name == "StartSession") {
        startSession(entry.command, reply);
    } else if (name == "EndSession") {
        if (!entry.command.arguments.empty())
            reply.error(ErrorCode::incorrectArguments, "EndSession takes no arguments");
        else
            endSession();
    } else if (name == "ClearAllErrors") {
        if (!entry.command.arguments.empty())
            reply.error(ErrorCode::incorrectArguments, "ClearAllErrors takes no arguments");
        else
            clearAllErrors(reply);
    } else if (name == "AbortE") {
        abortAll(tag);
        return;
    } else {
        auto execution = startCommand(state_, entry.command, reply);
        if (execution) {
            // Replies the start already produced go out now, and their seriousness is carried
            // until the command finishes.
            const bool serious = emitReply(tag, name, reply, false);
            running_ = Running{std::move(entry.command), std::move(execution), false, serious};
            return;
        }
    }
    finishTransaction(tag, name, reply);
}

void Engine::runQueue() {
    // Each iteration either steps the running command or starts the next pending one, at most
    // commandsPerPoll per poll. A running command that has not finished ends the loop.
    for (int budget = limits_.commandsPerPoll; budget > 0; --budget) {
        if (running_) {
            Reply reply;
            const bool finished = running_->execution->step(reply);
            const Tag tag = running_->command.tag;
            const std::string name = running_->command.name;
            // An aborted command is stepped until it finishes; its replies are discarded and
            // replaced by transactionAborted.
            if (running_->aborted) {
                if (!finished)
                    break;
                running_.reset();
                Reply aborted;
                aborted.error(ErrorCode::transactionAborted, "aborted by AbortE while executing");
                finishTransaction(tag, name, aborted);
                continue;
            }
            if (emitReply(tag, name, reply, false))
                running_->serious = true;
            if (!finished)
                break;
            const bool serious = running_->serious;
            running_.reset();
            send(doneLine(tag));
            if (serious)
                enterErrorState();
            continue;
        }
        if (pending_.empty())
            break;
        Pending entry = std::move(pending_.front());
        pending_.pop_front();
        startPending(entry);
    }
    // The parked event-tagged AbortE completes only after no aborted entry is left waiting and
    // nothing runs.
    if (abortTag_ && !running_) {
        bool waiting = false;
        for (const auto& entry : pending_)
            waiting = waiting || entry.aborted;
        if (!waiting) {
            send(doneLine(*abortTag_));
            abortTag_.reset();
        }
    }
}

// Only changes are reported; a fault going back to none is silent.
void Engine::checkMachineFault() {
    if (!state_.sessionActive)
        return;
    const MachineFault fault = state_.machine.errorStatus();
    if (fault == lastMachineFault_)
        return;
    lastMachineFault_ = fault;
    if (fault == MachineFault::none)
        return;
    unsolicitedError(errorOfMachineFault(fault), "HealthCheck",
                     fault == MachineFault::emergencyStop ? "the emergency stop was pressed"
                                                          : "the machine reports a fault");
}

void Engine::pollDaemon() {
    // Reports pause while the unsent output exceeds daemonBacklogLimit, so a slow client does not
    // pile them up.
    if (!state_.sessionActive || !state_.moveDaemon || output_.size() > limits_.daemonBacklogLimit)
        return;
    MoveDaemon& d = *state_.moveDaemon;
    const double now = state_.clock();
    // Never more than ten reports a second.
    if (now - d.lastReport < 0.1)
        return;
    const Vec3 tip = state_.tipInMachine();
    const HeadAngles head = state_.machine.headAngles();
    const double moved = (tip - d.lastTip).norm();
    const bool headTurned =
        std::fabs(head.a - d.lastHead.a) > 1e-9 || std::fabs(head.b - d.lastHead.b) > 1e-9;
    // A report is due after a virtual move, after moving more than distance (distance 1 and a move
    // of 1.2 report), or when interval has passed and the tip moved more than 1e-4 or the head
    // turned.
    const bool due = d.virtualMove || (d.distance > 0.0 && moved > d.distance) ||
                     (d.interval > 0.0 && now - d.lastReport >= d.interval && (moved > 1e-4 || headTurned));
    if (!due)
        return;
    send(
        dataLine(d.tag, formatReport(d.items, state_, tip, Vec3::Zero(), head, state_.active().tipRadius())));
    d.lastTip = tip;
    d.lastHead = head;
    d.lastReport = now;
    d.virtualMove = false;
}

void Engine::poll() {
    // The machine is polled even without a client, so its log lines still reach the sink.
    state_.machine.poll();
    if (!connected_)
        return;
    checkMachineFault();
    runQueue();
    pollDaemon();
}

} // namespace ippdme
