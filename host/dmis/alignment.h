#pragma once
// Coordinate systems built from measured features (DATSET), moved (TRANS) and turned (ROTATE).
//
// DATSET: the first direction given (xDIR of a plane: its normal; of a line, cylinder or cone: its
// axis) fixes that axis; the second is the next feature's direction with the first axis's component
// removed; the third completes a right-handed system. A point, circle or sphere gives as direction the
// line from the last feature before it in the DATSET that set an origin (or from the current origin)
// to its centre: plane-circle-circle reads DAT(A),ZDIR,ZORIG,DAT(B),XORIG,YORIG,DAT(C),XDIR. With one
// direction only, the current system's next axis, made perpendicular, keeps the rotation about it.
// Each xORIG puts the origin's coordinate on that axis at the feature's location; coordinates not set
// keep the current origin's.

#include "fit/geometry.h"
#include "program.h"

#include <optional>
#include <string>
#include <vector>

namespace dmis {

struct AlignmentItem {
    fit::Geometry feature; // actual, machine coordinates
    std::vector<DatsetTerm> terms;
};

// The new system, or nothing with `error` set when the directions do not determine one.
std::optional<fit::Frame> alignFrame(const fit::Frame& current, const std::vector<AlignmentItem>& items,
                                     std::string& error);

// The current system with its origin moved to the given coordinates (of the current system).
fit::Frame translatedFrame(const fit::Frame& current, const Vec3& newOrigin);

// The current system turned by `degrees` about its own axis (right hand rule).
fit::Frame rotatedFrame(const fit::Frame& current, Axis axis, double degrees);

} // namespace dmis
