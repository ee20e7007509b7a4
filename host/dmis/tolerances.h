#pragma once
// Evaluation of tolerances on measured features, in the coordinate system current at OUTPUT.
//
//  DIAM    actual diameter - nominal diameter, within [lower, upper].
//  POS     twice the distance of the actual location from the nominal (2D: perpendicular to the
//          nominal vector; 3D: in space), within the zone.
//  FLAT, STRGHT, CIRLTY, CYLCTY   the fit's form error (range of residuals), within the zone.
//  PERP, PARLEL   the zone that holds the feature oriented to the datum: for a plane the spread of
//          its points across planes perpendicular (parallel) to the datum; for a line or cylinder axis
//          the spread of the measured stretch of its axis.
//  DISTB   distance between two features (PT2PT: between their locations, or from a plane along its
//          normal; XAXIS..ZAXIS: along that axis of the current system) - nominal, within [lower, upper].

#include "measured_feature.h"
#include "report/record.h"

#include <vector>

namespace dmis {

// `features` are the ones the tolerance is evaluated on (two for DISTB), `datum` the feature behind
// its first datum (PERP, PARLEL) or null. Lengths of `tolerance` and the result are in mm.
report::ToleranceRecord evaluateTolerance(const TolDef& tolerance,
                                          const std::vector<const MeasuredFeature*>& features,
                                          const MeasuredFeature* datum, const fit::Frame& frame);

} // namespace dmis
