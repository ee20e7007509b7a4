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
    return 0;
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
    return headError_;
}

Point MachineModel::stylusVector() {
    std::lock_guard lock(mutex_);
    sync();
    return stylusVectorAt(nowMs_);
}

} // namespace uccsim
