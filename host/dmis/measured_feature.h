#pragma once
// A feature as the interpreter keeps it once measured: everything in machine coordinates and mm.

#include "fit/fit.h"
#include "program.h"

#include <string>
#include <vector>

namespace dmis {

struct MeasuredFeature {
    FeatDef definition;           // nominal numbers converted to mm (part coordinates as written)
    fit::Geometry nominalMachine; // the nominal placed by the coordinate system in force at MEAS
    fit::Frame frame;             // that coordinate system
    std::vector<fit::Touch> touches;
    fit::Result fit;                // actual, in machine coordinates
    std::vector<double> deviations; // each contact point's distance from the nominal surface
    std::string sensor;
    Location where; // the MEAS statement
};

} // namespace dmis
