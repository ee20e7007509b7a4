#include "machine_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <utility>

namespace uccsim {
namespace {

Point add(const Point& p, const Point& q) {
    return {p[0] + q[0], p[1] + q[1], p[2] + q[2]};
}
Point sub(const Point& p, const Point& q) {
    return {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
}
Point scale(const Point& p, double f) {
    return {p[0] * f, p[1] * f, p[2] * f};
}
double dot(const Point& p, const Point& q) {
    return p[0] * q[0] + p[1] * q[1] + p[2] * q[2];
}
double norm(const Point& p) {
    return std::sqrt(dot(p, p));
}
Point along(const Point& from, const Point& unit, double distance) {
    return add(from, scale(unit, distance));
}
std::optional<Point> unitOf(const Point& p) {
    const double length = norm(p);
    if (!(length > 0.0) || !std::isfinite(length))
        return std::nullopt;
    return scale(p, 1.0 / length);
}

// A contact candidate of the tip centre along a ray: distance along it, surface point and normal.
struct Hit {
    double distance = std::numeric_limits<double>::infinity();
    Point surface{};
    Point normal{};
};

void keepNearer(std::optional<Hit>& best, const std::optional<Hit>& candidate) {
    if (candidate && (!best || candidate->distance < best->distance))
        best = candidate;
}

// The ray from + s * unit for s in [0, length]: entry of the centre into the ball of radius `reach`
// about `centre` (a sphere of radius reach - tip touched by the tip).
std::optional<Hit> hitBall(const Point& from, const Point& unit, double length, const Point& centre,
                           double reach, double surfaceRadius) {
    const Point w = sub(from, centre);
    const double b = dot(w, unit);
    const double c = dot(w, w) - reach * reach;
    const double disc = b * b - c;
    if (disc < 0.0 || c < 0.0)
        return std::nullopt; // missed, or starting inside
    const double s = -b - std::sqrt(disc);
    if (s < 0.0 || s > length)
        return std::nullopt;
    const Point at = along(from, unit, s);
    const Point n = scale(sub(at, centre), 1.0 / reach);
    if (dot(n, unit) >= 0.0)
        return std::nullopt; // grazing
    return Hit{s, along(centre, n, surfaceRadius), n};
}

// Entry of the centre into the slab `offset` in front of the plane (point, unit normal); `inside` says
// whether the touched surface point belongs to the finite face.
template <class Inside>
std::optional<Hit> hitFace(const Point& from, const Point& unit, double length, const Point& point,
                           const Point& normal, double offset, Inside inside) {
    const double approach = dot(unit, normal);
    if (!(approach < 0.0))
        return std::nullopt;
    const double height = dot(sub(from, point), normal);
    if (height < offset)
        return std::nullopt; // starting behind the face
    const double s = (height - offset) / -approach;
    if (s > length)
        return std::nullopt;
    const Point surface = sub(along(from, unit, s), scale(normal, offset));
    if (!inside(surface))
        return std::nullopt;
    return Hit{s, surface, normal};
}

// Entry of the centre into the cylinder of radius `reach` about the axis segment base + h * axis,
// h in [0, axisLength], with its surface `surfaceRadius` from the axis.
std::optional<Hit> hitTube(const Point& from, const Point& unit, double length, const Point& base,
                           const Point& axis, double axisLength, double reach, double surfaceRadius) {
    const Point w = sub(from, base);
    const Point up = sub(unit, scale(axis, dot(unit, axis)));
    const Point wp = sub(w, scale(axis, dot(w, axis)));
    const double qa = dot(up, up);
    if (qa < 1e-18)
        return std::nullopt; // travelling along the axis
    const double qb = dot(wp, up);
    const double qc = dot(wp, wp) - reach * reach;
    const double disc = qb * qb - qa * qc;
    if (disc < 0.0 || qc < 0.0)
        return std::nullopt;
    const double s = (-qb - std::sqrt(disc)) / qa;
    if (s < 0.0 || s > length)
        return std::nullopt;
    const Point at = along(from, unit, s);
    const double h = dot(sub(at, base), axis);
    if (h < 0.0 || h > axisLength)
        return std::nullopt;
    const Point onAxis = along(base, axis, h);
    const Point n = scale(sub(at, onAxis), 1.0 / reach);
    if (dot(n, unit) >= 0.0)
        return std::nullopt;
    return Hit{s, along(onAxis, n, surfaceRadius), n};
}

std::optional<Hit> hitPrimitive(const Primitive& p, const Point& from, const Point& unit, double length,
                                double tip) {
    switch (p.kind) {
    case Primitive::Kind::Sphere:
        return hitBall(from, unit, length, p.a, p.radius + tip, p.radius);
    case Primitive::Kind::Plane: {
        const auto normal = unitOf(p.b);
        if (!normal)
            return std::nullopt;
        return hitFace(from, unit, length, p.a, *normal, tip,
                       [&](const Point& q) { return p.radius <= 0.0 || norm(sub(q, p.a)) <= p.radius; });
    }
    case Primitive::Kind::Cylinder: {
        const auto axis = unitOf(p.b);
        if (!axis)
            return std::nullopt;
        std::optional<Hit> best = hitTube(from, unit, length, p.a, *axis, p.length, p.radius + tip, p.radius);
        const Point top = along(p.a, *axis, p.length);
        const auto onCap = [&](const Point& centre) {
            return [&p, centre](const Point& q) { return norm(sub(q, centre)) <= p.radius; };
        };
        keepNearer(best, hitFace(from, unit, length, p.a, scale(*axis, -1.0), tip, onCap(p.a)));
        keepNearer(best, hitFace(from, unit, length, top, *axis, tip, onCap(top)));
        return best;
    }
    case Primitive::Kind::Box: {
        // The tip centre meets the box where it enters the box grown by the tip radius: six face
        // rectangles moved out by the radius, twelve edge cylinders and eight corner balls.
        const Point lo{std::min(p.a[0], p.b[0]), std::min(p.a[1], p.b[1]), std::min(p.a[2], p.b[2])};
        const Point hi{std::max(p.a[0], p.b[0]), std::max(p.a[1], p.b[1]), std::max(p.a[2], p.b[2])};
        std::optional<Hit> best;
        for (int k = 0; k < 3; ++k) {
            const auto within = [&, k](const Point& q) {
                for (int j = 0; j < 3; ++j)
                    if (j != k && (q[j] < lo[j] || q[j] > hi[j]))
                        return false;
                return true;
            };
            Point normal{};
            normal[k] = -1.0;
            keepNearer(best, hitFace(from, unit, length, lo, normal, tip, within));
            normal[k] = 1.0;
            keepNearer(best, hitFace(from, unit, length, hi, normal, tip, within));
        }
        for (int k = 0; k < 3; ++k) {
            Point axis{};
            axis[k] = 1.0;
            const int j1 = (k + 1) % 3;
            const int j2 = (k + 2) % 3;
            for (int c = 0; c < 4; ++c) {
                Point base = lo;
                base[j1] = (c & 1) != 0 ? hi[j1] : lo[j1];
                base[j2] = (c & 2) != 0 ? hi[j2] : lo[j2];
                keepNearer(best, hitTube(from, unit, length, base, axis, hi[k] - lo[k], tip, 0.0));
            }
        }
        for (int c = 0; c < 8; ++c) {
            const Point corner{(c & 1) != 0 ? hi[0] : lo[0], (c & 2) != 0 ? hi[1] : lo[1],
                               (c & 4) != 0 ? hi[2] : lo[2]};
            keepNearer(best, hitBall(from, unit, length, corner, tip, 0.0));
        }
        return best;
    }
    }
    return std::nullopt;
}

// Event times within this of the clock count as reached, so that rounding in a segment's time (which
// differs between floating-point units) cannot leave a move a nanosecond short of its end.
constexpr double timeSlackMs = 1e-6;

} // namespace

// ---- configuration --------------------------------------------------------------------------------

bool parseMachineConfig(const std::string& text, MachineConfig& config, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (const auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key))
            continue;
        std::vector<double> v;
        std::string word;
        bool numeric = true;
        while (words >> word) {
            char* end = nullptr;
            const double value = std::strtod(word.c_str(), &end);
            if (end == word.c_str() || *end != 0 || !std::isfinite(value)) {
                numeric = false;
                break;
            }
            v.push_back(value);
        }
        const auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        const auto want = [&](std::size_t low, std::size_t high) {
            return numeric && v.size() >= low && v.size() <= high;
        };
        if (key == "clock") {
            std::istringstream again(line);
            std::string k, mode;
            again >> k >> mode;
            if (mode == "manual")
                config.realClock = false;
            else if (mode == "real")
                config.realClock = true;
            else
                return fail("clock is manual or real");
            continue;
        }
        if (key == "start") {
            if (!want(3, 3))
                return fail("start x y z");
            config.start = {v[0], v[1], v[2]};
        } else if (key == "speed") {
            if (!want(1, 1) || v[0] <= 0.0)
                return fail("speed max (mm/s, positive)");
            config.maxSpeed = v[0];
        } else if (key == "accel") {
            if (!want(1, 1) || v[0] < 0.0)
                return fail("accel max (mm/s^2, 0 for none)");
            config.maxAccel = v[0];
        } else if (key == "tip") {
            if (!want(1, 1) || v[0] < 0.0)
                return fail("tip radius");
            config.tipRadius = v[0];
        } else if (key == "backoff") {
            if (!want(2, 2) || v[0] < 0.0 || v[1] <= 0.0)
                return fail("backoff distance speed");
            config.backOffDistance = v[0];
            config.backOffSpeed = v[1];
        } else if (key == "sphere") {
            if (!want(4, 4) || v[3] <= 0.0)
                return fail("sphere x y z radius");
            config.part.push_back({Primitive::Kind::Sphere, {v[0], v[1], v[2]}, {}, v[3], 0.0});
        } else if (key == "plane") {
            if (!want(6, 7) || !unitOf({v[3], v[4], v[5]}))
                return fail("plane px py pz nx ny nz [radius]");
            config.part.push_back({Primitive::Kind::Plane,
                                   {v[0], v[1], v[2]},
                                   {v[3], v[4], v[5]},
                                   v.size() == 7 ? v[6] : 0.0,
                                   0.0});
        } else if (key == "box") {
            if (!want(6, 6))
                return fail("box minx miny minz maxx maxy maxz");
            config.part.push_back({Primitive::Kind::Box, {v[0], v[1], v[2]}, {v[3], v[4], v[5]}, 0.0, 0.0});
        } else if (key == "cylinder") {
            if (!want(8, 8) || !unitOf({v[3], v[4], v[5]}) || v[6] <= 0.0 || v[7] <= 0.0)
                return fail("cylinder bx by bz ax ay az radius length");
            config.part.push_back(
                {Primitive::Kind::Cylinder, {v[0], v[1], v[2]}, {v[3], v[4], v[5]}, v[6], v[7]});
        } else {
            return fail("unknown key \"" + key + "\"");
        }
    }
    return true;
}

// ---- speed profile --------------------------------------------------------------------------------

double MachineModel::Profile::distanceAt(double t) const {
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

MachineModel::Profile MachineModel::makeProfile(double length, double speed) const {
    Profile p;
    p.length = std::max(length, 0.0);
    if (!(speed > 0.0) || speed > config_.maxSpeed)
        speed = config_.maxSpeed;
    p.speed = speed;
    p.accel = config_.maxAccel;
    if (p.length == 0.0)
        return p;
    if (p.accel <= 0.0) {
        p.accel = 0.0;
        p.cruiseTime = p.length / speed;
    } else if (speed * speed / p.accel >= p.length) {
        // Never reaches the speed: accelerate to the middle, decelerate from there.
        p.speed = std::sqrt(p.accel * p.length);
        p.rampTime = p.speed / p.accel;
    } else {
        p.rampTime = speed / p.accel;
        p.cruiseTime = (p.length - speed * speed / p.accel) / speed;
    }
    p.totalTime = 2.0 * p.rampTime + p.cruiseTime;
    return p;
}

// ---- model ------------------------------------------------------------------------------------------

MachineModel::MachineModel(MachineConfig config) : config_(std::move(config)), position_(config_.start) {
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

void MachineModel::sync() {
    if (tickSource_) {
        const double reading = tickSource_();
        if (reading > nowMs_)
            nowMs_ = reading;
    }
    settle();
}

std::optional<Touch> MachineModel::firstContact(const Point& from, const Point& unit, double length,
                                                double& distance) const {
    std::optional<Hit> best;
    std::size_t which = 0;
    for (std::size_t i = 0; i < config_.part.size(); ++i) {
        const auto hit = hitPrimitive(config_.part[i], from, unit, length, config_.tipRadius);
        if (hit && (!best || hit->distance < best->distance)) {
            best = hit;
            which = i;
        }
    }
    if (!best)
        return std::nullopt;
    distance = best->distance;
    Touch touch;
    touch.centre = along(from, unit, best->distance);
    touch.surface = best->surface;
    touch.normal = best->normal;
    touch.direction = unit;
    touch.primitive = which;
    return touch;
}

void MachineModel::startMove(const std::vector<Point>& points, double speed, double touchSpeed) {
    std::lock_guard lock(mutex_);
    sync();
    const Point here = positionNow();
    segments_.clear();
    latched_.reset();
    latchReported_ = true;
    Point from = here;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point& to = points[i];
        const auto unit = unitOf(sub(to, from));
        if (!unit)
            continue; // a point where the path already is
        Segment seg;
        seg.from = from;
        seg.to = to;
        seg.unit = *unit;
        seg.touchPart = touchSpeed > 0.0 && i + 1 == points.size();
        seg.profile = makeProfile(norm(sub(to, from)), seg.touchPart ? touchSpeed : speed);
        seg.contact = firstContact(from, *unit, seg.profile.length, seg.contactDistance);
        if (seg.contact)
            seg.contact->expected = seg.touchPart;
        const bool stops = seg.contact.has_value();
        segments_.push_back(seg);
        if (stops)
            break; // the path beyond the first contact is never travelled
        from = to;
    }
    position_ = here;
    segment_ = 0;
    segmentStartMs_ = nowMs_;
    endFlags_ = 0;
    phase_ = Phase::Moving;
    settle();
}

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
    segments_.clear();
    endFlags_ = motionEnded; // ended, not normally
}

void MachineModel::startBackOff(const Point& from, const Point& travel, double atMs) {
    backOffFrom_ = from;
    backOffUnit_ = scale(travel, -1.0);
    backOffProfile_ = makeProfile(config_.backOffDistance, config_.backOffSpeed);
    backOffStartMs_ = atMs;
    phase_ = Phase::BackingOff;
}

// Moves the model's state on to its time: segments finished, a touch reached, a back-off finished.
void MachineModel::settle() {
    for (;;) {
        if (phase_ == Phase::Moving) {
            if (segment_ >= segments_.size()) {
                phase_ = Phase::Still;
                endFlags_ = motionEnded | moveEnd;
                continue;
            }
            const Segment& seg = segments_[segment_];
            if (seg.contact) {
                const double touchMs = segmentStartMs_ + 1000.0 * seg.profile.timeAt(seg.contactDistance);
                if (touchMs <= nowMs_ + timeSlackMs) {
                    Touch touch = *seg.contact;
                    touch.timeMs = touchMs;
                    touches_.push_back(touch);
                    latched_ = touch.centre;
                    latchReported_ = false;
                    position_ = touch.centre;
                    startBackOff(touch.centre, seg.unit, touchMs);
                    continue;
                }
                break;
            }
            const double endMs = segmentStartMs_ + 1000.0 * seg.profile.totalTime;
            if (endMs > nowMs_ + timeSlackMs)
                break;
            position_ = seg.to;
            segmentStartMs_ = endMs;
            ++segment_;
            continue;
        }
        if (phase_ == Phase::BackingOff) {
            const double endMs = backOffStartMs_ + 1000.0 * backOffProfile_.totalTime;
            if (endMs > nowMs_ + timeSlackMs)
                break;
            position_ = along(backOffFrom_, backOffUnit_, backOffProfile_.length);
            phase_ = Phase::Still;
            const bool expected = touches_.empty() || touches_.back().expected;
            endFlags_ = expected ? static_cast<std::uint8_t>(motionEnded | moveEnd)
                                 : static_cast<std::uint8_t>(motionEnded | endFlag02);
            segments_.clear();
            continue;
        }
        break;
    }
}

Point MachineModel::positionNow() const {
    if (phase_ == Phase::Moving && segment_ < segments_.size()) {
        const Segment& seg = segments_[segment_];
        return along(seg.from, seg.unit, seg.profile.distanceAt((nowMs_ - segmentStartMs_) / 1000.0));
    }
    if (phase_ == Phase::BackingOff)
        return along(backOffFrom_, backOffUnit_,
                     backOffProfile_.distanceAt((nowMs_ - backOffStartMs_) / 1000.0));
    return position_;
}

std::array<std::uint8_t, 8> MachineModel::statusNow() const {
    std::array<std::uint8_t, 8> bytes{};
    // Servo engaged (0x10 clear). The stylus is freeing itself from the surface while it backs off.
    bytes[0] = phase_ == Phase::BackingOff ? 0 : probeNotDeflected;
    if (latched_ && !latchReported_)
        bytes[0] |= probedPoint;
    bytes[1] = phase_ == Phase::Still ? endFlags_ : 0;
    bytes[2] = phase_ == Phase::Moving       ? modeBlendedMove
               : phase_ == Phase::BackingOff ? modeBackOff
                                             : modeHold;
    bytes[3] = datumEstablished;
    return bytes;
}

StatusReport MachineModel::updateStatus() {
    std::lock_guard lock(mutex_);
    sync();
    StatusReport report;
    report.status = statusNow();
    if (latched_ && !latchReported_) {
        report.position = *latched_;
        latchReported_ = true;
    } else {
        report.position = positionNow();
    }
    lastReport_ = report;
    return report;
}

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
    return positionNow();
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
    return touches_;
}

std::optional<Point> MachineModel::latchedPoint() {
    std::lock_guard lock(mutex_);
    sync();
    return latched_;
}

} // namespace uccsim
