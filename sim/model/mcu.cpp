// The MCU (the operator's hand-held control unit): its mode, its type, the joystick enable, the buttons
// whose presses step the MCU state values, and the joystick jog: while the MCU is in joystick mode with
// the joystick enabled, the axes follow the jog input (controller axis velocities over time).

#include "machine_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace uccsim {
namespace {

constexpr std::int32_t joystickMcuMode = 2;
constexpr double slackMs = 1e-6;
// How far a jog runs when no travel limit stops it.
constexpr double unlimitedJog = 1.0e5;

} // namespace

bool MachineModel::jogActive() const {
    return mcuMode_ == joystickMcuMode && joystickEnabled_;
}

// Returns the velocity of the last step at or before ms (zero if none), sets setAtMs to that
// step's time (minus infinity if none) and nextChangeMs to the first later step's time (infinity
// if none). The scan stops at the first later step because jogSteps_ is kept sorted. Example:
// steps at 0 and 500, ms 200 gives the first step's velocity, setAt 0, next 500.
Point MachineModel::jogVelocityAt(double ms, double& setAtMs, double& nextChangeMs) const {
    Point velocity{};
    setAtMs = -std::numeric_limits<double>::infinity();
    nextChangeMs = std::numeric_limits<double>::infinity();
    for (const JogStep& step : jogSteps_) {
        if (step.timeMs <= ms + slackMs) {
            velocity = step.velocity;
            setAtMs = step.timeMs;
        } else {
            nextChangeMs = step.timeMs;
            break;
        }
    }
    return velocity;
}

bool MachineModel::startJogSegment() {
    double setAt = 0.0;
    double next = 0.0;
    const Point v = jogVelocityAt(stillSinceMs_, setAt, next);
    // Only a non-zero velocity set after jogHeldSinceMs_ starts a segment; a step at or before
    // that time never starts one.
    if (setAt <= jogHeldSinceMs_ || !(norm(v) > 0.0))
        return false;
    Matrix linear{};
    Point shift{};
    affineToMachine(linear, shift);
    // Only the linear part of the affine map applies, since a velocity is a difference of points
    // and the shift cancels.
    Point velocity = times(linear, v);
    double speed = norm(velocity);
    if (!(speed > 0.0) || !std::isfinite(speed))
        return false;
    // Example: speed 80 against maxSpeed 50 scales the velocity by 0.625.
    if (speed > config_.maxSpeed) {
        velocity = scale(velocity, config_.maxSpeed / speed);
        speed = config_.maxSpeed;
    }
    const Point from = position_;
    double seconds = unlimitedJog / speed;
    // Stops at the first axis to reach its travel limit in scale space; scaleOf is linear, so
    // scaleOf(velocity) is the scale rate. Example: s 100, travelMax 300, ds 2 gives 100 seconds.
    if (config_.travelLimited && datumed_) {
        const Point s = scaleOf(from);
        const Point ds = scaleOf(velocity);
        for (std::size_t k = 0; k < 3; ++k) {
            if (ds[k] > 0.0)
                seconds = std::min(seconds, (config_.travelMax[k] - s[k]) / ds[k]);
            else if (ds[k] < 0.0)
                seconds = std::min(seconds, (config_.travelMin[k] - s[k]) / ds[k]);
        }
    }
    const double length = speed * seconds;
    // An axis already at or beyond its limit and moving outward gives zero or negative length, so
    // no segment is made.
    if (!(length > 1e-9))
        return false;
    Segment seg;
    seg.purpose = Purpose::Jog;
    seg.mode = modeJoystick;
    seg.touchPart = true;
    seg.path = PathGeometry::line(from, along(from, scale(velocity, 1.0 / speed), length));
    seg.profile = constantProfile(length, speed);
    planSegment(seg);
    std::vector<Segment> segments;
    segments.push_back(seg);
    beginMotion(std::move(segments), false);
    // The segment is timed from stillSinceMs_, the moment this input applies, not from the call.
    segmentStartMs_ = stillSinceMs_;
    return true;
}

// Called by settle() while the axes are still: starts a jog when the input asks for one, or moves on to
// the next change of the input. Returns whether anything changed.
bool MachineModel::settleJog() {
    if (!jogActive())
        return false;
    if (startJogSegment())
        return true;
    double setAt = 0.0;
    double next = 0.0;
    jogVelocityAt(stillSinceMs_, setAt, next);
    // When the next input change has already passed, stillSinceMs_ moves to it so the next settle
    // pass evaluates that change.
    if (next <= nowMs_ + slackMs) {
        stillSinceMs_ = next;
        return true;
    }
    return false;
}

void MachineModel::stopJogging() {
    // Only a running jog segment is cut short, at the axes' present position; any other motion
    // keeps running.
    if (phase_ == Phase::Moving && segment_ < segments_.size() &&
        segments_[segment_].purpose == Purpose::Jog) {
        position_ = positionNow();
        phase_ = Phase::Still;
        segments_.clear();
        endFlags_ = motionEnded | moveEnd;
    }
    // Later jog evaluation starts from now, not from an earlier still time.
    if (phase_ == Phase::Still)
        stillSinceMs_ = nowMs_;
}

std::int32_t MachineModel::setMcuMode(std::int32_t mode) {
    // Out-of-range modes are rejected before the lock is taken or the clock synced.
    if (mode < 0 || mode > 7)
        return modelError::badMcuMode;
    std::lock_guard lock(mutex_);
    sync();
    mcuMode_ = mode;
    // Any running jog is stopped first so that settle restarts it, or not, under the new mode.
    stopJogging();
    settle();
    return 0;
}

std::int32_t MachineModel::mcuMode() {
    std::lock_guard lock(mutex_);
    return mcuMode_;
}

std::int32_t MachineModel::mcuType() {
    std::lock_guard lock(mutex_);
    return config_.mcuType;
}

void MachineModel::setJoystickEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    sync();
    joystickEnabled_ = enabled;
    stopJogging();
    settle();
}

bool MachineModel::joystickEnabled() {
    std::lock_guard lock(mutex_);
    return joystickEnabled_;
}

void MachineModel::scriptJog(const std::vector<JogStep>& steps) {
    std::lock_guard lock(mutex_);
    sync();
    // Steps at or after now are replaced; earlier ones stay, as they set the velocity in effect
    // now.
    std::erase_if(jogSteps_, [this](const JogStep& step) { return step.timeMs >= nowMs_; });
    for (JogStep step : steps) {
        if (!(step.timeMs >= 0.0) || !std::isfinite(step.timeMs) || !std::isfinite(step.velocity[0]) ||
            !std::isfinite(step.velocity[1]) || !std::isfinite(step.velocity[2]))
            continue;
        // Incoming step times are relative to now; non-finite or negative entries are skipped.
        step.timeMs += nowMs_;
        jogSteps_.push_back(step);
    }
    // A stable sort keeps equal times in given order, so the later-given step wins in
    // jogVelocityAt.
    std::stable_sort(jogSteps_.begin(), jogSteps_.end(),
                     [](const JogStep& x, const JogStep& y) { return x.timeMs < y.timeMs; });
    stopJogging();
    settle();
}

void MachineModel::jog(const Point& velocity) {
    // A single step at offset 0 takes effect now and drops every future scripted step.
    scriptJog({JogStep{0.0, velocity}});
}

void MachineModel::pressButton(int position) {
    std::lock_guard lock(mutex_);
    sync();
    const ButtonPress press{nowMs_, position};
    // Inserting after equal times keeps presses_ sorted by time, in order of pressing.
    const auto at =
        std::upper_bound(presses_.begin(), presses_.end(), press,
                         [](const ButtonPress& x, const ButtonPress& y) { return x.timeMs < y.timeMs; });
    presses_.insert(at, press);
}

std::int32_t MachineModel::mcuValue(int position) {
    std::lock_guard lock(mutex_);
    sync();
    // The value is the number of presses of that button up to now; three presses give 3.
    std::int32_t count = 0;
    for (const ButtonPress& press : presses_)
        if (press.position == position && press.timeMs <= nowMs_)
            ++count;
    return count;
}

} // namespace uccsim
