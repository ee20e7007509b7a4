// The machine's geometric errors, the error map that corrects them, and the conversions between the
// controller's coordinates and machine space that follow from them and from the datum.

#include "machine_model.h"

namespace uccsim {

void MachineModel::buildErrorMatrices() {
    const double sx = config_.scalePpm[0] * 1e-6;
    const double sy = config_.scalePpm[1] * 1e-6;
    const double sz = config_.scalePpm[2] * 1e-6;
    const double xy = config_.squarenessUrad[0] * 1e-6;
    const double yz = config_.squarenessUrad[1] * 1e-6;
    const double zx = config_.squarenessUrad[2] * 1e-6;
    // Columns: the directions in which the X, Y and Z axes move per unit of scale reading.
    errorMatrix_ = {Point{1.0 + sx, xy, zx}, Point{0.0, 1.0 + sy, yz}, Point{0.0, 0.0, 1.0 + sz}};
    // Upper triangular: solved from the bottom row up.
    const double a = errorMatrix_[0][0], b = errorMatrix_[0][1], c = errorMatrix_[0][2];
    const double d = errorMatrix_[1][1], e = errorMatrix_[1][2];
    const double f = errorMatrix_[2][2];
    inverseErrorMatrix_ = {Point{1.0 / a, -b / (a * d), (b * e - c * d) / (a * d * f)},
                           Point{0.0, 1.0 / d, -e / (d * f)}, Point{0.0, 0.0, 1.0 / f}};
}

Point MachineModel::scaleOf(const Point& machine) const {
    return times(inverseErrorMatrix_, machine);
}

Point MachineModel::toMachine(const Point& controller) const {
    if (!datumed_)
        return times(errorMatrix_, add(controller, switchOnScale_));
    return errorMapOn_ ? controller : times(errorMatrix_, controller);
}

Point MachineModel::toController(const Point& machine) const {
    if (!datumed_)
        return sub(scaleOf(machine), switchOnScale_);
    return errorMapOn_ ? machine : scaleOf(machine);
}

void MachineModel::affineToMachine(Matrix& linear, Point& shift) const {
    shift = toMachine({0, 0, 0});
    Matrix columns{};
    for (std::size_t k = 0; k < 3; ++k) {
        Point unit{};
        unit[k] = 1.0;
        columns[k] = sub(toMachine(unit), shift);
    }
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t k = 0; k < 3; ++k)
            linear[r][k] = columns[k][r];
}

bool MachineModel::insideTravel(const Point& machine) const {
    if (!config_.travelLimited || !datumed_)
        return true;
    const Point s = scaleOf(machine);
    constexpr double slack = 1e-6;
    for (std::size_t k = 0; k < 3; ++k)
        if (!(s[k] >= config_.travelMin[k] - slack && s[k] <= config_.travelMax[k] + slack))
            return false;
    return true;
}

void MachineModel::setErrorMap(bool on) {
    std::lock_guard lock(mutex_);
    sync();
    errorMapOn_ = on;
}

bool MachineModel::errorMapOn() {
    std::lock_guard lock(mutex_);
    return errorMapOn_;
}

} // namespace uccsim
