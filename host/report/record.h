#pragma once
// What a measurement run produced, as the reports and plots read it. Values are in the run's units
// (mm or inch, as the program's UNITS said when they were output) and in a stated coordinate system;
// tip centres are machine coordinates in millimetres.

#include "fit/geometry.h"

#include <string>
#include <vector>

namespace report {

using fit::Geometry;
using fit::Vec3;

struct PointRecord {
    Vec3 tipCentre = Vec3::Zero(); // machine coordinates, mm
    Vec3 approach = Vec3::Zero();  // direction of travel, in the record's coordinate system
    Vec3 surface = Vec3::Zero();   // contact point (tip radius taken off), record system and units
    double deviation = 0.0;        // from the nominal surface, positive outward (away from material)
    double residual = 0.0;         // from the fitted surface, positive outward
};

struct FeatureRecord {
    std::string label;
    Geometry nominal;
    Geometry actual;
    bool bounded = false;        // LINE,BND: nominal.location and lineEnd are the ends,
    Vec3 lineEnd = Vec3::Zero(); // actual.location and actualLineEnd those of the measured line
    Vec3 actualLineEnd = Vec3::Zero();
    Vec3 workingPlane = Vec3::Zero();
    bool hasPole = false; // SPHERE written with its vector
    double coneFrom = 0.0, coneTo = 0.0;
    double formError = 0.0;
    std::string sensor; // label of the probe that measured it
    std::vector<PointRecord> points;
};

struct ToleranceRecord {
    std::string label; // T() label
    std::string kind;  // DMIS word: DIAM, POS, FLAT, STRGHT, CIRLTY, CYLCTY, PERP, PARLEL, DISTB
    std::vector<std::string> features; // the features it was evaluated on
    std::string qualifier;             // POS: 2D or 3D; DISTB: PT2PT, XAXIS, YAXIS, ZAXIS
    std::vector<std::string> datums;   // datum letters
    double nominal = 0.0;              // DIAM: nominal diameter; DISTB: nominal distance; others 0
    double lower = 0.0, upper = 0.0;   // allowed deviation (DIAM, DISTB); 0 and the zone otherwise
    double actual = 0.0;               // measured diameter, distance, or form/orientation/position value
    double deviation = 0.0;            // actual - nominal
    bool inTolerance = true;
};

struct OutputRecord {
    int line = 0;      // the OUTPUT statement's line
    std::string frame; // the coordinate system the values are in
    std::vector<FeatureRecord> features;
    std::vector<ToleranceRecord> tolerances;
    std::vector<bool> nominalOnly; // per feature: F() (nominal) rather than FA() requested
};

struct RunRecord {
    std::string programFile;
    std::string title;        // DMISMN text
    std::string version;      // DMIS version of DMISMN
    std::string units = "mm"; // "mm", "cm", "m", "inch", "feet"
    bool degrees = true;
    int decimals = 4; // lengths
    int angleDecimals = 4;
    std::vector<OutputRecord> outputs;
    std::string frame = "MCS";           // the coordinate system of `measured`
    std::vector<FeatureRecord> measured; // every measured feature, in the frame current at the end
    bool completed = false;
    std::string stopReason;           // "file:line: reason" when the run stopped early
    std::vector<std::string> refused; // check errors: the run never started
};

} // namespace report
