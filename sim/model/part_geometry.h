#pragma once
// The virtual part: primitives combined into named parts, and the signed distance from a point to them.
//
// Every primitive is a solid (material inside). A part is built from its primitives in the order given:
// a solid adds material, a cut (a bore, or any primitive marked as a cut) removes material from what the
// part holds before it. The parts together are the machine's scene.
//
// Distances are signed (negative inside the material) and exact for each primitive. Combining them
// (the nearest of the solids, the farthest of a solid and the outside of a cut) keeps the surface exact
// and never overstates the distance, so marching a point along a path by the distance never jumps over
// a surface. Near the rim of a cut (where a bore opens into a face) the combined distance is the larger of
// the two surfaces' distances: a ball touching the rim meets it as if the rim were a sharp edge grown by a
// square corner rather than a round one.

#include "model/vec.h"

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace uccsim {

struct Primitive {
    enum class Kind { Plane, Sphere, Box, Cylinder, Cone, Bore };
    Kind kind = Kind::Plane;
    // Plane: a point of the plane (a) and its outward normal (b); the material lies behind it. A positive
    //   radius makes it a disc of that radius about the point, the face of a round solid reaching
    //   without end behind it (0: unbounded).
    // Sphere: centre (a) and radius.
    // Box: the two opposite corners (a minimum, b maximum).
    // Cylinder: the centre of its base (a), its axis direction (b), radius and length; closed at both ends.
    // Cone: the centre of its base (a), its axis direction (b), base radius (radius), top radius
    //   (topRadius) and length: a closed frustum (a cone when one radius is 0).
    // Bore: the centre of its opening (a), its axis (b) pointing out of the hole, radius and depth (length):
    //   a round hole with a flat bottom, always a cut.
    Point a{};
    Point b{};
    double radius = 0.0;
    double length = 0.0;
    double topRadius = 0.0;
    bool cut = false;     // removes material instead of adding it (always true for a bore)
    std::size_t part = 0; // the named part it belongs to (index into MachineConfig::parts)
};

struct NamedPart {
    std::string name;
    Point origin{}; // the part's own origin in machine coordinates (information for hosts)
};

// Signed distance of a point from the surface, with the unit outward normal of the nearest surface
// (the gradient of the distance) and the primitive it belongs to.
struct SurfaceDistance {
    double distance = std::numeric_limits<double>::infinity();
    Point normal{0, 0, 1};
    std::size_t primitive = 0;
};

SurfaceDistance primitiveDistance(const Primitive& primitive, const Point& p);

// The distance from the whole scene: the primitives in order, grouped by their part.
SurfaceDistance sceneDistance(const std::vector<Primitive>& primitives, const Point& p);

// Whether the primitive's numbers describe a solid (finite, positive sizes, non-zero axis).
bool primitiveValid(const Primitive& primitive);

} // namespace uccsim
