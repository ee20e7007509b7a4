#pragma once
// Readable outputs of a measurement run:
//  - the report: program, result, every OUTPUT with nominal, actual and deviation of each value, form
//    error and number of points, every tolerance with its limits and IN/OUT, a tolerance summary and
//    the list of measured features;
//  - the points as CSV, one row per touch;
//  - two SVG plots: the part seen from above with every point coloured by its deviation from the
//    nominal, and per feature a bar chart of its points' deviations.

#include "record.h"

#include <ostream>
#include <string>
#include <vector>

namespace report {

void writeTextReport(const RunRecord& run, std::ostream& out);

// Columns: feature,shape,point,x,y,z,i,j,k,deviation,residual,tip_x,tip_y,tip_z,sensor
// x,y,z: contact point and i,j,k: approach direction, in the run's final coordinate system and units;
// deviation from the nominal and residual from the fit in those units; tip_*: tip centre in machine
// coordinates, mm.
void writePointsCsv(const RunRecord& run, std::ostream& out);

void writePartViewSvg(const RunRecord& run, std::ostream& out);
void writeDeviationSvg(const RunRecord& run, std::ostream& out);

struct WrittenFiles {
    std::string report, points, partView, deviations; // paths written
    std::vector<std::string> errors;                  // files that could not be written
};

// Writes <base>.txt, <base>_points.csv, <base>_view.svg and <base>_deviations.svg.
WrittenFiles writeAll(const RunRecord& run, const std::string& base);

} // namespace report
