/*
 * Writes the plain-text report and the points CSV for a finished run. writeTextReport prints a
 * header and a result summary, or the refusal errors and nothing more. Then comes a block per
 * OUTPUT with a value table per feature (valueRows) and its tolerances (toleranceLine), a table
 * repeating every tolerance, and a table of all measured features. Columns line up through pad and
 * right. writePointsCsv writes one row per point of each measured feature.
 */
#include "dmis_output.h"
#include "reports.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace report {

namespace {

// Text at or over the width is kept whole plus one space, so pad("abc", 2) is "abc " and columns
// never run together.
std::string pad(const std::string& s, std::size_t width) {
    return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}

std::string right(const std::string& s, std::size_t width) {
    return s.size() >= width ? " " + s : std::string(width - s.size(), ' ') + s;
}

struct Row {
    std::string name;
    std::string nominal, actual, deviation;
};

// Rows are X, Y and Z, then I, J and K when the feature has a direction, then D or angle.
// Deviation is actual − nominal. With nominalOnly the actual and deviation cells stay empty.
std::vector<Row> valueRows(const FeatureRecord& f, bool nominalOnly, int d) {
    const Geometry& n = f.nominal;
    const Geometry& a = f.actual;
    std::vector<Row> rows;
    auto add = [&](const std::string& name, double nv, double av, int decimals) {
        if (nominalOnly)
            rows.push_back({name, fixed(nv, decimals), "", ""});
        else
            rows.push_back({name, fixed(nv, decimals), fixed(av, decimals), fixed(av - nv, decimals)});
    };
    for (int k = 0; k < 3; ++k)
        add(std::string(1, "XYZ"[k]), n.location[k], a.location[k], d);
    // A sphere shows a direction only when hasPole is set; every other shape always shows one.
    const bool directed = n.shape != fit::Shape::Sphere || f.hasPole;
    if (directed) {
        // Both directions are normalised so the IJK rows compare unit vectors, with at least six
        // decimals.
        const Vec3 nd = n.direction.normalized(), ad = a.direction.normalized();
        for (int k = 0; k < 3; ++k)
            add(std::string(1, "IJK"[k]), nd[k], ad[k], std::max(6, d + 2));
    }
    switch (n.shape) {
    case fit::Shape::Circle:
    case fit::Shape::Sphere:
    case fit::Shape::Cylinder:
        add("D", n.diameter, a.diameter, d);
        break;
    case fit::Shape::Cone:
        add("angle", n.angle, a.angle, d);
        break;
    default:
        break;
    }
    // Measured cylinders and unbounded lines get a length row. The nominal cell is blank unless
    // the nominal length is positive, and the deviation cell holds the word "measured" instead of
    // a number.
    if (!nominalOnly && (n.shape == fit::Shape::Cylinder || (n.shape == fit::Shape::Line && !f.bounded)))
        rows.push_back({"length", n.length > 0.0 ? fixed(n.length, d) : "", fixed(a.length, d), "measured"});
    return rows;
}

std::string sideOf(const Geometry& g) {
    if (!fit::hasSide(g.shape))
        return "";
    return g.inner ? " INNER" : " OUTER";
}

// Nominal and lower are filled only for DIAM and DISTB and left blank for other kinds. Upper,
// actual and deviation are always printed.
std::string toleranceLine(const ToleranceRecord& t, int d) {
    std::string features;
    for (const std::string& f : t.features)
        features += (features.empty() ? "" : ",") + f;
    std::string s = "  " + pad("TA(" + t.label + ")", 16) +
                    pad(t.kind + (t.qualifier.empty() ? "" : " " + t.qualifier), 12) + pad(features, 22);
    const bool limits = t.kind == "DIAM" || t.kind == "DISTB";
    s += right(limits ? fixed(t.nominal, d) : "", 10);
    s += right(limits ? fixed(t.lower, d) : "", 10);
    s += right(fixed(t.upper, d), 10);
    s += right(fixed(t.actual, d), 11);
    s += right(fixed(t.deviation, d), 11);
    s += t.inTolerance ? "   IN" : "   OUT";
    return s;
}

std::string toleranceHeader() {
    return "  " + pad("tolerance", 16) + pad("type", 12) + pad("feature", 22) + right("nominal", 10) +
           right("lower", 10) + right("upper", 10) + right("actual", 11) + right("deviation", 11) +
           "   result";
}

} // namespace

void writeTextReport(const RunRecord& run, std::ostream& out) {
    const int d = run.decimals;
    out << "DMIS measurement report\n";
    out << "=======================\n";
    out << pad("Program", 10) << run.programFile << "\n";
    if (!run.title.empty())
        out << pad("Title", 10) << run.title << "\n";
    out << pad("Units", 10) << run.units << ", " << (run.degrees ? "degrees" : "radians") << "\n";

    // Totals are counted over every OUTPUT, so a tolerance output twice is counted twice.
    int tolerances = 0, outOf = 0;
    std::size_t points = 0;
    for (const OutputRecord& o : run.outputs)
        for (const ToleranceRecord& t : o.tolerances) {
            ++tolerances;
            outOf += t.inTolerance ? 0 : 1;
        }
    for (const FeatureRecord& f : run.measured)
        points += f.points.size();
    // A refused run lists its check errors and returns, so no OUTPUT, tolerance or feature
    // sections follow.
    if (!run.refused.empty()) {
        out << pad("Result", 10) << "REFUSED: the program was not run, nothing moved\n";
        for (const std::string& e : run.refused)
            out << "          " << e << "\n";
        return;
    }
    out << pad("Result", 10) << (run.completed ? "completed" : "STOPPED") << ": " << run.measured.size()
        << " features, " << points << " points; " << tolerances << " tolerances, " << tolerances - outOf
        << " in, " << outOf << " out\n";
    if (!run.completed)
        out << "          " << run.stopReason << "\n";

    for (const OutputRecord& o : run.outputs) {
        out << "\nOUTPUT, line " << o.line << " (" << o.frame << ")\n";
        for (std::size_t i = 0; i < o.features.size(); ++i) {
            const FeatureRecord& f = o.features[i];
            // A feature beyond the end of nominalOnly is reported as measured (FA).
            const bool nominalOnly = i < o.nominalOnly.size() && o.nominalOnly[i];
            out << "  " << (nominalOnly ? "F(" : "FA(") << f.label << ")  " << fit::shapeName(f.nominal.shape)
                << sideOf(f.nominal);
            if (!nominalOnly)
                out << "  " << f.points.size() << " points  form error " << fixed(f.formError, d)
                    << (f.sensor.empty() ? "" : "  sensor S(" + f.sensor + ")");
            out << "\n";
            out << "    " << pad("", 8) << right("nominal", 14) << right("actual", 14)
                << right("deviation", 14) << "\n";
            for (const Row& r : valueRows(f, nominalOnly, d))
                out << "    " << pad(r.name, 8) << right(r.nominal, 14) << right(r.actual, 14)
                    << right(r.deviation, 14) << "\n";
        }
        if (!o.tolerances.empty()) {
            out << toleranceHeader() << "\n";
            for (const ToleranceRecord& t : o.tolerances)
                out << toleranceLine(t, d) << "\n";
        }
    }

    // After the OUTPUT blocks, every tolerance is listed once more in a single table.
    if (tolerances > 0) {
        out << "\nTolerances\n" << toleranceHeader() << "\n";
        for (const OutputRecord& o : run.outputs)
            for (const ToleranceRecord& t : o.tolerances)
                out << toleranceLine(t, d) << "\n";
    }

    out << "\nMeasured features (" << run.frame << ")\n";
    out << "  " << pad("feature", 16) << pad("type", 14) << right("points", 7) << right("X", 12)
        << right("Y", 12) << right("Z", 12) << right("size", 12) << right("form", 10) << "  sensor\n";
    for (const FeatureRecord& f : run.measured) {
        const Geometry& a = f.actual;
        std::string size;
        // The size column shows D and the diameter, or A and the cone angle with the angle
        // decimals; it stays blank for other shapes.
        if (a.shape == fit::Shape::Circle || a.shape == fit::Shape::Sphere || a.shape == fit::Shape::Cylinder)
            size = "D " + fixed(a.diameter, d);
        else if (a.shape == fit::Shape::Cone)
            size = "A " + fixed(a.angle, run.angleDecimals);
        out << "  " << pad(f.label, 16) << pad(std::string(fit::shapeName(a.shape)) + sideOf(a), 14)
            << right(std::to_string(f.points.size()), 7) << right(fixed(a.location.x(), d), 12)
            << right(fixed(a.location.y(), d), 12) << right(fixed(a.location.z(), d), 12) << right(size, 12)
            << right(fixed(f.formError, d), 10) << "  " << (f.sensor.empty() ? "" : "S(" + f.sensor + ")")
            << "\n";
    }
}

void writePointsCsv(const RunRecord& run, std::ostream& out) {
    // Coordinates and deviations get at least six decimals: decimals 3 gives max(3, 4) + 2 = 6,
    // and decimals 5 gives 7. Approach and tip centre always use six. Point numbers start at 1.
    const int d = std::max(run.decimals, 4) + 2;
    out << "feature,shape,point,x,y,z,i,j,k,deviation,residual,tip_x,tip_y,tip_z,sensor\n";
    for (const FeatureRecord& f : run.measured) {
        for (std::size_t i = 0; i < f.points.size(); ++i) {
            const PointRecord& p = f.points[i];
            out << f.label << ',' << fit::shapeName(f.actual.shape) << ',' << i + 1;
            for (int k = 0; k < 3; ++k)
                out << ',' << fixed(p.surface[k], d);
            for (int k = 0; k < 3; ++k)
                out << ',' << fixed(p.approach[k], 6);
            out << ',' << fixed(p.deviation, d) << ',' << fixed(p.residual, d);
            for (int k = 0; k < 3; ++k)
                out << ',' << fixed(p.tipCentre[k], 6);
            out << ',' << f.sensor << '\n';
        }
    }
}

} // namespace report
