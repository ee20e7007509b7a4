#pragma once
// Machine and part coordinates. A part transformation is given as in I++ DME SetCsyTransformation: the
// origin X0, Y0, Z0 of the part system in machine coordinates and the Euler angles Theta, Psi, Phi
// (degrees) of the rotation matrix R, so that
//     part = R * (machine - origin)        machine = R^T * part + origin
// with R built as the standard's reference code builds it (R33::Create from EulerA). Theta lies in
// 0..180; Psi and Phi are kept modulo 360 in -180..180.

#include "vec3.h"

#include <optional>

namespace ippdme {

struct CsyTransformation {
    double x0 = 0.0, y0 = 0.0, z0 = 0.0;
    double theta = 0.0, psi = 0.0, phi = 0.0;
};

// The transformation with Psi and Phi normalised, or nullopt when Theta is outside 0..180 or a value is
// not finite.
std::optional<CsyTransformation> normalisedTransformation(const CsyTransformation& t);

Mat3 rotationMatrix(const CsyTransformation& t);

enum class CoordSystem { machine, part };

// The coordinate systems the server offers and the conversions of points and directions.
class CoordinateSystems {
public:
    CoordSystem current() const { return current_; }
    void select(CoordSystem csy) { current_ = csy; }

    const CsyTransformation& partTransformation() const { return part_; }
    void setPartTransformation(const CsyTransformation& t);

    // From machine to the current system and back.
    Vec3 pointFromMachine(const Vec3& machine) const;
    Vec3 pointToMachine(const Vec3& current) const;
    Vec3 directionFromMachine(const Vec3& machine) const;
    Vec3 directionToMachine(const Vec3& current) const;

private:
    CoordSystem current_ = CoordSystem::machine;
    CsyTransformation part_;
    Mat3 rotation_ = Mat3::Identity();
    Vec3 origin_ = Vec3::Zero();
};

} // namespace ippdme
