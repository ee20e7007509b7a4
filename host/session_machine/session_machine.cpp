/*
 * Adapts a Session to the DMIS interpreter's machine interface. Each call checks its input for
 * finite values, converts between dmis::Vec3 and the session's arrays, and counts motions. A
 * session Error becomes a MachineResult through machineStatusOf and failure. State set by
 * selectProbe and setSpeeds feeds later touches: the tip offset and probe label stored with each
 * point, and the touch speed.
 */
#include "session_machine/session_machine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zmkhost {

namespace {

Vec3 toSession(const dmis::Vec3& v) {
    return {v.x(), v.y(), v.z()};
}

dmis::Vec3 toDmis(const Vec3& v) {
    return {v[0], v[1], v[2]};
}

bool finite(const dmis::Vec3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

} // namespace

// Refusals of a command or its arguments map to Refused, and every kind not named here becomes
// Failed.
dmis::MachineStatus machineStatusOf(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::NoTouch:
        return dmis::MachineStatus::NoTouch;
    case ErrorKind::Collision:
        return dmis::MachineStatus::Collision;
    case ErrorKind::EmergencyStop:
        return dmis::MachineStatus::EmergencyStop;
    case ErrorKind::Timeout:
        return dmis::MachineStatus::TimeOut;
    case ErrorKind::CommandRefused:
    case ErrorKind::InvalidArgument:
    case ErrorKind::InvalidState:
    case ErrorKind::NotStarted:
        return dmis::MachineStatus::Refused;
    default:
        return dmis::MachineStatus::Failed;
    }
}

SessionMachine::SessionMachine(Session& session, const dmis::MachineLimits& limits)
    : session_(session), limits_(limits) {}

dmis::MachineResult SessionMachine::failure(const Error& error, const std::string& context) {
    const dmis::MachineStatus status = machineStatusOf(error.kind);
    // The interpreter names the status itself; the session's kind is added when it says more.
    std::string text;
    // With context and a status word the text reads "retract after the touch: <kind>: <message>
    // (status word 00002000)". The kind prefix is left out when its name equals the status name.
    if (std::strcmp(dmis::statusName(status), errorKindName(error.kind)) != 0)
        text = std::string(errorKindName(error.kind)) + ": ";
    text += error.message;
    if (!context.empty())
        text = context + ": " + text;
    if (error.statusWord != 0) {
        char word[32];
        std::snprintf(word, sizeof word, " (status word %08X)", static_cast<unsigned>(error.statusWord));
        text += word;
    }
    return {status, text};
}

dmis::Vec3 SessionMachine::position() {
    auto now = session_.position();
    if (!now)
        return dmis::Vec3::Constant(std::nan(""));
    return toDmis(now.value());
}

dmis::MachineResult SessionMachine::moveTo(const dmis::Vec3& axes) {
    if (!finite(axes))
        return {dmis::MachineStatus::Refused, "the target is not a finite position"};
    ++motions_;
    if (auto moved = session_.moveTo(toSession(axes)); !moved)
        return failure(moved.error(), "");
    return {};
}

dmis::MachineResult SessionMachine::movePath(const std::vector<dmis::Vec3>& points) {
    if (points.empty())
        return {};
    std::vector<Vec3> path;
    path.reserve(points.size());
    for (const auto& p : points) {
        if (!finite(p))
            return {dmis::MachineStatus::Refused, "a point of the path is not a finite position"};
        path.push_back(toSession(p));
    }
    ++motions_;
    if (auto moved = session_.movePath(path); !moved)
        return failure(moved.error(), "");
    return {};
}

std::optional<Error> SessionMachine::sendProbing(double backOff) {
    // Parameters are sent only when back-off or touch speed differs from the last sent value by at
    // least 1e-9. The cache is updated only after the session accepts them, so a refused send is
    // tried again next time.
    if (sentBackOff_ && sentTouchSpeed_ && std::fabs(*sentBackOff_ - backOff) < 1e-9 &&
        std::fabs(*sentTouchSpeed_ - touchSpeed_) < 1e-9)
        return std::nullopt;
    // No overrun or underrun: the whole touch move runs at the touch speed (the interpreter's approach
    // distance is the slow part before the surface).
    ProbingParameters parameters{touchSpeed_, backOff, true, 0.0, 0.0};
    if (auto sent = session_.setProbing(parameters); !sent)
        return sent.error();
    sentBackOff_ = backOff;
    sentTouchSpeed_ = touchSpeed_;
    return std::nullopt;
}

dmis::TouchResult SessionMachine::touch(const dmis::TouchMove& move) {
    dmis::TouchResult out;
    const double length = move.direction.norm();
    // !(x > y) also rejects NaN. Search must be positive and retract non-negative, while approach
    // only has to be finite.
    if (!finite(move.target) || !finite(move.direction) || !(length > 1e-9) || !std::isfinite(move.search) ||
        !(move.search > 0.0) || !std::isfinite(move.approach) || !std::isfinite(move.retract) ||
        move.retract < 0.0) {
        out.result = {dmis::MachineStatus::Refused,
                      "the touch needs a direction and a positive search distance"};
        return out;
    }
    const dmis::Vec3 dir = move.direction / length;
    // The controller's back-off equals the retract, but is never less than minimumBackOff.
    if (auto error = sendProbing(std::max(move.retract, minimumBackOff))) {
        out.result = failure(*error, "probing parameters");
        return out;
    }
    ++motions_;
    // For example, target (0,0,0), direction (0,0,-2) and search 5 give dir (0,0,-1), so the touch
    // move ends at (0,0,-5) unless it meets the part.
    const dmis::Vec3 end = move.target + dir * move.search;
    auto touched = session_.touch(toSession(end));
    if (!touched) {
        out.result = failure(touched.error(), "");
        // After a touch move that found nothing the stylus goes back to where the touch started, clear
        // of the part; after any other error the machine stays where the fault left it.
        if (touched.error().kind == ErrorKind::NoTouch)
            (void)session_.moveTo(toSession(move.target - dir * move.approach));
        return out;
    }
    const MeasuredPoint& point = touched.value();
    out.position = toDmis(point.position);
    const dmis::Vec3 measured = toDmis(point.direction);
    // The driver's approach direction is used when it has one; a zero vector falls back to the
    // commanded direction.
    out.direction = measured.norm() > 1e-9 ? dmis::Vec3(measured.normalized()) : dir;
    received_.push_back({point, move, tipOffset_, probe_});

    // The controller has backed off from the latched point; the retract position is reached exactly.
    const dmis::Vec3 retract = out.position - dir * move.retract;
    const dmis::Vec3 now = position();
    // The extra move runs only when the machine is more than 0.001 mm from the retract point or
    // its position can't be read. For example, point (0,0,-1), dir (0,0,-1) and retract 2 give
    // (0,0,1).
    if (!finite(now) || (now - retract).norm() > 0.001) {
        ++motions_;
        if (auto moved = session_.moveTo(toSession(retract)); !moved) {
            out.result = failure(moved.error(), "retract after the touch");
            return out;
        }
    }
    return out;
}

dmis::MachineResult SessionMachine::selectProbe(const dmis::ProbeSelection& probe) {
    if (probe.indexed) {
        if (!limits_.indexingHead)
            return {dmis::MachineStatus::Refused, "the machine has no indexing head"};
        if (probe.tilt < limits_.tiltMin - 1e-9 || probe.tilt > limits_.tiltMax + 1e-9 ||
            probe.rotation < limits_.rotationMin - 1e-9 || probe.rotation > limits_.rotationMax + 1e-9)
            return {dmis::MachineStatus::Refused, "head angles outside the head's range"};
        if (!session_.headInitialised())
            if (auto initialised = session_.initialiseHead(); !initialised)
                return failure(initialised.error(), "");
        ++motions_;
        auto turned = session_.moveHead(probe.tilt, probe.rotation);
        if (!turned)
            return failure(turned.error(), "");
        // The head's read-back must match the requested angles within headAngleTolerance, or the
        // selection fails.
        if (std::fabs(turned->a - probe.tilt) > headAngleTolerance ||
            std::fabs(turned->b - probe.rotation) > headAngleTolerance) {
            char text[160];
            std::snprintf(text, sizeof text, "the head reads A %.2f B %.2f after turning to A %.2f B %.2f",
                          turned->a, turned->b, probe.tilt, probe.rotation);
            return {dmis::MachineStatus::Failed, text};
        }
    }
    // Tip offset and label change only after an indexed turn succeeds, and at once for a
    // non-indexed probe.
    tipOffset_ = probe.tipOffset;
    probe_ = probe.label;
    return {};
}

dmis::MachineResult SessionMachine::setSpeeds(double positioning, double touching) {
    if (positioning > 0.0 && std::isfinite(positioning)) {
        const double speed = limits_.maxSpeed > 0.0 ? std::min(positioning, limits_.maxSpeed) : positioning;
        // Acceleration 0 is passed, and setSpeed ignores values that are not positive, so the
        // acceleration stays as it was.
        session_.setSpeed(speed, 0.0);
    }
    if (touching > 0.0 && std::isfinite(touching))
        touchSpeed_ = limits_.maxTouchSpeed > 0.0 ? std::min(touching, limits_.maxTouchSpeed) : touching;
    return {};
}

} // namespace zmkhost
