// The machine model's clock, motion timeline, touches and status reports. Datum search, head,
// calibration, error map, MCU and realism are in sim/model/.

#include "machine_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

namespace uccsim {
namespace {

// Event times within this of the clock count as reached, so that rounding in a segment's time (which
// differs between floating-point units) cannot leave a move a nanosecond short of its end.
constexpr double timeSlackMs = 1e-6;

// Rejects NaN and infinities, so a bad target is refused before any model state changes.
bool finitePoint(const Point& p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

} // namespace

// Any code not listed, including success, gives an empty string.
const char* modelErrorText(std::int32_t code) {
    switch (code) {
    case modelError::outsideTravel:
        return "Target position outside the machine travel";
    case modelError::arcUndefined:
        return "Circular move undefined: zero axis or start point on the axis";
    case modelError::headAngle:
        return "PH10: head angle out of range or not on the index grid";
    case modelError::noHead:
        return "PH10: no probe head fitted";
    case modelError::calibrationProbe:
        return "Probe calibration failed: the probe cannot scan";
    case modelError::badMcuMode:
        return "MCU mode not recognised";
    case modelError::badValue:
        return "Argument not a finite number";
    default:
        return "";
    }
}

// ---- speed profile --------------------------------------------------------------------------------

double MachineModel::Profile::distanceAt(double t) const {
    // Times are in seconds from the profile's start. Example: accel 100, speed 100, rampTime 1,
    // cruiseTime 2, length 300: t 0.5 gives 12.5, t 2 gives 50 + 100 = 150, and t 3.5 leaves 0.5
    // s, giving 300 - 12.5 = 287.5.
    if (t <= 0.0)
        return 0.0;
    if (t >= totalTime)
        return length;
    if (t < rampTime)
        return 0.5 * accel * t * t;
    const double ramp = 0.5 * accel * rampTime * rampTime;
    if (t < rampTime + cruiseTime)
        return ramp + speed * (t - rampTime);
    const double left = totalTime - t;
    return length - 0.5 * accel * left * left;
}

// Inverse of distanceAt. With the profile above, s 150 gives 1 + (150 - 50) / 100 = 2 s. The
// rampTime test keeps a ramp-less profile from dividing by a zero accel.
double MachineModel::Profile::timeAt(double s) const {
    if (s <= 0.0)
        return 0.0;
    if (s >= length)
        return totalTime;
    const double ramp = 0.5 * accel * rampTime * rampTime;
    if (rampTime > 0.0 && s < ramp)
        return std::sqrt(2.0 * s / accel);
    if (s <= ramp + speed * cruiseTime)
        return rampTime + (s - ramp) / speed;
    return totalTime - std::sqrt(2.0 * (length - s) / accel);
}

// A speed that is not positive, or is NaN (the negated test catches it), or exceeds maxSpeed
// becomes maxSpeed. A zero length returns with all times zero.
MachineModel::Profile MachineModel::makeProfile(double length, double speed) const {
    Profile p;
    p.length = std::max(length, 0.0);
    if (!(speed > 0.0) || speed > config_.maxSpeed)
        speed = config_.maxSpeed;
    p.speed = speed;
    p.accel = config_.maxAccel;
    if (p.length == 0.0)
        return p;
    // No acceleration limit: the whole length is covered at constant speed, with no ramps.
    if (p.accel <= 0.0) {
        p.accel = 0.0;
        p.cruiseTime = p.length / speed;
    } else if (speed * speed / p.accel >= p.length) {
        // Never reaches the speed: accelerate to the middle, decelerate from there.
        p.speed = std::sqrt(p.accel * p.length);
        p.rampTime = p.speed / p.accel;
    } else {
        // Example: speed 100, accel 100, length 300: ramps of 1 s, cruise (300 - 100) / 100 = 2 s,
        // total 4 s.
        p.rampTime = speed / p.accel;
        p.cruiseTime = (p.length - speed * speed / p.accel) / speed;
    }
    p.totalTime = 2.0 * p.rampTime + p.cruiseTime;
    return p;
}

// A profile with no ramps; a non-positive speed becomes maxSpeed, but unlike makeProfile a larger
// speed is not clamped.
MachineModel::Profile MachineModel::constantProfile(double length, double speed) const {
    Profile p;
    p.length = std::max(length, 0.0);
    p.speed = speed > 0.0 ? speed : config_.maxSpeed;
    p.cruiseTime = p.length / p.speed;
    p.totalTime = p.cruiseTime;
    return p;
}

// ---- model ------------------------------------------------------------------------------------------

MachineModel::MachineModel(MachineConfig config) : config_(std::move(config)) {
    // The start point is mapped through errorMatrix_ just below, so the matrices must be built
    // first.
    buildErrorMatrices();
    switchOnScale_ = config_.start;
    position_ = times(errorMatrix_, config_.start);
    datumed_ = config_.datumAtSwitchOn;
    // Datumed at switch-on marks all three axes datumed and homing found; otherwise homing is
    // shown as running.
    axisDatums_ = datumed_ ? static_cast<std::uint8_t>(axisDatumX | axisDatumY | axisDatumZ) : 0;
    homingStatus_ = datumed_ ? homingFound : homingRunning;
    errorMapOn_ = config_.errorMapOn;
    headFrom_ = headTo_ = {config_.head.startA, config_.head.startB};
    mcuMode_ = 1;
    jogSteps_ = config_.jog;
    // Jog steps and button presses are sorted by time; stable sorting keeps the configured order
    // of entries with equal times.
    std::stable_sort(jogSteps_.begin(), jogSteps_.end(),
                     [](const JogStep& x, const JogStep& y) { return x.timeMs < y.timeMs; });
    presses_ = config_.presses;
    std::stable_sort(presses_.begin(), presses_.end(),
                     [](const ButtonPress& x, const ButtonPress& y) { return x.timeMs < y.timeMs; });
    randomState_ = config_.realism.seed;
    // With a real clock, the tick source gives milliseconds since construction; without it the
    // clock moves only through advance or a later setTickSource.
    if (config_.realClock) {
        const auto origin = std::chrono::steady_clock::now();
        tickSource_ = [origin] {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - origin)
                .count();
        };
    }
}

void MachineModel::advance(double ms) {
    std::lock_guard lock(mutex_);
    // Only positive finite steps move the clock, so it never goes back.
    if (ms > 0.0 && std::isfinite(ms))
        nowMs_ += ms;
    sync();
}

double MachineModel::now() {
    std::lock_guard lock(mutex_);
    sync();
    return nowMs_;
}

void MachineModel::setTickSource(std::function<double()> source) {
    std::lock_guard lock(mutex_);
    tickSource_ = std::move(source);
    sync();
}

// Every public reader calls this under the lock. A reading behind the clock, or NaN, is ignored,
// so time only moves forward; settle then brings the state up to the clock.
void MachineModel::sync() {
    if (tickSource_) {
        const double reading = tickSource_();
        if (reading > nowMs_ && std::isfinite(reading))
            nowMs_ = reading;
    }
    settle();
}

void MachineModel::planSegment(Segment& seg) const {
    // Contact is searched with the stylus as it will stand once the head has stopped turning. The
    // latch point is the contact plus pre-travel along the path, capped at the path's end.
    const Point stylus = stylusVectorAt(headEndMs_);
    seg.contact = probeBlind_ ? std::nullopt : findContact(seg.path, stylus, config_.tipRadius, config_.part);
    if (seg.contact) {
        const double extra = preTravel(seg.path.tangentAt(seg.contact->distance));
        seg.latchDistance = std::min(seg.path.length, seg.contact->distance + extra);
    }
}

// Segments are expected to be planned already; only those up to the first contact are kept.
void MachineModel::beginMotion(std::vector<Segment> segments, bool forgetLatch) {
    // The path beyond the first contact is never travelled.
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].contact) {
            segments.resize(i + 1);
            break;
        }
    }
    segments_ = std::move(segments);
    // Forgetting the latch marks it reported, so status stops flagging a probed point that the new
    // move replaces.
    if (forgetLatch) {
        latched_.reset();
        latchReported_ = true;
    }
    segment_ = 0;
    segmentStartMs_ = nowMs_;
    endFlags_ = 0;
    phase_ = Phase::Moving;
}

// Points are in controller coordinates. Every point is checked before anything changes, so an
// error leaves any motion in progress untouched. When touchSpeed is positive, only the last leg
// moves at it and counts as an expected touch.
std::int32_t MachineModel::startMove(const std::vector<Point>& points, double speed, double touchSpeed) {
    std::lock_guard lock(mutex_);
    sync();
    for (const Point& p : points)
        if (!finitePoint(p))
            return modelError::badValue;
    const Point here = positionNow();
    std::vector<Segment> segments;
    Point from = here;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point to = toMachine(points[i]);
        if (!insideTravel(to))
            return modelError::outsideTravel;
        // A leg with no direction is skipped and `from` stays put, so repeated points produce no
        // segment.
        if (!unitOf(sub(to, from)))
            continue; // a point where the path already is
        Segment seg;
        seg.path = PathGeometry::line(from, to);
        seg.touchPart = touchSpeed > 0.0 && i + 1 == points.size();
        seg.profile = makeProfile(seg.path.length, seg.touchPart ? touchSpeed : speed);
        segments.push_back(seg);
        from = to;
    }
    // A new move ends a running datum search as stopped.
    if (datumSearching_)
        endDatumSearch(homingStopped);
    // Planning stops at the first contact; beginMotion then drops the legs after it.
    for (Segment& seg : segments) {
        planSegment(seg);
        if (seg.contact)
            break;
    }
    // Freezes the current interpolated position before the segment list is replaced, which matters
    // when a move was under way.
    position_ = here;
    beginMotion(std::move(segments), true);
    settle();
    return 0;
}

std::int32_t MachineModel::startArc(const Point& centre, const Point& axis, double angleDeg, double speed) {
    std::lock_guard lock(mutex_);
    sync();
    if (!finitePoint(centre) || !finitePoint(axis) || !std::isfinite(angleDeg) || !std::isfinite(speed))
        return modelError::badValue;
    const Point here = positionNow();
    Matrix linear{};
    Point shift{};
    affineToMachine(linear, shift);
    // The arc starts at the current position in controller coordinates; linear and shift give the
    // path the controller-to-machine mapping.
    const auto path = PathGeometry::arc(toController(here), centre, axis, angleDeg, linear, shift);
    if (!path)
        return modelError::arcUndefined;
    // The travel: the arc at every degree and at its end.
    const int samples = static_cast<int>(std::min(std::ceil(std::fabs(angleDeg)), 36000.0)) + 1;
    for (int i = 0; i <= samples; ++i)
        if (!insideTravel(path->pointAt(path->length * i / samples)))
            return modelError::outsideTravel;
    if (datumSearching_)
        endDatumSearch(homingStopped);
    Segment seg;
    seg.path = *path;
    seg.mode = modeCircularMove;
    seg.profile = makeProfile(path->length, speed);
    planSegment(seg);
    std::vector<Segment> segments;
    // A zero-length arc adds no segment; the settle below then finds the list empty and ends the
    // motion at once with motionEnded | moveEnd.
    if (path->length > 0.0)
        segments.push_back(seg);
    position_ = here;
    beginMotion(std::move(segments), true);
    settle();
    return 0;
}

// An invalid value keeps the previous setting; a distance of zero is allowed, a speed must be
// positive.
void MachineModel::setBackOff(double speed, double distance) {
    std::lock_guard lock(mutex_);
    if (speed > 0.0 && std::isfinite(speed))
        config_.backOffSpeed = speed;
    if (distance >= 0.0 && std::isfinite(distance))
        config_.backOffDistance = distance;
}

void MachineModel::abort() {
    std::lock_guard lock(mutex_);
    sync();
    if (phase_ == Phase::Still)
        return;
    position_ = positionNow();
    phase_ = Phase::Still;
    stillSinceMs_ = nowMs_;
    segments_.clear();
    // motionEnded without moveEnd tells an abort apart from a move that reached its end.
    endFlags_ = motionEnded; // ended, not normally
    if (datumSearching_)
        endDatumSearch(homingStopped);
    // An abort also ends the joystick input in force.
    jogHeldSinceMs_ = nowMs_;
}

void MachineModel::startBackOff(const Point& from, const Point& travel, double atMs) {
    backOffFrom_ = from;
    backOffUnit_ = scale(travel, -1.0);
    // Reverses the travel direction over the configured distance, starting at the touch time
    // rather than now, so settle can finish a back-off that is already over in the same pass.
    backOffProfile_ = makeProfile(config_.backOffDistance, config_.backOffSpeed);
    backOffStartMs_ = atMs;
    phase_ = Phase::BackingOff;
}

// The reported point is the head at the latch distance, after pre-travel, mapped to controller
// coordinates, plus noise and rounded to the resolution. It is held until updateStatus reports it
// once.
void MachineModel::latch(const Segment& seg, double atMs) {
    const PathContact& contact = *seg.contact;
    Touch touch;
    touch.centre = contact.tipCentre;
    touch.surface = contact.surface;
    touch.normal = contact.normal;
    touch.direction = seg.path.tangentAt(contact.distance);
    touch.head = seg.path.pointAt(seg.latchDistance);
    touch.timeMs = atMs;
    touch.primitive = contact.primitive;
    touch.expected = seg.touchPart;
    touch.reported = quantised(add(toController(touch.head), noise()));
    recordTouch(touch);
    latched_ = touch.reported;
    latchReported_ = false;
    position_ = touch.head;
    // A touch during a datum segment ends the search as touched.
    if (seg.purpose == Purpose::Datum)
        endDatumSearch(homingTouched);
    if (seg.purpose == Purpose::Jog)
        jogHeldSinceMs_ = atMs;
    startBackOff(touch.head, touch.direction, atMs);
}

// Moves the model's state on to its time: segments finished, a touch reached, a back-off finished, the
// joystick input followed.
void MachineModel::settle() {
    // Each pass handles one event at that event's own time, not at nowMs_, so chained events keep
    // exact times. The guard bounds the loop when events keep arriving without time passing.
    for (int guard = 0; guard < 100000; ++guard) {
        if (phase_ == Phase::Moving) {
            if (segment_ >= segments_.size()) {
                phase_ = Phase::Still;
                // Still since the end of the last segment, because segmentStartMs_ has been moved
                // to each segment's end.
                stillSinceMs_ = segmentStartMs_;
                // The flag is captured so the datum search ends as found only after the motion has
                // been marked still.
                const bool datum = datumSearching_;
                segments_.clear();
                endFlags_ = motionEnded | moveEnd;
                if (datum)
                    endDatumSearch(homingFound);
                continue;
            }
            const Segment& seg = segments_[segment_];
            // The event is the latch time for a segment with a contact, else the segment's end;
            // profile seconds become milliseconds.
            double eventMs = seg.contact ? segmentStartMs_ + 1000.0 * seg.profile.timeAt(seg.latchDistance)
                                         : segmentStartMs_ + 1000.0 * seg.profile.totalTime;
            if (seg.purpose == Purpose::Jog) {
                double setAt = 0.0;
                double change = 0.0;
                jogVelocityAt(segmentStartMs_, setAt, change);
                if (change < eventMs && change <= nowMs_ + timeSlackMs) {
                    // The input changed: stop here and follow the new input from this time.
                    position_ = seg.path.pointAt(seg.profile.distanceAt((change - segmentStartMs_) / 1000.0));
                    phase_ = Phase::Still;
                    stillSinceMs_ = change;
                    segments_.clear();
                    endFlags_ = motionEnded | moveEnd;
                    continue;
                }
            }
            // The next event lies in the future: the state is current.
            if (eventMs > nowMs_ + timeSlackMs)
                break;
            if (seg.contact) {
                latch(seg, eventMs);
                continue;
            }
            position_ = seg.path.end();
            // Finishing a segment marks the axes it datums.
            axisDatums_ |= seg.datumAxes;
            segmentStartMs_ = eventMs;
            ++segment_;
            continue;
        }
        if (phase_ == Phase::BackingOff) {
            const double endMs = backOffStartMs_ + 1000.0 * backOffProfile_.totalTime;
            if (endMs > nowMs_ + timeSlackMs)
                break;
            position_ = along(backOffFrom_, backOffUnit_, backOffProfile_.length);
            phase_ = Phase::Still;
            stillSinceMs_ = endMs;
            // A touch on a segment that was not a touch move ends with endFlag02 instead of
            // moveEnd. With no touch held, the end counts as expected.
            const bool expected = touches_.empty() || touches_.back().expected;
            endFlags_ = expected ? static_cast<std::uint8_t>(motionEnded | moveEnd)
                                 : static_cast<std::uint8_t>(motionEnded | endFlag02);
            segments_.clear();
            continue;
        }
        // Still: the joystick may move the axes.
        if (!settleJog())
            break;
    }
}

// Interpolates along the current segment or back-off at nowMs_; when still, the stored position.
Point MachineModel::positionNow() const {
    if (phase_ == Phase::Moving && segment_ < segments_.size()) {
        const Segment& seg = segments_[segment_];
        return seg.path.pointAt(seg.profile.distanceAt((nowMs_ - segmentStartMs_) / 1000.0));
    }
    if (phase_ == Phase::BackingOff)
        return along(backOffFrom_, backOffUnit_,
                     backOffProfile_.distanceAt((nowMs_ - backOffStartMs_) / 1000.0));
    return position_;
}

// Rounds each axis to its resolution grid; a zero resolution leaves the axis as is. Example:
// 0.0005 and 10.00037 give round(20000.74) = 20001, so 10.0005.
Point MachineModel::quantised(const Point& p) const {
    Point q = p;
    for (std::size_t i = 0; i < 3; ++i)
        if (config_.resolution[i] > 0.0)
            q[i] = std::round(p[i] / config_.resolution[i]) * config_.resolution[i];
    return q;
}

Point MachineModel::reportedNow() const {
    return quantised(toController(positionNow()));
}

std::array<std::uint8_t, 8> MachineModel::statusNow() const {
    std::array<std::uint8_t, 8> bytes{};
    // Servo engaged (0x10 clear). The stylus is freeing itself from the surface while it backs off.
    bytes[0] = phase_ == Phase::BackingOff ? 0 : probeNotDeflected;
    if (latched_ && !latchReported_)
        bytes[0] |= probedPoint;
    // End flags are reported only while still.
    bytes[1] = phase_ == Phase::Still ? endFlags_ : 0;
    bytes[2] = phase_ == Phase::Moving && segment_ < segments_.size() ? segments_[segment_].mode
               : phase_ == Phase::BackingOff                          ? modeBackOff
                                                                      : modeHold;
    bytes[3] = datumed_ ? datumEstablished : 0;
    bytes[4] = axisDatums_;
    // Learn points are presses at position 0 already reached by the clock; the flag is set while
    // more have happened than updateStatus has counted.
    std::size_t learns = 0;
    for (const ButtonPress& press : presses_)
        if (press.position == 0 && press.timeMs <= nowMs_)
            ++learns;
    if (learns > learnReported_)
        bytes[6] |= learnPoint;
    if (nowMs_ < headEndMs_)
        bytes[7] |= headTurning;
    return bytes;
}

StatusReport MachineModel::updateStatus() {
    std::lock_guard lock(mutex_);
    sync();
    StatusReport report;
    report.status = statusNow();
    // The latched point is reported exactly once; later reports show the live position.
    if (latched_ && !latchReported_) {
        report.position = *latched_;
        latchReported_ = true;
    } else {
        report.position = reportedNow();
    }
    // Catching up the count clears the learn flag in the next report.
    if ((report.status[6] & learnPoint) != 0) {
        learnReported_ = 0;
        for (const ButtonPress& press : presses_)
            if (press.position == 0 && press.timeMs <= nowMs_)
                ++learnReported_;
    }
    lastReport_ = report;
    return report;
}

// Returns the cached report without syncing; the lock is released before updateStatus, which takes
// it itself.
StatusReport MachineModel::lastReport() {
    {
        std::lock_guard lock(mutex_);
        if (lastReport_)
            return *lastReport_;
    }
    return updateStatus();
}

Point MachineModel::position() {
    std::lock_guard lock(mutex_);
    sync();
    return reportedNow();
}

Point MachineModel::headPosition() {
    std::lock_guard lock(mutex_);
    sync();
    return positionNow();
}

Point MachineModel::tipCentre() {
    std::lock_guard lock(mutex_);
    sync();
    // The stylus vector is taken at the present time, so a turning head is followed.
    return add(positionNow(), stylusVectorAt(nowMs_));
}

std::array<std::uint8_t, 8> MachineModel::status() {
    std::lock_guard lock(mutex_);
    sync();
    return statusNow();
}

bool MachineModel::moving() {
    std::lock_guard lock(mutex_);
    sync();
    return phase_ != Phase::Still;
}

std::vector<Touch> MachineModel::touches() {
    std::lock_guard lock(mutex_);
    sync();
    return {touches_.begin(), touches_.end()};
}

// Keeps the newest touchLimit_ touches; every dropped touch is counted so touch numbers stay
// absolute. A limit of zero keeps none.
void MachineModel::recordTouch(const Touch& touch) {
    if (touchLimit_ == 0) {
        ++droppedTouches_;
        return;
    }
    if (touches_.size() >= touchLimit_) {
        touches_.pop_front();
        ++droppedTouches_;
    }
    touches_.push_back(touch);
}

void MachineModel::setTouchLimit(std::size_t limit) {
    std::lock_guard lock(mutex_);
    touchLimit_ = limit;
    // Lowering the limit drops the oldest touches at once.
    while (touches_.size() > touchLimit_) {
        touches_.pop_front();
        ++droppedTouches_;
    }
}

std::size_t MachineModel::touchCount() {
    std::lock_guard lock(mutex_);
    sync();
    // The number of touches ever recorded, held or dropped.
    return droppedTouches_ + touches_.size();
}

std::size_t MachineModel::firstHeldTouch() {
    std::lock_guard lock(mutex_);
    return droppedTouches_;
}

std::optional<Touch> MachineModel::touch(std::size_t number) {
    std::lock_guard lock(mutex_);
    sync();
    // Numbers are absolute: with 3 dropped and 2 held, only 3 and 4 are found.
    if (number < droppedTouches_ || number - droppedTouches_ >= touches_.size())
        return std::nullopt;
    return touches_[number - droppedTouches_];
}

void MachineModel::setProbeBlind(bool blind) {
    std::lock_guard lock(mutex_);
    // Takes effect for moves planned after this call; segments already planned keep their
    // contacts.
    probeBlind_ = blind;
}

std::optional<Point> MachineModel::latchedPoint() {
    std::lock_guard lock(mutex_);
    sync();
    return latched_;
}

} // namespace uccsim
