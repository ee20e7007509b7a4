/*
 * Simulates the machine by queuing motion segments in plan_ and replaying them against the clock.
 * Each start function first runs checkStart, builds one or two segments with linearSegment or a
 * head segment, and beginPlan stamps the start time of the first one. poll() and abort() call
 * advance(), which moves physical_ and head_ along the front segment and chains segments end to
 * start. On a collision, a fault, a search without a touch or completion, advance calls finish(),
 * which stores the MotionOutcome that takeOutcome() hands out once and empties the plan. A search
 * contact latches the touch, records its truth and replaces the rest of the plan with a retract.
 */
#include "simulated_machine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace ippdme {

namespace {

// capabilities() reports these limits and startHeadMove enforces them: A from 0 to 105 degrees, B
// from -180 to 180, both in 7.5 degree steps.
constexpr double headMin = 0.0, headMaxA = 105.0, headMinB = -180.0, headMaxB = 180.0, headStep = 7.5;
constexpr double positionTolerance = 1e-6;

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// An angle is on the grid when it is a whole number of steps to within 1e-6 of a step: 15.0 gives
// 2 steps and passes, 10.0 gives 1.333 and fails.
bool onGrid(double angle) {
    const double steps = angle / headStep;
    return std::fabs(steps - std::round(steps)) < 1e-6;
}

std::string formatPoint(const Vec3& p) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "(%.4f, %.4f, %.4f)", p.x(), p.y(), p.z());
    return buffer;
}

} // namespace

SimulatedMachine::SimulatedMachine(const SimulatedMachineConfig& config, Clock clock)
    : config_(config), clock_(std::move(clock)), clockOrigin_(clock_()), part_(config.samplePart),
      physical_(config.powerOnPosition), head_(config.head), homed_(config.homed) {}

// Simulated seconds since construction; with timeScale 2, one clock second counts as two.
double SimulatedMachine::now() const {
    return (clock_() - clockOrigin_) * config_.timeScale;
}

// The tip lies stylusLength from the head centre along (sin a sin b, -sin a cos b, -cos a): at a =
// 0 it hangs straight down at (0, 0, -L), at a = 90 and b = 0 it points along -y.
Vec3 SimulatedMachine::tipOffset(const HeadAngles& head) const {
    const double a = radians(head.a), b = radians(head.b);
    return config_.stylusLength * Vec3(std::sin(a) * std::sin(b), -std::sin(a) * std::cos(b), -std::cos(a));
}

SimulatedMachine::Segment SimulatedMachine::linearSegment(SegmentKind kind, const Vec3& from, const Vec3& to,
                                                          const MoveParameters& p) const {
    Segment s;
    s.kind = kind;
    s.from = from;
    s.to = to;
    s.headFrom = s.headTo = head_;
    s.length = (to - from).norm();
    const double speedLimit = kind == SegmentKind::search ? config_.maxTouchSpeed : config_.maxSpeed;
    // A non-finite speed or acceleration becomes 0 and is then raised to the lower bound, 0.1 mm/s
    // or 1 mm/s².
    s.speed = std::clamp(std::isfinite(p.speed) ? p.speed : 0.0, 0.1, speedLimit);
    s.accel = std::clamp(std::isfinite(p.accel) ? p.accel : 0.0, 1.0, config_.maxAccel);
    // Ramping up and down takes 2 * v² / (2a). With v = 500 and a = 2000 each ramp is 62.5 mm: a
    // 100 mm move is too short to cruise and peaks at sqrt(2000 * 100) = 447.2 after 0.2236 s,
    // while a 300 mm move ramps for 0.25 s each way and cruises (300 - 125) / 500 = 0.35 s, 0.85 s
    // in all.
    const double accelDistance = s.speed * s.speed / (2.0 * s.accel);
    if (2.0 * accelDistance >= s.length) {
        s.speed = std::sqrt(s.accel * s.length);
        s.accelTime = s.speed / s.accel;
        s.cruiseTime = 0.0;
    } else {
        s.accelTime = s.speed / s.accel;
        s.cruiseTime = (s.length - 2.0 * accelDistance) / s.speed;
    }
    s.duration = 2.0 * s.accelTime + s.cruiseTime;
    // Contacts are searched along the tip-centre path under the current head angles; retract
    // segments and zero-length segments never get one.
    if (kind != SegmentKind::retract && s.length > 0.0)
        s.contactAt = part_.firstContact(from + tipOffset(head_), to + tipOffset(head_), config_.tipRadius);
    return s;
}

// Distance travelled t seconds after the segment starts: quadratic while ramping up, linear while
// cruising, mirrored quadratic from the end while ramping down, held within 0 and length.
double SimulatedMachine::arcLengthAt(const Segment& s, double t) const {
    if (t <= 0.0)
        return 0.0;
    if (t >= s.duration)
        return s.length;
    const double accelDistance = 0.5 * s.accel * s.accelTime * s.accelTime;
    if (t < s.accelTime)
        return 0.5 * s.accel * t * t;
    if (t < s.accelTime + s.cruiseTime)
        return accelDistance + s.speed * (t - s.accelTime);
    const double rest = s.duration - t;
    return std::max(0.0, s.length - 0.5 * s.accel * rest * rest);
}

// Inverts arcLengthAt, so advance can work out the instant at which the precomputed contact arc
// length is reached.
double SimulatedMachine::timeAtArcLength(const Segment& s, double arc) const {
    const double accelDistance = 0.5 * s.accel * s.accelTime * s.accelTime;
    if (arc <= 0.0)
        return 0.0;
    if (arc >= s.length)
        return s.duration;
    if (arc <= accelDistance)
        return std::sqrt(2.0 * arc / s.accel);
    if (arc <= s.length - accelDistance)
        return s.accelTime + (arc - accelDistance) / s.speed;
    return s.duration - std::sqrt(2.0 * (s.length - arc) / s.accel);
}

// Non-finite coordinates fail; each limit allows 1e-6 of slack.
bool SimulatedMachine::insideTravel(const Vec3& p) const {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(p[i]) || p[i] < config_.travelMin[i] - positionTolerance ||
            p[i] > config_.travelMax[i] + positionTolerance)
            return false;
    return true;
}

// A latched fault is reported ahead of busy.
MachineFault SimulatedMachine::checkStart() const {
    if (latchedFault_ != MachineFault::none)
        return latchedFault_;
    if (!plan_.empty())
        return MachineFault::busy;
    return MachineFault::none;
}

// Every motion start drops the previous outcome and touch and disables the user; only the first
// segment is stamped here, each later one gets the end time of the one before it.
void SimulatedMachine::beginPlan(double t) {
    outcome_.reset();
    latched_.reset();
    userEnabled_ = false;
    ++motionsStarted_;
    if (!plan_.empty())
        plan_.front().start = t;
}

// The outcome carries a touch only when a search made contact; clearing the plan makes busy()
// false.
void SimulatedMachine::finish(MachineFault fault, std::string detail) {
    MotionOutcome outcome;
    outcome.fault = fault;
    outcome.touch = latched_;
    outcome.detail = std::move(detail);
    outcome_ = std::move(outcome);
    plan_.clear();
    latched_.reset();
}

// Loops so that one late call can finish several chained segments; each segment starts at the
// previous one's end time, not at the time of the call.
void SimulatedMachine::advance(double t) {
    while (!plan_.empty()) {
        Segment& s = plan_.front();
        const double elapsed = t - s.start;
        if (s.kind == SegmentKind::head) {
            // For head segments contactAt is a fraction of the turn, which excludes the settle
            // time.
            const double turn = s.duration - config_.headSettle;
            auto angleAt = [&](double fraction) {
                return HeadAngles{s.headFrom.a + (s.headTo.a - s.headFrom.a) * fraction,
                                  s.headFrom.b + (s.headTo.b - s.headFrom.b) * fraction};
            };
            // The head stops at the angles of the contact fraction and the motion ends with a
            // collision.
            if (s.contactAt && elapsed >= *s.contactAt * turn) {
                head_ = angleAt(*s.contactAt);
                finish(MachineFault::collision, "the stylus touched the part while the head turned");
                return;
            }
            if (elapsed >= s.duration) {
                head_ = s.headTo;
                const double end = s.start + s.duration;
                plan_.pop_front();
                if (plan_.empty()) {
                    finish(MachineFault::none, "");
                    return;
                }
                plan_.front().start = end;
                continue;
            }
            // During the settle time the head already rests at its target; a zero turn jumps there
            // directly.
            head_ = angleAt(turn > 0.0 ? std::min(1.0, elapsed / turn) : 1.0);
            return;
        }
        const Vec3 direction = s.length > 0.0 ? Vec3((s.to - s.from) / s.length) : Vec3::Zero();
        const double contactTime =
            s.contactAt ? timeAtArcLength(s, *s.contactAt) : std::numeric_limits<double>::infinity();
        if (elapsed >= contactTime) {
            const Vec3 contact = s.from + direction * *s.contactAt;
            physical_ = contact;
            if (s.kind == SegmentKind::search) {
                latched_ = TouchResult{contact, direction};
                const Vec3 tip = contact + tipOffset(head_);
                const Vec3 normal = part_.normal(tip);
                truths_.push_back(TouchTruth{tip, tip - normal * config_.tipRadius, normal});
                // The retract goes back touch_.retract millimetres along the search direction when
                // that is not negative, otherwise to the approach point, clamped into the travel.
                Vec3 back =
                    touch_.retract >= 0.0 ? Vec3(contact - direction * touch_.retract) : touch_.approach;
                if (!insideTravel(back))
                    back = back.cwiseMax(config_.travelMin).cwiseMin(config_.travelMax);
                Segment retract = linearSegment(SegmentKind::retract, contact, back, touch_.positioning);
                // The retract starts at the contact instant and replaces whatever remained of the
                // plan; continue lets the same call advance into it.
                retract.start = s.start + contactTime;
                plan_.clear();
                plan_.push_back(retract);
                continue;
            }
            // Only positioning segments reach this branch, as home and retract segments carry no
            // contact.
            finish(MachineFault::collision, "the probe touched the part at " +
                                                formatPoint(contact + tipOffset(head_)) +
                                                " during a positioning move");
            return;
        }
        if (elapsed >= s.duration) {
            physical_ = s.to;
            if (s.kind == SegmentKind::search) {
                // A search cut short by the travel ends out of limits; one that ran its full
                // requested length ends without a touch.
                if (s.clipped)
                    finish(MachineFault::outOfLimits,
                           "the search reached the end of the travel without a touch");
                else
                    finish(MachineFault::noTouch, "the search ended at " +
                                                      formatPoint(s.to + tipOffset(head_)) +
                                                      " without a touch");
                return;
            }
            // homed_ changes only when the datum segment completes, so position() switches frames
            // at that moment.
            if (s.kind == SegmentKind::home)
                homed_ = true;
            const double end = s.start + s.duration;
            plan_.pop_front();
            if (plan_.empty()) {
                finish(MachineFault::none, "");
                return;
            }
            plan_.front().start = end;
            continue;
        }
        // Between its ends the position lies on the straight line at the distance of the speed
        // profile.
        physical_ = s.from + direction * arcLengthAt(s, elapsed);
        return;
    }
}

void SimulatedMachine::poll() {
    std::lock_guard lock(mutex_);
    const double t = now();
    advance(t);
    // The button latches the fault once and ends any running motion; the fault stays after release
    // until clearErrors.
    if (emergencyButton_ && latchedFault_ == MachineFault::none) {
        latchedFault_ = MachineFault::emergencyStop;
        userEnabled_ = false;
        if (!plan_.empty())
            finish(MachineFault::emergencyStop,
                   "the emergency stop ended the motion at " + formatPoint(physical_));
    }
}

MachineCapabilities SimulatedMachine::capabilities() const {
    MachineCapabilities c;
    c.travelMin = config_.travelMin;
    c.travelMax = config_.travelMax;
    c.maxSpeed = config_.maxSpeed;
    c.maxAccel = config_.maxAccel;
    c.maxTouchSpeed = config_.maxTouchSpeed;
    c.headAMin = headMin;
    c.headAMax = headMaxA;
    c.headBMin = headMinB;
    c.headBMax = headMaxB;
    c.headStep = headStep;
    return c;
}

bool SimulatedMachine::isHomed() const {
    std::lock_guard lock(mutex_);
    return homed_;
}

Vec3 SimulatedMachine::position() const {
    std::lock_guard lock(mutex_);
    // Before the datum is found, positions are relative to the power-on position: power-on (400,
    // 350, 500) with physical (410, 350, 500) reads (10, 0, 0).
    return homed_ ? physical_ : Vec3(physical_ - config_.powerOnPosition);
}

HeadAngles SimulatedMachine::headAngles() const {
    std::lock_guard lock(mutex_);
    return head_;
}

bool SimulatedMachine::busy() const {
    std::lock_guard lock(mutex_);
    return !plan_.empty();
}

MachineFault SimulatedMachine::startHome() {
    std::lock_guard lock(mutex_);
    if (const auto fault = checkStart(); fault != MachineFault::none)
        return fault;
    Segment s =
        linearSegment(SegmentKind::home, physical_, config_.datum, {config_.homeSpeed, config_.maxAccel});
    // The datum search can therefore never end in a collision.
    s.contactAt.reset(); // the datum search runs on switches, not on the probe
    plan_.push_back(s);
    beginPlan(now());
    return MachineFault::none;
}

MachineFault SimulatedMachine::startMove(const Vec3& target, const MoveParameters& parameters) {
    std::lock_guard lock(mutex_);
    if (const auto fault = checkStart(); fault != MachineFault::none)
        return fault;
    if (!homed_)
        return MachineFault::notHomed;
    if (!insideTravel(target))
        return MachineFault::outOfLimits;
    plan_.push_back(linearSegment(SegmentKind::positioning, physical_, target, parameters));
    beginPlan(now());
    return MachineFault::none;
}

MachineFault SimulatedMachine::startTouch(const TouchRequest& request) {
    std::lock_guard lock(mutex_);
    if (const auto fault = checkStart(); fault != MachineFault::none)
        return fault;
    if (!homed_)
        return MachineFault::notHomed;
    // Only the approach point must lie inside the travel; the search end just has to be finite and
    // may lie beyond it.
    if (!insideTravel(request.approach) || !std::isfinite(request.searchEnd.squaredNorm()))
        return MachineFault::outOfLimits;
    const Vec3 path = request.searchEnd - request.approach;
    const double length = path.norm();
    // A search shorter than 1e-6 is refused rather than started.
    if (length < 1e-6)
        return MachineFault::noTouch;
    // The search stops at the travel's end; the part may still be touched before it.
    const Vec3 direction = path / length;
    // reach is the distance along the search direction to the first travel face: from x = 790
    // towards +x with travelMax x = 800 and a 50 mm search, reach is 10 and the search is clipped.
    double reach = length;
    for (int i = 0; i < 3; ++i) {
        if (direction[i] > 0.0)
            reach = std::min(reach, (config_.travelMax[i] - request.approach[i]) / direction[i]);
        else if (direction[i] < 0.0)
            reach = std::min(reach, (config_.travelMin[i] - request.approach[i]) / direction[i]);
    }
    // The approach may sit up to 1e-6 outside a face, which can make the ratio slightly negative.
    reach = std::max(reach, 0.0);
    // Kept for advance, which builds the retract from it when the search touches.
    touch_ = request;
    plan_.push_back(
        linearSegment(SegmentKind::positioning, physical_, request.approach, request.positioning));
    Segment search = linearSegment(SegmentKind::search, request.approach,
                                   request.approach + direction * reach, request.search);
    search.clipped = reach < length - 1e-9;
    plan_.push_back(search);
    beginPlan(now());
    return MachineFault::none;
}

MachineFault SimulatedMachine::startHeadMove(const HeadAngles& angles) {
    std::lock_guard lock(mutex_);
    if (const auto fault = checkStart(); fault != MachineFault::none)
        return fault;
    // Angles must be finite, within the limits with 1e-9 of slack, and on the grid; they are then
    // rounded to exact multiples of the step.
    if (!std::isfinite(angles.a) || !std::isfinite(angles.b) || angles.a < headMin - 1e-9 ||
        angles.a > headMaxA + 1e-9 || angles.b < headMinB - 1e-9 || angles.b > headMaxB + 1e-9 ||
        !onGrid(angles.a) || !onGrid(angles.b))
        return MachineFault::badAngles;
    Segment s;
    s.kind = SegmentKind::head;
    s.from = s.to = physical_;
    s.headFrom = head_;
    s.headTo =
        HeadAngles{std::round(angles.a / headStep) * headStep, std::round(angles.b / headStep) * headStep};
    // Both axes turn together at headSpeed, so the larger change sets the time: from (0, 0) to
    // (90, 180) at 180 degrees per second takes 1 s, plus 0.1 s settle.
    const double turn = std::max(std::fabs(s.headTo.a - s.headFrom.a), std::fabs(s.headTo.b - s.headFrom.b)) /
                        config_.headSpeed;
    s.duration = turn + config_.headSettle;
    // The tip sweeps an arc: look for the part along it (going into the material counts, leaving a
    // contact does not), then narrow the contact down.
    auto gapAt = [&](double f) {
        // Gap between the tip sphere and the part at fraction f of the turn; negative means the
        // tip is inside the material.
        const HeadAngles h{s.headFrom.a + (s.headTo.a - s.headFrom.a) * f,
                           s.headFrom.b + (s.headTo.b - s.headFrom.b) * f};
        return part_.distance(physical_ + tipOffset(h)) - config_.tipRadius;
    };
    constexpr int samples = 360;
    double previous = 0.0, previousGap = gapAt(0.0);
    for (int i = 1; i <= samples; ++i) {
        const double f = static_cast<double>(i) / samples;
        const double g = gapAt(f);
        // A sample counts only when it is inside the material and deeper than the one before, so
        // turning out of an existing contact triggers nothing.
        if (g < -1e-6 && g < previousGap) {
            double lo = previous, hi = f;
            // When the previous sample was clear of the part, 60 halvings narrow the crossing down
            // to the last clear fraction; when it was already inside, the contact is put at that
            // previous sample.
            if (previousGap > 0.0)
                for (int k = 0; k < 60; ++k) {
                    const double mid = (lo + hi) / 2.0;
                    (gapAt(mid) > 0.0 ? lo : hi) = mid;
                }
            s.contactAt = previousGap > 0.0 ? lo : previous;
            break;
        }
        previous = f;
        previousGap = g;
    }
    plan_.push_back(s);
    beginPlan(now());
    return MachineFault::none;
}

std::optional<MotionOutcome> SimulatedMachine::takeOutcome() {
    std::lock_guard lock(mutex_);
    // Each outcome is handed out once; a second call returns empty until another motion finishes.
    auto outcome = std::move(outcome_);
    outcome_.reset();
    return outcome;
}

void SimulatedMachine::abort() {
    std::lock_guard lock(mutex_);
    // Advancing first lets a motion that has already ended keep its real outcome; only one still
    // running is aborted where it stands.
    advance(now());
    if (!plan_.empty())
        finish(MachineFault::aborted, "the motion was aborted at " + formatPoint(physical_));
}

void SimulatedMachine::setUserEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    // Enabling is refused while a fault is latched.
    userEnabled_ = enabled && latchedFault_ == MachineFault::none;
}

bool SimulatedMachine::userEnabled() const {
    std::lock_guard lock(mutex_);
    return userEnabled_;
}

MachineFault SimulatedMachine::errorStatus() const {
    std::lock_guard lock(mutex_);
    return latchedFault_;
}

bool SimulatedMachine::clearErrors() {
    std::lock_guard lock(mutex_);
    // Fails while the button is still pressed; otherwise the latched fault is cleared.
    if (emergencyButton_)
        return false;
    latchedFault_ = MachineFault::none;
    return true;
}

void SimulatedMachine::pressEmergencyStop() {
    std::lock_guard lock(mutex_);
    emergencyButton_ = true;
}

void SimulatedMachine::releaseEmergencyStop() {
    std::lock_guard lock(mutex_);
    emergencyButton_ = false;
}

bool SimulatedMachine::jog(const Vec3& delta) {
    std::lock_guard lock(mutex_);
    // The jog is refused while the user is disabled, a motion runs or the delta is not finite; the
    // result is clamped to the travel with no contact check.
    if (!userEnabled_ || !plan_.empty() || !std::isfinite(delta.squaredNorm()))
        return false;
    physical_ = (physical_ + delta).cwiseMax(config_.travelMin).cwiseMin(config_.travelMax);
    return true;
}

std::vector<SimulatedMachine::TouchTruth> SimulatedMachine::touches() const {
    std::lock_guard lock(mutex_);
    return truths_;
}

Vec3 SimulatedMachine::physicalPosition() const {
    std::lock_guard lock(mutex_);
    return physical_;
}

int SimulatedMachine::motionsStarted() const {
    std::lock_guard lock(mutex_);
    return motionsStarted_;
}

} // namespace ippdme
