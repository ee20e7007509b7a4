#pragma once
// Vectors and rotations of the I++ DME server (Eigen).

#include <Eigen/Core>

namespace ippdme {

using Vec3 = Eigen::Vector3d;
using Mat3 = Eigen::Matrix3d;

} // namespace ippdme
