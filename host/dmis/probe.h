#pragma once
// Stylus geometry: where the tip centre is relative to the axes position.
//
// An indexing head (PH10 family) holds the stylus at tilt A and rotation B; the stylus points from the
// head centre to the tip centre along
//     u(A, B) = (sin A sin B, -sin A cos B, -cos A)
// so A = 0 points down, A = 90 B = 0 points to -Y, A = 90 B = 90 to +X. The tip centre is the axes
// position plus the mount offset (SNSMNT) plus L u(A, B), L the stylus length. A fixed probe's tip
// centre is the axes position plus the mount offset plus its offset minus L times its stem vector
// (which points from the tip towards the head).

#include "fit/geometry.h"

namespace dmis {

using fit::Vec3;

Vec3 stylusDirection(double tiltDegrees, double rotationDegrees);

Vec3 indexedTipOffset(double tiltDegrees, double rotationDegrees, double length, const Vec3& mount);

Vec3 fixedTipOffset(const Vec3& offset, const Vec3& stem, double length, const Vec3& mount);

} // namespace dmis
