// Realism (off unless configured): the probe's pre-travel, which depends on the direction in which the
// stylus is deflected (three-lobed in the probe's own horizontal plane), and repeatability noise from a
// seeded generator, so that a run is the same for the same seed.
//
// Pre-travel for a unit direction of travel d, in the probe's frame (x' = (cos B, sin B, 0),
// y' = (-cos A sin B, cos A cos B, -sin A), z' = the stylus direction u(A, B)):
//     theta = atan2(d.y', d.x')
//     preTravel(d) = (d.x'^2 + d.y'^2) * (p + a * (1 - cos 3 theta) / 2) + d.z'^2 * pz
// with p = preTravel, a = lobing, pz = preTravelZ. The axes latch that far beyond the contact.
//
// Noise: each latched position gets three independent normal deviates of the configured sigma, drawn
// with the Box-Muller transform from a SplitMix64 sequence started at the seed.

#include "machine_model.h"

#include <cmath>
#include <numbers>

namespace uccsim {

double MachineModel::preTravel(const Point& d) const {
    const RealismConfig& r = config_.realism;
    if (!r.enabled)
        return 0.0;
    const HeadAngles angles = headAnglesAt(headEndMs_);
    const double a = angles.a * std::numbers::pi / 180.0;
    const double b = angles.b * std::numbers::pi / 180.0;
    const Point x{std::cos(b), std::sin(b), 0.0};
    const Point y{-std::cos(a) * std::sin(b), std::cos(a) * std::cos(b), -std::sin(a)};
    const Point z{std::sin(a) * std::sin(b), -std::sin(a) * std::cos(b), -std::cos(a)};
    const double dx = dot(d, x);
    const double dy = dot(d, y);
    const double dz = dot(d, z);
    const double theta = std::atan2(dy, dx);
    const double horizontal = r.preTravel + r.lobing * 0.5 * (1.0 - std::cos(3.0 * theta));
    return (dx * dx + dy * dy) * horizontal + dz * dz * r.preTravelZ;
}

double MachineModel::gaussian() {
    const auto next = [this] {
        randomState_ += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = randomState_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return (static_cast<double>(z >> 11) + 1.0) / 9007199254740993.0; // in (0, 1]
    };
    const double u1 = next();
    const double u2 = next();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

Point MachineModel::noise() {
    const RealismConfig& r = config_.realism;
    if (!r.enabled || !(r.noiseSigma > 0.0))
        return {0, 0, 0};
    const double x = gaussian();
    const double y = gaussian();
    const double z = gaussian();
    return {r.noiseSigma * x, r.noiseSigma * y, r.noiseSigma * z};
}

} // namespace uccsim
