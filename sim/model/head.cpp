// The PH10 motorised head: index angles A (tilt) and B (rotation) within their ranges on the index grid,
// turned on both axes at once at the head's speed, and the stylus vector they give.

#include "machine_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace uccsim {
namespace {

bool onGrid(double angle, double step) {
    if (step <= 0.0)
        return true;
    const double steps = angle / step;
    return std::fabs(steps - std::round(steps)) < 1e-6;
}

} // namespace

std::int32_t MachineModel::moveHead(double a, double b) {
    std::lock_guard lock(mutex_);
    sync();
    const HeadConfig& head = config_.head;
    if (!head.fitted) {
        headError_ = modelError::noHead;
        return headError_;
    }
    constexpr double slack = 1e-9;
    if (!std::isfinite(a) || !std::isfinite(b) || a < head.aMin - slack || a > head.aMax + slack ||
        b < head.bMin - slack || b > head.bMax + slack || !onGrid(a, head.step) || !onGrid(b, head.step)) {
        headError_ = modelError::headAngle;
        return headError_;
    }
    const HeadAngles from = headAnglesAt(nowMs_);
    headFrom_ = from;
    headTo_ = {a, b};
    headStartMs_ = nowMs_;
    const double turn = std::max(std::fabs(a - from.a), std::fabs(b - from.b));
    headEndMs_ = nowMs_ + (head.speed > 0.0 ? 1000.0 * turn / head.speed : 0.0);
    headError_ = 0;
    headErrorLater_ = 0;
    sweepHead();
    return 0;
}

// Follows the tip through the turn (head centre where the axes are when it starts) and stops the head
// where the tip first meets the part.
void MachineModel::sweepHead() {
    const double dA = headTo_.a - headFrom_.a;
    const double dB = headTo_.b - headFrom_.b;
    // The tip moves at most this far per unit of the turn's fraction.
    const double reach = config_.stylusLength * (std::fabs(dA) + std::fabs(dB)) * std::numbers::pi / 180.0;
    if (!(reach > 0.0) || config_.part.empty())
        return;
    const Point head = positionNow();
    const auto clearance = [&](double f) {
        const double ms = headStartMs_ + f * (headEndMs_ - headStartMs_);
        return sceneDistance(config_.part, add(head, stylusVectorAt(ms))).distance - config_.tipRadius;
    };
    double f = 0.0;
    double c = clearance(0.0);
    if (!(c > 0.0))
        return; // starting in contact: the head turns the tip away or through, unobserved
    for (int steps = 0; f < 1.0 && steps < 1000000; ++steps) {
        const double next = std::min(1.0, f + std::max(c / reach, 1e-6));
        const double cn = clearance(next);
        if (cn < -1e-10) {
            double lo = f;
            double hi = next;
            for (int i = 0; i < 100 && hi - lo > 1e-15; ++i) {
                const double mid = 0.5 * (lo + hi);
                (clearance(mid) > 0.0 ? lo : hi) = mid;
            }
            const double ms = headStartMs_ + hi * (headEndMs_ - headStartMs_);
            const HeadAngles at = headAnglesAt(ms);
            Touch touch;
            touch.centre = add(head, stylusVectorAt(ms));
            const SurfaceDistance d = sceneDistance(config_.part, touch.centre);
            touch.normal = d.normal;
            touch.surface = sub(touch.centre, scale(d.normal, d.distance));
            touch.direction =
                unitOf(sub(add(head, stylusVectorAt(ms + 1e-3)), touch.centre)).value_or(Point{});
            touch.head = head;
            touch.reported = quantised(toController(head));
            touch.timeMs = ms;
            touch.primitive = d.primitive;
            touch.expected = false;
            recordTouch(touch);
            // The angles run as before up to the collision and stay there.
            headTo_ = at;
            headEndMs_ = ms;
            headErrorLater_ = modelError::headCollision;
            return;
        }
        f = next;
        c = cn;
    }
}

HeadAngles MachineModel::headAnglesAt(double ms) const {
    if (ms >= headEndMs_ || headEndMs_ <= headStartMs_)
        return headTo_;
    const double f = std::clamp((ms - headStartMs_) / (headEndMs_ - headStartMs_), 0.0, 1.0);
    return {headFrom_.a + f * (headTo_.a - headFrom_.a), headFrom_.b + f * (headTo_.b - headFrom_.b)};
}

Point MachineModel::stylusVectorAt(double ms) const {
    const HeadAngles angles = headAnglesAt(ms);
    const double a = angles.a * std::numbers::pi / 180.0;
    const double b = angles.b * std::numbers::pi / 180.0;
    const Point u{std::sin(a) * std::sin(b), -std::sin(a) * std::cos(b), -std::cos(a)};
    return scale(u, config_.stylusLength);
}

HeadAngles MachineModel::headAngles() {
    std::lock_guard lock(mutex_);
    sync();
    return headAnglesAt(nowMs_);
}

bool MachineModel::headMoving() {
    std::lock_guard lock(mutex_);
    sync();
    return nowMs_ < headEndMs_;
}

double MachineModel::headMoveEndMs() {
    std::lock_guard lock(mutex_);
    return headEndMs_;
}

std::int32_t MachineModel::headError() {
    std::lock_guard lock(mutex_);
    sync();
    if (headErrorLater_ != 0 && nowMs_ >= headEndMs_) {
        headError_ = headErrorLater_;
        headErrorLater_ = 0;
    }
    return headError_;
}

Point MachineModel::stylusVector() {
    std::lock_guard lock(mutex_);
    sync();
    return stylusVectorAt(nowMs_);
}

} // namespace uccsim
