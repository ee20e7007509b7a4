/*
 * Machine calls run against the part's signed distance. moveTo and touch first check the travel or
 * the start point. Then firstContact traces the ball and shaftHitsAlong samples the rod, either
 * through sweep or directly. selectProbe sets tipOffset_ and tipRadius_, which every later check
 * reads. position_ changes only when a move finishes, or when a touch ends, touching or not.
 * Injected touch failures are matched against a counter that only touches past the start check
 * advance.
 */
#include "simulated_machine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace dmis {

namespace {

std::string xyz(const Vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.4f %.4f %.4f", v.x(), v.y(), v.z());
    return buf;
}

} // namespace

double Primitive::distance(const Vec3& p) const {
    switch (kind) {
    case Kind::Box: {
        // Example: box (0,0,0)-(2,2,2), p (3,1,1): c and h are (1,1,1), q (1,-1,-1), so the
        // outside term is 1 and the inside term min(1,0) is 0, giving 1.
        const Vec3 c = (a + b) / 2.0, h = (b - a) / 2.0;
        const Vec3 q = (p - c).cwiseAbs() - h;
        return q.cwiseMax(0.0).norm() + std::min(q.maxCoeff(), 0.0);
    }
    case Kind::Cylinder: {
        // dx is the radial excess over the radius and dy the axial excess over the half length
        // from the midpoint; they are combined like the box in two dimensions. Example: the boss
        // (radius 15, length 26), 5 above its top on the axis: dx -15, dy 5, giving 0 + 5.
        const Vec3 axis = b - a;
        const double length = axis.norm();
        const Vec3 u = axis / length;
        const Vec3 d = p - (a + b) / 2.0;
        const double h = d.dot(u);
        const double rho = (d - h * u).norm();
        const double dx = rho - radius, dy = std::fabs(h) - length / 2.0;
        return std::min(std::max(dx, dy), 0.0) + std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
    }
    case Kind::Sphere:
        return (p - a).norm() - radius;
    }
    // Reached only for a kind value outside the enum; the large value keeps it out of the union's
    // minimum.
    return 1e9;
}

// The union is the minimum over solids, and each hole is cut out by the maximum with its negated
// distance; with no solids the result stays 1e9.
double SimulatedPart::distance(const Vec3& p) const {
    double d = 1e9;
    for (const Primitive& s : solids)
        d = std::min(d, s.distance(p));
    for (const Primitive& h : holes)
        d = std::max(d, -h.distance(p));
    return d;
}

// Central differences: the factor 1/(2e) is left out because only the direction is kept; a zero
// gradient falls back to +Z.
Vec3 SimulatedPart::normal(const Vec3& p) const {
    const double e = 1e-6;
    Vec3 g;
    for (int k = 0; k < 3; ++k) {
        Vec3 dp = Vec3::Zero();
        dp[k] = e;
        g[k] = distance(p + dp) - distance(p - dp);
    }
    return g.norm() > 0.0 ? Vec3(g.normalized()) : Vec3(Vec3::UnitZ());
}

// The boss base at z 59 sinks 1 into the 60 high block, the stem runs from inside the table (z -1)
// into the sphere (z 137.5 to 162.5), and the bores start at z 30, so each is 30 deep.
SimulatedPart samplePart() {
    SimulatedPart part;
    part.solids.push_back(Primitive::box(Vec3(-200, -200, -100), Vec3(1000, 900, 0)));        // table
    part.solids.push_back(Primitive::box(Vec3(250, 200, 0), Vec3(450, 350, 60)));             // block
    part.solids.push_back(Primitive::cylinder(Vec3(350, 310, 59), Vec3(350, 310, 85), 15.0)); // boss
    part.solids.push_back(Primitive::sphere(Vec3(600, 450, 150), 12.5));                      // sphere
    part.solids.push_back(Primitive::cylinder(Vec3(600, 450, -1), Vec3(600, 450, 145), 5.0)); // stem
    // The bores reach well above the top: a hole's distance bound is exact only away from its end caps.
    part.holes.push_back(Primitive::cylinder(Vec3(290, 240, 30), Vec3(290, 240, 160), 10.0)); // bore 1
    part.holes.push_back(Primitive::cylinder(Vec3(410, 240, 30), Vec3(410, 240, 160), 10.0)); // bore 2
    return part;
}

SimulatedMachine::SimulatedMachine(SimulatedPart part) : part_(std::move(part)) {
    machineLimits.travelMin = Vec3(0, 0, 0);
    machineLimits.travelMax = Vec3(800, 700, 600);
    machineLimits.maxSpeed = 500.0;
    machineLimits.maxTouchSpeed = 50.0;
    machineLimits.indexingHead = true;
    machineLimits.tiltMin = 0.0;
    machineLimits.tiltMax = 105.0;
    machineLimits.rotationMin = -180.0;
    machineLimits.rotationMax = 180.0;
    machineLimits.angleStep = 7.5;
}

// The index is compared with touchIndex_; the default -1 never matches.
void SimulatedMachine::failTouch(int index, MachineStatus status, std::string message) {
    failIndex_ = index;
    failStatus_ = status;
    failMessage_ = std::move(message);
}

// Sampling starts tipRadius_ from the tip centre so the ball is left out, in 0.5 steps up to the
// head centre; a rod no longer than the ball radius returns the 1e9 start value.
double SimulatedMachine::shaftClearance(const Vec3& axes) const {
    const Vec3 tip = axes + tipOffset_;
    const Vec3 toHead = axes - tip;
    const double length = toHead.norm();
    double clearance = 1e9;
    if (length <= tipRadius_)
        return clearance;
    const Vec3 u = toHead / length;
    for (double s = tipRadius_; s <= length; s += 0.5)
        clearance = std::min(clearance, part_.distance(tip + u * s) - shaftRadius);
    return clearance;
}

bool SimulatedMachine::shaftHitsAlong(const Vec3& from, const Vec3& to) const {
    // The rod moves rigidly: no point of it comes closer to the part than its clearance at the start
    // of a step shorter than that clearance.
    const Vec3 d = to - from;
    const double length = d.norm();
    // t is the distance travelled; steps of at least 0.1 keep zero clearance advancing, and the
    // clamp to length makes the end position always checked.
    double t = 0.0;
    while (true) {
        const Vec3 at = length > 0.0 ? Vec3(from + d * (std::min(t, length) / length)) : from;
        const double c = shaftClearance(at);
        if (c < -1e-9)
            return true;
        if (t >= length)
            return false;
        t += std::max(c, 0.1);
    }
}

double SimulatedMachine::firstContact(const Vec3& from, const Vec3& dir, double length) const {
    // Sphere tracing: the distance function never overestimates, so stepping by the clearance of the
    // ball cannot pass through the surface.
    double t = 0.0;
    // A start already inside the part returns 0; the iteration cap bounds grazing moves whose gap
    // stays tiny.
    for (int i = 0; i < 1000000 && t <= length; ++i) {
        const double gap = part_.distance(from + tipOffset_ + dir * t) - tipRadius_;
        if (gap < 1e-10)
            return t;
        t += std::max(gap, 1e-10);
    }
    return -1.0;
}

MachineResult SimulatedMachine::sweep(const Vec3& from, const Vec3& to) const {
    const Vec3 d = to - from;
    const double length = d.norm();
    // The ball is checked first, so a move where both meet reports the touching message; a
    // zero-length move checks only the rod at the start.
    if (length > 0.0 && firstContact(from, d / length, length) >= 0.0)
        return {MachineStatus::Collision, "the probe touched during a positioning move"};
    if (shaftHitsAlong(from, to))
        return {MachineStatus::Collision, "the stylus hit the part"};
    return {};
}

MachineResult SimulatedMachine::moveTo(const Vec3& axes) {
    // Logged before the travel check, so refused moves appear too; a move that collides counts as
    // a motion but leaves position_ unchanged.
    log.push_back("move " + xyz(axes));
    if ((axes.array() < machineLimits.travelMin.array() - 1e-9).any() ||
        (axes.array() > machineLimits.travelMax.array() + 1e-9).any())
        return {MachineStatus::Refused, "outside the travel"};
    ++motions_;
    MachineResult r = sweep(position_, axes);
    if (!r.ok())
        return r;
    position_ = axes;
    return {};
}

TouchResult SimulatedMachine::touch(const TouchMove& m) {
    log.push_back("touch " + xyz(m.target) + " along " + xyz(m.direction));
    TouchResult out;
    const Vec3 start = m.target - m.direction * m.approach;
    if ((start - position_).norm() > 1e-6) {
        out.result = {MachineStatus::Refused, "the axes are not at the start of the touch"};
        return out;
    }
    // A refused start uses no index; an injected failure leaves position_ and the motion count
    // unchanged.
    const int index = touchIndex_++;
    if (index == failIndex_) {
        out.result = {failStatus_, failMessage_};
        return out;
    }
    ++motions_;
    const Vec3 dir = m.direction.normalized();
    const double reach = m.approach + m.search;
    const double t = firstContact(start, dir, reach);
    const Vec3 stop = start + dir * (t >= 0.0 ? t : reach);
    if (shaftHitsAlong(start, stop)) {
        out.result = {MachineStatus::Collision, "the stylus hit the part"};
        return out;
    }
    if (t < 0.0) {
        position_ = stop;
        out.result = {MachineStatus::NoTouch, "no touch within the search distance"};
        return out;
    }
    // The truth comes from the noiseless stop, while the reported position is the axes position
    // with noise added.
    TouchTruth truth;
    truth.tipCentre = stop + tipOffset_;
    truth.normal = part_.normal(truth.tipCentre);
    truth.surface = truth.tipCentre - truth.normal * tipRadius_;
    touches.push_back(truth);
    Vec3 latched = stop;
    if (noiseSigma > 0.0) {
        std::normal_distribution<double> gauss(0.0, noiseSigma);
        for (int k = 0; k < 3; ++k)
            latched[k] += gauss(rng_);
    }
    position_ = stop - dir * m.retract;
    out.position = latched;
    out.direction = dir;
    return out;
}

MachineResult SimulatedMachine::selectProbe(const ProbeSelection& p) {
    log.push_back("probe " + p.label);
    Vec3 offset = p.tipOffset;
    if (p.indexed) {
        // Example with step 7.5: tilt 52.5 gives k 7 and passes, 50 gives about 6.67 and is
        // refused.
        const auto onStep = [this](double v) {
            const double k = v / machineLimits.angleStep;
            return std::fabs(k - std::round(k)) < 1e-6;
        };
        if (p.tilt < machineLimits.tiltMin || p.tilt > machineLimits.tiltMax ||
            p.rotation < machineLimits.rotationMin || p.rotation > machineLimits.rotationMax ||
            !onStep(p.tilt) || !onStep(p.rotation))
            return {MachineStatus::Refused, "head angle out of range"};
        const double a = p.tilt * std::numbers::pi / 180.0, b = p.rotation * std::numbers::pi / 180.0;
        const Vec3 down(0, 0, -1);
        // Down turned -A about X then B about Z: tilt 90, rotation 0 gives (0,-1,0), and rotation
        // 90 then gives (1,0,0). When indexed, p.tipOffset is ignored.
        offset = (Eigen::AngleAxisd(b, Vec3::UnitZ()) * Eigen::AngleAxisd(-a, Vec3::UnitX()) * down) *
                 stylusLength;
        ++motions_;
    }
    const Vec3 before = tipOffset_;
    const double beforeRadius = tipRadius_;
    tipOffset_ = offset;
    tipRadius_ = p.tipDiameter / 2.0;
    // On collision the previous tip is restored, but an indexed turn has already been counted as a
    // motion.
    if (part_.distance(position_ + tipOffset_) < tipRadius_ || shaftClearance(position_) < 0.0) {
        tipOffset_ = before;
        tipRadius_ = beforeRadius;
        return {MachineStatus::Collision, "the stylus would hit the part at the new head angles"};
    }
    return {};
}

// Only logs the speeds; it never refuses them.
MachineResult SimulatedMachine::setSpeeds(double positioning, double touching) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "speeds %.3f %.3f", positioning, touching);
    log.push_back(buf);
    return {};
}

} // namespace dmis
