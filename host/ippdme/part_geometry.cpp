#include "part_geometry.h"

#include <algorithm>
#include <cmath>

namespace ippdme {

namespace {

double boxDistance(const Vec3& p, const Vec3& lo, const Vec3& hi) {
    const Vec3 centre = (lo + hi) / 2.0;
    const Vec3 half = (hi - lo) / 2.0;
    const Vec3 q = (p - centre).cwiseAbs() - half;
    return q.cwiseMax(0.0).norm() + std::min(q.maxCoeff(), 0.0);
}

// A cylinder with a vertical axis through (cx, cy), radius r, from z0 to z1.
double cylinderDistance(const Vec3& p, double cx, double cy, double r, double z0, double z1) {
    const double radial = std::hypot(p.x() - cx, p.y() - cy) - r;
    const double axial = std::fabs(p.z() - (z0 + z1) / 2.0) - (z1 - z0) / 2.0;
    const double outside = std::hypot(std::max(radial, 0.0), std::max(axial, 0.0));
    return outside + std::min(std::max(radial, axial), 0.0);
}

double sphereDistance(const Vec3& p, const Vec3& centre, double r) {
    return (p - centre).norm() - r;
}

} // namespace

double PartGeometry::distance(const Vec3& p) const {
    double d = p.z(); // the table top, z = 0
    if (!withSamplePart_)
        return d;
    // Block x 250..450, y 200..350, z 0..60 with two blind bores (diameter 20, 30 deep from the top).
    double block = boxDistance(p, Vec3(250, 200, 0), Vec3(450, 350, 60));
    block = std::max(block, -cylinderDistance(p, 290, 240, 10, 30, 70));
    block = std::max(block, -cylinderDistance(p, 410, 240, 10, 30, 70));
    d = std::min(d, block);
    // Boss: diameter 30 through (350, 310), z 60..85.
    d = std::min(d, cylinderDistance(p, 350, 310, 15, 59, 85));
    // Reference sphere diameter 25 at (600, 450, 150) on a stem of diameter 10 from the table.
    d = std::min(d, sphereDistance(p, Vec3(600, 450, 150), 12.5));
    d = std::min(d, cylinderDistance(p, 600, 450, 5, 0, 150));
    return d;
}

Vec3 PartGeometry::normal(const Vec3& p) const {
    constexpr double h = 1e-6;
    Vec3 g;
    for (int i = 0; i < 3; ++i) {
        Vec3 a = p, b = p;
        a[i] += h;
        b[i] -= h;
        g[i] = distance(a) - distance(b);
    }
    const double n = g.norm();
    return n > 0.0 ? Vec3(g / n) : Vec3(0, 0, 1);
}

std::optional<double> PartGeometry::firstContact(const Vec3& from, const Vec3& to, double radius) const {
    const double length = (to - from).norm();
    const Vec3 direction = length > 0.0 ? Vec3((to - from) / length) : Vec3::Zero();
    auto gap = [&](double s) { return distance(from + direction * s) - radius; };
    constexpr double contactTolerance = 1e-9;
    constexpr double minStep = 1e-3;
    double s = 0.0;
    double g = gap(0.0);
    if (g <= contactTolerance) {
        // Starting in contact counts only when the path goes on into the material; leaving the surface
        // (after a touch or a stop on contact) is free.
        const double step = std::min(length, 1e-4);
        if (step <= 0.0 || gap(step) <= g)
            return 0.0;
        s = step;
        g = gap(step);
        if (g <= contactTolerance)
            return s;
    }
    // Sphere tracing: the distance bound never steps through the surface; a minimum step keeps grazing
    // paths fast and a bisection finds the contact when a step ends inside.
    for (int iteration = 0; iteration < 2000000 && s < length; ++iteration) {
        double next = std::min(length, s + std::max(g, minStep));
        const double gn = gap(next);
        if (gn <= contactTolerance) {
            double lo = s, hi = next;
            for (int i = 0; i < 100 && hi - lo > 1e-12; ++i) {
                const double mid = (lo + hi) / 2.0;
                if (gap(mid) > 0.0)
                    lo = mid;
                else
                    hi = mid;
            }
            return hi;
        }
        s = next;
        g = gn;
    }
    return std::nullopt;
}

} // namespace ippdme
