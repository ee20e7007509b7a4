// Faults of the virtual controller (see sim_faults.h).

#include "sim_faults.h"

#include <cmath>
#include <cstdlib>

namespace uccsim {
namespace {

// overlay() ORs these masks into the 8 extended-status bytes, and the byte each belongs to is
// noted beside it. byte 0 carries the fault condition bits, byte 1 says why the last move ended,
// and byte 2 carries the system mode.
constexpr std::uint8_t emergencyStopBit = 0x01; // byte 0
constexpr std::uint8_t airBit = 0x04;
constexpr std::uint8_t scaleBit = 0x08;
constexpr std::uint8_t servosOffBit = 0x10;
constexpr std::uint8_t probeNotDeflectedBit = 0x40;
constexpr std::uint8_t collisionEnd = 0x02; // byte 1: stopped by the stylus meeting something
constexpr std::uint8_t limitEnd = 0x04;     // byte 1: stopped at a limit switch
constexpr std::uint8_t servoEnd = 0x20;     // byte 1: stopped by a servo fault
// overlay() writes this into the low five bits of byte 2 and keeps the upper three bits (mask
// 0xE0).
constexpr std::uint8_t modeDisengaged = 0;  // byte 2

// The straight-line distance between two points, used to measure how far the axes have gone along
// an armed move.
double distance(const Point& a, const Point& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// Accepts a text only when strtod used all of it and the value is finite. "0.5" passes; "",
// "0.5x", "inf" and "nan" fail.
bool number(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == 0 && std::isfinite(value);
}

} // namespace

// Scans the nine names for an exact, case-sensitive match. An unknown name gives nullopt, which
// planRows reports as an unknown fault.
std::optional<FaultKind> faultNamed(std::string_view name) {
    static constexpr std::pair<std::string_view, FaultKind> names[] = {{"estop", FaultKind::EmergencyStop},
                                                                       {"collision", FaultKind::Collision},
                                                                       {"travel", FaultKind::Travel},
                                                                       {"scale", FaultKind::Scale},
                                                                       {"air", FaultKind::Air},
                                                                       {"servo", FaultKind::Servo},
                                                                       {"miss", FaultKind::Miss},
                                                                       {"link", FaultKind::Link},
                                                                       {"slow", FaultKind::Slow}};
    for (const auto& [text, kind] : names)
        if (text == name)
            return kind;
    return std::nullopt;
}

// Only the three refusal codes have a text, so the empty result tells a caller that no fault text
// exists.
const char* faultErrorText(std::int32_t code) {
    switch (code) {
    case faultError::emergencyStop:
        return "Emergency stop active";
    case faultError::servosOff:
        return "Servo motors disengaged";
    case faultError::machineFault:
        return "Machine fault: scales, air pressure or servo";
    default:
        return "";
    }
}

// Clears queued plans and every raised fault under the lock, so nothing planned before the reset
// can fire afterwards.
void SimFaults::reset() {
    std::lock_guard lock(mutex_);
    pending_.clear();
    emergencyStop_ = scale_ = air_ = servoFault_ = servosOff_ = false;
    collided_ = travelEnd_ = servoEnd_ = missPending_ = false;
    linkDown_ = linkClosed_ = false;
    slowMs_ = 0.0;
}

// fire() and release() run with mutex_ held and must not lock it again. A Now plan fires at once
// with the given model, which may be null. Every other timing is queued for poll() or
// moveStarted().
void SimFaults::plan(const FaultPlan& plan, MachineModel* model) {
    std::lock_guard lock(mutex_);
    if (plan.when == FaultWhen::Now)
        fire(plan, model);
    else
        pending_.push_back({plan});
}

// All rows are checked into plans before any is planned, so one bad row leaves nothing planned.
bool SimFaults::planRows(const std::vector<FaultRow>& rows, std::string& error) {
    std::vector<FaultPlan> plans;
    for (const FaultRow& row : rows) {
        FaultPlan plan;
        // For "release collision", the first argument is taken as the fault name and next becomes
        // 1. Any move fraction or milliseconds then come after it.
        std::size_t next = 0; // the first argument not used yet
        std::string name = row.name;
        if (name == "release") {
            plan.release = true;
            if (row.args.empty()) {
                error = "line " + std::to_string(row.line) + ": release of which fault";
                return false;
            }
            name = row.args[next++];
        }
        const auto kind = faultNamed(name);
        if (!kind) {
            error = "line " + std::to_string(row.line) + ": unknown fault " + name;
            return false;
        }
        plan.kind = *kind;
        // A timed row fires when the model clock reaches timeMs. "move" alone fires at the start
        // of the next move. "move 0.5" arms at the start and fires halfway. A slow row never takes
        // a fraction, so its next argument stays free for the milliseconds.
        if (row.atTime) {
            plan.when = FaultWhen::AtTime;
            plan.at = row.timeMs;
        } else if (row.event == "move") {
            plan.when = FaultWhen::NextMove;
            double fraction = 0.0;
            if (next < row.args.size() && plan.kind != FaultKind::Slow) {
                if (!number(row.args[next++], fraction) || fraction < 0.0 || fraction > 1.0) {
                    error = "line " + std::to_string(row.line) + ": fraction of the move, 0 to 1";
                    return false;
                }
                plan.when = FaultWhen::AlongMove;
                plan.at = fraction;
            }
        } else {
            error = "line " + std::to_string(row.line) + ": unknown event " + row.event + " (move)";
            return false;
        }
        if (plan.kind == FaultKind::Slow && !plan.release) {
            // Releasing slow needs no milliseconds. next is not advanced, so any arguments after
            // the milliseconds are ignored.
            if (next >= row.args.size() || !number(row.args[next], plan.argument) || plan.argument < 0.0) {
                error = "line " + std::to_string(row.line) + ": slow needs the milliseconds every call takes";
                return false;
            }
        }
        plans.push_back(plan);
    }
    // Every row is AtTime, NextMove or AlongMove, so each is queued and the null model is never
    // used to fire here.
    for (const FaultPlan& plan : plans)
        this->plan(plan, nullptr);
    return true;
}

double SimFaults::callDelayMs() {
    std::lock_guard lock(mutex_);
    return slowMs_;
}

bool SimFaults::linkFails(std::string_view className, std::string_view operation) {
    std::lock_guard lock(mutex_);
    if (linkDown_)
        return true;
    return linkClosed_ && !(className == "CoUCC_link" && operation == "Open");
}

void SimFaults::linkOpened() {
    std::lock_guard lock(mutex_);
    // While the link is still down, a succeeding Open leaves it closed.
    if (!linkDown_)
        linkClosed_ = false;
}

// The clock and position are read once for all entries. The index moves on only when an entry is
// kept, because erase shifts the later entries down.
void SimFaults::poll(MachineModel& model) {
    std::lock_guard lock(mutex_);
    if (pending_.empty())
        return;
    const double now = model.now();
    const Point position = model.position();
    for (std::size_t i = 0; i < pending_.size();) {
        const Pending& entry = pending_[i];
        bool due = false;
        if (entry.plan.when == FaultWhen::AtTime) {
            due = now >= entry.plan.at;
        } else if (entry.armed) {
            const double length = distance(entry.from, entry.to);
            // Example: a move from (0,0,0) to (10,0,0) with fraction 0.5 fires once the axes are
            // at least 5 from the start, allowing 1e-9 for rounding. A zero-length move fires at
            // once. NextMove and unarmed AlongMove entries never become due here.
            due = length <= 0.0 || distance(entry.from, position) >= entry.plan.at * length - 1e-9;
            if (!due && !model.moving()) {
                // The move ended before it reached the point: the fault is not met.
                pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        if (!due) {
            ++i;
            continue;
        }
        // The plan is copied because erase invalidates entry.
        const FaultPlan plan = entry.plan;
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        fire(plan, &model);
    }
}

// The order sets priority. With a scale fault and the servos off the answer is machineFault,
// because scale_ is tested before servosOff_.
std::int32_t SimFaults::motionRefusal() {
    std::lock_guard lock(mutex_);
    if (emergencyStop_)
        return faultError::emergencyStop;
    if (scale_ || air_ || servoFault_)
        return faultError::machineFault;
    if (servosOff_)
        return faultError::servosOff;
    return 0;
}

// Clears the abnormal-end flags of the previous move, so they show until this one starts. A
// pending miss is used only by a touching move (touchSpeed > 0); a plain move leaves it pending
// and the probe not blind. The start point is kept so moveStarted() can arm faults along the move.
void SimFaults::beforeMove(MachineModel& model, double touchSpeed) {
    std::lock_guard lock(mutex_);
    moveFrom_ = model.position();
    collided_ = travelEnd_ = servoEnd_ = false;
    const bool blind = missPending_ && touchSpeed > 0.0;
    if (blind)
        missPending_ = false;
    model.setProbeBlind(blind);
}

// NextMove plans fire after the scan, in queue order. Entries already armed keep the move they
// were armed for.
void SimFaults::moveStarted(MachineModel& model, const Point& target) {
    std::lock_guard lock(mutex_);
    std::vector<FaultPlan> now;
    for (std::size_t i = 0; i < pending_.size();) {
        Pending& entry = pending_[i];
        if (entry.plan.when == FaultWhen::NextMove) {
            now.push_back(entry.plan);
            pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (entry.plan.when == FaultWhen::AlongMove && !entry.armed) {
            entry.armed = true;
            entry.from = moveFrom_;
            entry.to = target;
        }
        ++i;
    }
    for (const FaultPlan& plan : now)
        fire(plan, &model);
}

// Only bits of raised faults change, and all other bits stay as the model gave them. A collision
// also clears the not-deflected bit, so the probe reads deflected.
void SimFaults::overlay(std::array<std::uint8_t, 8>& bytes) {
    std::lock_guard lock(mutex_);
    if (emergencyStop_)
        bytes[0] |= emergencyStopBit;
    if (air_)
        bytes[0] |= airBit;
    if (scale_)
        bytes[0] |= scaleBit;
    if (servosOff_) {
        bytes[0] |= servosOffBit;
        bytes[2] = static_cast<std::uint8_t>((bytes[2] & 0xE0) | modeDisengaged);
    }
    if (collided_) {
        bytes[0] &= static_cast<std::uint8_t>(~probeNotDeflectedBit);
        bytes[1] |= collisionEnd;
    }
    if (travelEnd_)
        bytes[1] |= limitEnd;
    if (servoEnd_)
        bytes[1] |= servoEnd;
}

// Low air does not refuse engaging. motionRefusal() still refuses motion until air is released.
std::int32_t SimFaults::engageRefusal() {
    std::lock_guard lock(mutex_);
    if (emergencyStop_)
        return faultError::emergencyStop;
    if (scale_ || servoFault_)
        return faultError::machineFault;
    return 0;
}

// Does not check engageRefusal() itself; the caller must ask first.
void SimFaults::setServosEngaged(bool engaged) {
    std::lock_guard lock(mutex_);
    servosOff_ = !engaged;
}

// Stops a move in progress where the axes are (the model reports motion ended, not normally); true
// when one was stopped.
void SimFaults::endMotion(MachineModel* model) {
    // Does nothing without a model or when the axes are idle.
    if (model != nullptr && model->moving())
        model->abort();
}

void SimFaults::fire(const FaultPlan& plan, MachineModel* model) {
    if (plan.release) {
        release(plan.kind);
        return;
    }
    // The end flags for collision, travel and servo are set only when a move is in progress.
    // Firing one while idle assigns false and so clears an earlier end flag.
    const bool moving = model != nullptr && model->moving();
    switch (plan.kind) {
    // Emergency stop, scale and servo faults also turn the servos off. The air fault does not.
    case FaultKind::EmergencyStop:
        emergencyStop_ = true;
        servosOff_ = true;
        endMotion(model);
        break;
    case FaultKind::Collision:
        collided_ = moving;
        endMotion(model);
        break;
    case FaultKind::Travel:
        travelEnd_ = moving;
        endMotion(model);
        break;
    case FaultKind::Scale:
        scale_ = true;
        servosOff_ = true;
        endMotion(model);
        break;
    case FaultKind::Air:
        air_ = true;
        endMotion(model);
        break;
    case FaultKind::Servo:
        servoFault_ = true;
        servosOff_ = true;
        servoEnd_ = moving;
        endMotion(model);
        break;
    case FaultKind::Miss:
        // Only marks the miss; beforeMove() blinds the probe for the next touching move.
        missPending_ = true;
        break;
    case FaultKind::Link:
        linkDown_ = true;
        linkClosed_ = true;
        break;
    case FaultKind::Slow:
        slowMs_ = plan.argument;
        break;
    }
}

// Releases only the fault's own flags. servosOff_ stays set after estop, scale or servo faults
// until setServosEngaged(true). Releasing collision or travel clears its end flag now rather than
// at the next move.
void SimFaults::release(FaultKind kind) {
    switch (kind) {
    case FaultKind::EmergencyStop:
        emergencyStop_ = false; // the servos stay off until engaged again
        break;
    case FaultKind::Collision:
        collided_ = false;
        break;
    case FaultKind::Travel:
        travelEnd_ = false;
        break;
    case FaultKind::Scale:
        scale_ = false;
        break;
    case FaultKind::Air:
        air_ = false;
        break;
    case FaultKind::Servo:
        servoFault_ = false;
        servoEnd_ = false;
        break;
    case FaultKind::Miss:
        missPending_ = false;
        break;
    case FaultKind::Link:
        linkDown_ = false; // calls fail until the link is opened again
        break;
    case FaultKind::Slow:
        slowMs_ = 0.0;
        break;
    }
}

} // namespace uccsim
