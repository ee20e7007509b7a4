// SVG plots of a run: the part from above with the points coloured by deviation, and a bar chart of
// the points' deviations per feature. Plain SVG 1.1 with text in a common sans-serif font.

#include "dmis_output.h"
#include "reports.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace report {

namespace {

// Escapes &, <, > and double quotes, because text goes into element content and into double-quoted
// attributes. Single quotes pass through unchanged.
std::string esc(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Coordinates and sizes are written with one decimal, which is enough for pixel positions.
std::string n1(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Smallest 1, 2 or 5 times a power of ten that is at least v.
double niceCeil(double v) {
    // Also returns 1 for NaN, because the negated comparison is true for NaN.
    if (!(v > 0.0))
        return 1.0;
    // p is the power of ten at or below v. For v = 0.0037, log10 is about -2.43, the floor is -3
    // and p = 0.001; the candidates 0.001 and 0.002 are too small, so 0.005 is returned. The 1e-12
    // slack lets a v that rounds just above m·p still pick m·p.
    const double p = std::pow(10.0, std::floor(std::log10(v)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= v * (1.0 - 1e-12))
            return m * p;
    return 10.0 * p;
}

// Tick step giving about `count` ticks over span.
double tickStep(double span, int count) {
    // For example, span 37 with count 8 gives 4.625, which niceCeil raises to 5.
    return niceCeil(span / count);
}

// Deviation colour: blue (negative) through light grey (zero) to red (positive); t in [-1, 1].
std::string colour(double t) {
    // |t| is the fraction of the way from grey to the end colour. At t = 0.5 the red channel is
    // 221 + (178 − 221)·0.5 = 199.5, truncated to 199, giving #c77c83. At t = 0 the result is the
    // grey #dddddd.
    t = std::clamp(t, -1.0, 1.0);
    const double mid[3] = {221, 221, 221};
    const double neg[3] = {33, 102, 172};
    const double pos[3] = {178, 24, 43};
    const double* end = t < 0.0 ? neg : pos;
    const double a = std::fabs(t);
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<int>(mid[0] + (end[0] - mid[0]) * a),
                  static_cast<int>(mid[1] + (end[1] - mid[1]) * a),
                  static_cast<int>(mid[2] + (end[2] - mid[2]) * a));
    return buf;
}

// Deviations are shown in micrometres for metric runs, in the run's unit otherwise.
struct DeviationUnit {
    double factor;
    std::string name;
    int decimals;
};

// Only "mm" switches to micrometres (factor 1000, one decimal). cm, m, inch and feet keep factor 1
// and the run's length decimals.
DeviationUnit deviationUnit(const RunRecord& run) {
    if (run.units == "mm")
        return {1000.0, "\xC2\xB5m", 1};
    return {1.0, run.units, run.decimals};
}

// The viewBox equals the pixel size, so every coordinate written later is in pixels. The white
// rectangle gives the image an opaque background.
std::string svgHeader(int width, int height) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
           std::to_string(width) + " " + std::to_string(height) +
           "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n<rect width=\"100%\" "
           "height=\"100%\" "
           "fill=\"white\"/>\n";
}

// x and y are written with one decimal and s is escaped. extra is inserted raw as attribute text
// and must start with a space.
std::string text(double x, double y, const std::string& s, int size, const std::string& anchor = "start",
                 const std::string& extra = "") {
    return "<text x=\"" + n1(x) + "\" y=\"" + n1(y) + "\" font-size=\"" + std::to_string(size) +
           "\" text-anchor=\"" + anchor + "\"" + extra + ">" + esc(s) + "</text>\n";
}

// Colour legend: vertical bar from +scale (top) to -scale (bottom).
std::string legend(double x, double y, double height, double scale, const DeviationUnit& u) {
    // Eleven stops at 0 %..100 % carry colour(1 − k/5): k = 0 is +1 (red, top), k = 5 is 0 (grey)
    // and k = 10 is −1 (blue, bottom). The gradient id "dev" is fixed, so a document holds one
    // legend.
    std::ostringstream s;
    s << "<defs><linearGradient id=\"dev\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">";
    for (int k = 0; k <= 10; ++k)
        s << "<stop offset=\"" << k * 10 << "%\" stop-color=\"" << colour(1.0 - k / 5.0) << "\"/>";
    s << "</linearGradient></defs>\n";
    s << "<rect x=\"" << n1(x) << "\" y=\"" << n1(y) << "\" width=\"22\" height=\"" << n1(height)
      << "\" fill=\"url(#dev)\" stroke=\"#444\"/>\n";
    s << text(x, y - 30, "deviation", 14);
    s << text(x, y - 12, "(" + u.name + ")", 13);
    // Five ticks at +scale, +scale/2, 0, −scale/2 and −scale, spaced a quarter of the height
    // apart. Values are converted by the unit factor and signed with %+. Zero is printed as a
    // plain 0 so it never shows as +0.0.
    for (int k = 0; k <= 4; ++k) {
        const double v = scale * (1.0 - k / 2.0);
        const double ty = y + height * k / 4.0;
        s << "<line x1=\"" << n1(x + 22) << "\" y1=\"" << n1(ty) << "\" x2=\"" << n1(x + 28) << "\" y2=\""
          << n1(ty) << "\" stroke=\"#444\"/>\n";
        char buf[32];
        std::snprintf(buf, sizeof buf, "%+.*f", u.decimals, v * u.factor);
        s << text(x + 32, ty + 5, std::fabs(v) < 1e-15 ? "0" : buf, 13);
    }
    return s.str();
}

} // namespace

// Draws the plan view by dropping z. It first finds the extent of points and outlines and the
// largest deviation, then fixes one scale for both axes. It draws grid, ticks, origin axes, dashed
// nominal outlines, coloured points, merged labels and the legend, in that order.
void writePartViewSvg(const RunRecord& run, std::ostream& out) {
    const int width = 1000, height = 760;
    const double left = 80, right = 190, top = 70, bottom = 70;
    const DeviationUnit du = deviationUnit(run);

    // Extent: every point and every nominal outline seen from above.
    double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
    // Grows the bounding box; the ±1e300 start values are replaced by the first call.
    auto include = [&](double x, double y) {
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
    };
    double devMax = 0.0;
    for (const FeatureRecord& f : run.measured) {
        for (const PointRecord& p : f.points) {
            include(p.surface.x(), p.surface.y());
            devMax = std::max(devMax, std::fabs(p.deviation));
        }
        const Geometry& g = f.nominal;
        // Vertical means the nominal axis is within about 8° of Z, since |z| > 0.99. Only vertical
        // circles and cylinders look like circles from above, while spheres always do.
        const bool vertical = std::fabs(g.direction.normalized().z()) > 0.99;
        if ((g.shape == fit::Shape::Circle || g.shape == fit::Shape::Cylinder ||
             g.shape == fit::Shape::Sphere) &&
            (vertical || g.shape == fit::Shape::Sphere)) {
            // The outline's bounding square, location ± radius, is added to the extent.
            include(g.location.x() - g.diameter / 2.0, g.location.y() - g.diameter / 2.0);
            include(g.location.x() + g.diameter / 2.0, g.location.y() + g.diameter / 2.0);
        }
    }
    std::ostringstream s;
    s << svgHeader(width, height);
    s << text(width / 2.0, 30, run.title.empty() ? run.programFile : run.title, 18, "middle",
              " font-weight=\"bold\"");
    s << text(width / 2.0, 52,
              "Seen from above (+Z) in " + run.frame + ", " + run.units +
                  "; points coloured by deviation from nominal",
              14, "middle");
    // When there are no points and no outline, include never ran and xmin stays above xmax, so a
    // message is drawn instead of a plot.
    if (xmin > xmax) {
        s << text(width / 2.0, height / 2.0, "No points measured", 16, "middle");
        s << "</svg>\n";
        out << s.str();
        return;
    }
    // The floor (0.001 for mm, 1e-5 otherwise) keeps the scale non-zero when every deviation is
    // zero. For example, a largest deviation of 0.0137 mm becomes 0.02, and the legend reads ±20
    // µm.
    const double scaleMax = niceCeil(std::max(devMax, du.factor == 1000.0 ? 0.001 : 1e-5));
    // Equal scales on both axes, the drawing centred in the plot area, 8 % margin.
    const double plotW = width - left - right, plotH = height - top - bottom;
    // The 1e-6 minimum keeps a single point, or points on one line, from giving a zero span and an
    // infinite scale.
    double spanX = std::max(xmax - xmin, 1e-6), spanY = std::max(ymax - ymin, 1e-6);
    const double cx = (xmin + xmax) / 2.0, cy = (ymin + ymax) / 2.0;
    // k is pixels per unit. Multiplying by 1.16 leaves 8 % on each side, and the smaller ratio
    // keeps both axes equal. Example: the plot area is 730 × 620; spans 100 × 50 give min(730/116,
    // 620/58) = min(6.29, 10.69) = 6.29.
    const double k = std::min(plotW / (spanX * 1.16), plotH / (spanY * 1.16));
    // The spans are widened to fill the whole plot area at that scale, so the drawing stays
    // centred on cx, cy.
    spanX = plotW / k;
    spanY = plotH / k;
    const double x0 = cx - spanX / 2.0, y0 = cy - spanY / 2.0;
    auto px = [&](double x) { return left + (x - x0) * k; };
    // The Y axis is flipped because SVG y grows downward.
    auto py = [&](double y) { return top + plotH - (y - y0) * k; };

    // Grid and ticks.
    const double step = tickStep(std::max(spanX, spanY), 8);
    s << "<g stroke=\"#e4e4e4\" stroke-width=\"1\">\n";
    // Starts at the first multiple of step at or above x0. The 1e-9 slack keeps a last line that
    // lands exactly on the edge.
    for (double x = std::ceil(x0 / step) * step; x <= x0 + spanX + 1e-9; x += step)
        s << "<line x1=\"" << n1(px(x)) << "\" y1=\"" << n1(top) << "\" x2=\"" << n1(px(x)) << "\" y2=\""
          << n1(top + plotH) << "\"/>\n";
    for (double y = std::ceil(y0 / step) * step; y <= y0 + spanY + 1e-9; y += step)
        s << "<line x1=\"" << n1(left) << "\" y1=\"" << n1(py(y)) << "\" x2=\"" << n1(left + plotW)
          << "\" y2=\"" << n1(py(y)) << "\"/>\n";
    s << "</g>\n";
    s << "<rect x=\"" << n1(left) << "\" y=\"" << n1(top) << "\" width=\"" << n1(plotW) << "\" height=\""
      << n1(plotH) << "\" fill=\"none\" stroke=\"#444\"/>\n";
    for (double x = std::ceil(x0 / step) * step; x <= x0 + spanX + 1e-9; x += step)
        s << text(px(x), top + plotH + 20, fixed(x, step < 1.0 ? 2 : 0), 13, "middle");
    for (double y = std::ceil(y0 / step) * step; y <= y0 + spanY + 1e-9; y += step)
        s << text(left - 8, py(y) + 5, fixed(y, step < 1.0 ? 2 : 0), 13, "end");
    s << text(left + plotW / 2.0, height - 18, "X (" + run.units + ")", 14, "middle");
    // The Y caption is rotated −90° about its own anchor so it reads bottom to top.
    s << text(22, top + plotH / 2.0, "Y (" + run.units + ")", 14, "middle",
              " transform=\"rotate(-90 22 " + n1(top + plotH / 2.0) + ")\"");

    // Origin axes of the coordinate system, when in view.
    if (0.0 >= x0 && 0.0 <= x0 + spanX && 0.0 >= y0 && 0.0 <= y0 + spanY) {
        const double ox = px(0.0), oy = py(0.0);
        s << "<g stroke=\"#2a7f2a\" stroke-width=\"2\" fill=\"#2a7f2a\">\n";
        s << "<line x1=\"" << n1(ox) << "\" y1=\"" << n1(oy) << "\" x2=\"" << n1(ox + 40) << "\" y2=\""
          << n1(oy) << "\"/>\n<line x1=\"" << n1(ox) << "\" y1=\"" << n1(oy) << "\" x2=\"" << n1(ox)
          << "\" y2=\"" << n1(oy - 40) << "\"/>\n</g>\n";
        s << text(ox + 44, oy + 5, "X", 13, "start", " fill=\"#2a7f2a\"");
        s << text(ox - 4, oy - 44, "Y", 13, "start", " fill=\"#2a7f2a\"");
    }

    // Nominal outlines, then points, then labels on top.
    for (const FeatureRecord& f : run.measured) {
        const Geometry& g = f.nominal;
        const bool vertical = std::fabs(g.direction.normalized().z()) > 0.99;
        // Same outline test as in the extent pass. The radius in pixels is diameter/2 · k.
        if ((g.shape == fit::Shape::Circle || g.shape == fit::Shape::Cylinder ||
             g.shape == fit::Shape::Sphere) &&
            (vertical || g.shape == fit::Shape::Sphere))
            s << "<circle cx=\"" << n1(px(g.location.x())) << "\" cy=\"" << n1(py(g.location.y()))
              << "\" r=\"" << n1(g.diameter / 2.0 * k)
              << "\" fill=\"none\" stroke=\"#888\" stroke-dasharray=\"6 4\"/>\n";
    }
    // Points are drawn after the outlines so they sit on top. colour clamps deviation/scaleMax to
    // [−1, 1].
    for (const FeatureRecord& f : run.measured)
        for (const PointRecord& p : f.points)
            s << "<circle cx=\"" << n1(px(p.surface.x())) << "\" cy=\"" << n1(py(p.surface.y()))
              << "\" r=\"5\" fill=\"" << colour(p.deviation / scaleMax)
              << "\" stroke=\"#222\" stroke-width=\"0.8\"/>\n";
    // One label per place: features at the same spot (a bore as circle and as cylinder) share it.
    struct Label {
        double x, y, r;
        std::string text;
    };
    std::vector<Label> labels;
    for (const FeatureRecord& f : run.measured) {
        const Geometry& g = f.nominal;
        // Circle, cylinder and sphere labels sit at the nominal location with the radius as
        // offset. Other shapes move to their first point when they have one, and otherwise stay at
        // the nominal location.
        Label l{g.location.x(), g.location.y(), 0.0, f.label};
        if (g.shape == fit::Shape::Circle || g.shape == fit::Shape::Cylinder || g.shape == fit::Shape::Sphere)
            l.r = g.diameter / 2.0;
        else if (!f.points.empty()) {
            l.x = f.points.front().surface.x();
            l.y = f.points.front().surface.y();
        }
        // Labels whose anchors lie under 4 pixels apart merge. Their texts are joined with a comma
        // and the larger radius is kept.
        const auto same = std::find_if(labels.begin(), labels.end(), [&l, k](const Label& o) {
            return std::hypot(o.x - l.x, o.y - l.y) * k < 4.0;
        });
        if (same == labels.end())
            labels.push_back(l);
        else {
            same->text += ", " + l.text;
            same->r = std::max(same->r, l.r);
        }
    }
    // 0.72 is close to cos 45°, so the label starts just past the circle's upper-right edge, 6 px
    // further out. The white stroke painted under the text keeps it readable over lines.
    for (const Label& l : labels)
        s << text(px(l.x) + l.r * k * 0.72 + 6, py(l.y) - l.r * k * 0.72 - 6, l.text, 13, "start",
                  " fill=\"#1a1a1a\" stroke=\"white\" stroke-width=\"3\" paint-order=\"stroke\"");
    // With the fixed sizes the legend sits at x = 860, y = 110 and is 540 px tall.
    s << legend(width - right + 50, top + 40, plotH - 80, scaleMax, du);
    s << "</svg>\n";
    out << s.str();
}

// Lays out one panel per measured feature in two columns. Each panel has a header, a zero line
// with four grid lines, and one bar per point, coloured and scaled by that panel's own deviation
// range.
void writeDeviationSvg(const RunRecord& run, std::ostream& out) {
    const DeviationUnit du = deviationUnit(run);
    const int columns = 2;
    const double panelW = 480, panelH = 230, gap = 20, top = 70;
    const int panels = static_cast<int>(run.measured.size());
    // Rows are ceil(panels / 2), at least 1, so an empty run still leaves room for its message.
    // Five features give 3 rows, a height of 70 + 3·250 + 20 = 840 and a width of 1020.
    const int rows = std::max(1, (panels + columns - 1) / columns);
    const int width = static_cast<int>(gap + columns * (panelW + gap));
    const int height = static_cast<int>(top + rows * (panelH + gap) + gap);
    std::ostringstream s;
    s << svgHeader(width, height);
    s << text(width / 2.0, 30, "Deviation of each point from the nominal", 18, "middle",
              " font-weight=\"bold\"");
    s << text(width / 2.0, 52,
              (run.title.empty() ? run.programFile : run.title) + "  (" + du.name +
                  ", positive: outside the material)",
              14, "middle");
    if (panels == 0)
        s << text(width / 2.0, top + panelH / 2.0, "No points measured", 16, "middle");
    for (int i = 0; i < panels; ++i) {
        const FeatureRecord& f = run.measured[static_cast<std::size_t>(i)];
        // Panel i goes in column i % 2 and row i / 2.
        const double ox = gap + (i % columns) * (panelW + gap);
        const double oy = top + (i / columns) * (panelH + gap);
        double devMax = 0.0;
        for (const PointRecord& p : f.points)
            devMax = std::max(devMax, std::fabs(p.deviation));
        // Each panel has its own scale, so bar heights are comparable only within one feature.
        const double scale = niceCeil(std::max(devMax, du.factor == 1000.0 ? 0.001 : 1e-5));
        const double left = ox + 62, right = ox + panelW - 12, ptop = oy + 34, pbottom = oy + panelH - 28;
        // zero is the panel's middle line, and half is the pixel height of a full-scale deviation.
        const double zero = (ptop + pbottom) / 2.0, half = (pbottom - ptop) / 2.0;
        s << "<rect x=\"" << n1(ox) << "\" y=\"" << n1(oy) << "\" width=\"" << n1(panelW) << "\" height=\""
          << n1(panelH) << "\" fill=\"#fafafa\" stroke=\"#bbb\"/>\n";
        s << text(ox + 10, oy + 22,
                  "F(" + f.label + ")  " + std::string(fit::shapeName(f.nominal.shape)) +
                      (fit::hasSide(f.nominal.shape) ? (f.nominal.inner ? " INNER" : " OUTER") : "") + ", " +
                      std::to_string(f.points.size()) + " points, form " +
                      fixed(f.formError * du.factor, du.decimals) + " " + du.name,
                  14, "start", " font-weight=\"bold\"");
        // k runs from −2 to 2 in half-scale steps. Positive k is drawn above the zero line, since
        // y = zero − half·k/2.
        for (int k = -2; k <= 2; ++k) {
            const double y = zero - half * k / 2.0;
            s << "<line x1=\"" << n1(left) << "\" y1=\"" << n1(y) << "\" x2=\"" << n1(right) << "\" y2=\""
              << n1(y) << "\" stroke=\"" << (k == 0 ? "#444" : "#e0e0e0") << "\"/>\n";
            char buf[32];
            std::snprintf(buf, sizeof buf, "%+.*f", du.decimals, scale * k / 2.0 * du.factor);
            s << text(left - 6, y + 4, k == 0 ? "0" : buf, 12, "end");
        }
        const std::size_t n = f.points.size();
        // A feature without points keeps its frame, header and grid but gets no bars.
        if (n == 0)
            continue;
        const double slot = (right - left) / static_cast<double>(n);
        // Bars take 60 % of their slot and are never narrower than 1 px.
        const double bar = std::max(1.0, slot * 0.6);
        // Labels every ceil(n/24) points keep about 24 numbers per panel. With n = 50 the step is
        // 3, so points 1, 4, 7 … are numbered.
        const std::size_t labelEvery =
            std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(n / 24.0)));
        for (std::size_t j = 0; j < n; ++j) {
            const double v = std::clamp(f.points[j].deviation / scale, -1.0, 1.0);
            const double cx = left + slot * (static_cast<double>(j) + 0.5);
            // A bar is at least 1 px tall so a zero deviation stays visible. Positive bars rise
            // from the zero line and negative ones hang below it.
            const double h = std::max(std::fabs(v) * half, 1.0);
            const double y = v >= 0.0 ? zero - h : zero;
            s << "<rect x=\"" << n1(cx - bar / 2.0) << "\" y=\"" << n1(y) << "\" width=\"" << n1(bar)
              << "\" height=\"" << n1(h) << "\" fill=\"" << colour(v)
              << "\" stroke=\"#333\" stroke-width=\"0.6\"/>\n";
            if (j % labelEvery == 0)
                s << text(cx, pbottom + 16, std::to_string(j + 1), 11, "middle");
        }
    }
    s << "</svg>\n";
    out << s.str();
}

// Each file is opened, written, flushed and checked on its own. A failure adds a message and
// leaves that path empty in the result without stopping the other files.
WrittenFiles writeAll(const RunRecord& run, const std::string& base) {
    WrittenFiles w;
    auto write = [&w](const std::string& path, auto&& writer, std::string& slot) {
        std::ofstream f(path);
        if (!f) {
            w.errors.push_back("cannot write " + path);
            return;
        }
        writer(f);
        f.flush();
        // The stream is checked after flush, so an error raised while flushing the buffered output
        // also counts as a failure.
        if (!f) {
            w.errors.push_back("cannot write " + path);
            return;
        }
        slot = path;
    };
    write(
        base + ".txt", [&run](std::ostream& o) { writeTextReport(run, o); }, w.report);
    write(
        base + "_points.csv", [&run](std::ostream& o) { writePointsCsv(run, o); }, w.points);
    write(
        base + "_view.svg", [&run](std::ostream& o) { writePartViewSvg(run, o); }, w.partView);
    write(
        base + "_deviations.svg", [&run](std::ostream& o) { writeDeviationSvg(run, o); }, w.deviations);
    return w;
}

} // namespace report
