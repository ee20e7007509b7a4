// Output formats: DMIS statements of actuals and tolerances, the readable report, the points CSV and
// the SVG plots, on records built by hand.

#include "report/dmis_output.h"
#include "report/reports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace report;
using fit::Shape;

// Builds a Geometry from positional values. Diameter, angle and length default to zero, so a case
// passes only what its shape uses: a cone's angle is the second-to-last argument and a cylinder's
// length the last.
Geometry geometry(Shape s, bool inner, Vec3 loc, Vec3 dir, double d = 0.0, double angle = 0.0,
                  double length = 0.0) {
    Geometry g;
    g.shape = s;
    g.inner = inner;
    g.location = loc;
    g.direction = dir;
    g.diameter = d;
    g.angle = angle;
    g.length = length;
    return g;
}

// Pairs a nominal and an actual geometry under one label. Every other FeatureRecord field keeps
// its default until a test sets it.
FeatureRecord feature(const std::string& label, Geometry nominal, Geometry actual) {
    FeatureRecord f;
    f.label = label;
    f.nominal = nominal;
    f.actual = actual;
    return f;
}

// fixed rounds to the given decimals. So -0.00004 at four places becomes zero and must print
// without a sign, and 20.00005 rounds up to 20.0001. NaN prints as a word, and quoted doubles an
// embedded apostrophe inside the single quotes.
TEST(DmisOutput, NumbersAndTexts) {
    EXPECT_EQ(fixed(0.00004, 4), "0.0000");
    EXPECT_EQ(fixed(-0.00004, 4), "0.0000"); // never "-0.0000"
    EXPECT_EQ(fixed(-1.5, 2), "-1.50");
    EXPECT_EQ(fixed(20.00005, 4), "20.0001");
    EXPECT_EQ(fixed(std::nan(""), 4), "NaN");
    EXPECT_EQ(quoted("it's"), "'it''s'");
}

TEST(DmisOutput, FeatureStatementsPerShape) {
    // Both NumberFormat fields are four decimals here. Direction cosines print with six places in
    // every expected string, including the two-decimal check at the end.
    const NumberFormat f{4, 4};
    struct Case {
        FeatureRecord record;
        bool actual;
        std::string expected;
    };
    // The unbounded line carries a working plane, which its statement appends after the direction
    // as 0,0,1.
    FeatureRecord line = feature("L", geometry(Shape::Line, false, {0, -40, -20}, {1, 0, 0}),
                                 geometry(Shape::Line, false, {0, -40.001, -20}, {1, 0, 0}));
    line.workingPlane = Vec3(0, 0, 1);
    // The copy becomes bounded with a zero working plane. Its statement then lists start and end
    // points instead of direction and plane: lineEnd on the nominal side, actualLineEnd on the
    // actual side.
    FeatureRecord bounded = line;
    bounded.bounded = true;
    bounded.workingPlane = Vec3::Zero();
    bounded.lineEnd = Vec3(120, -40, -20);
    bounded.actualLineEnd = Vec3(120, -40.002, -20);
    // Without a pole the sphere statement gives only centre and diameter. The polar copy below
    // also shows the direction before the diameter.
    FeatureRecord sphere = feature("S", geometry(Shape::Sphere, false, {310, 210, 90}, {0, 0, 1}, 25),
                                   geometry(Shape::Sphere, false, {310.001, 210, 90}, {0, 0, 1}, 25.002));
    FeatureRecord polar = sphere;
    polar.hasPole = true;
    // The cone's actual angle 90.01234 prints as 90.0123, and coneFrom and coneTo follow it as
    // 2.0000 and 8.0000.
    FeatureRecord cone = feature("K", geometry(Shape::Cone, true, {0, 0, 0}, {0, 0, 1}, 0, 90),
                                 geometry(Shape::Cone, true, {0, 0, 0.001}, {0, 0, 1}, 0, 90.01234));
    cone.coneFrom = 2;
    cone.coneTo = 8;
    // TOP has direction (0,0,2) yet prints 0,0,1, and its empty actual is never used because only
    // the nominal is asked for. The first cylinder prints its length 25. The second has length
    // zero and ends at the diameter.
    const std::vector<Case> cases = {
        {feature("P", geometry(Shape::Point, false, {1, 2, 3}, {0, 0, 1}),
                 geometry(Shape::Point, false, {1, 2, 3.0004}, {0, 0, 1})),
         true, "FA(P)=FEAT/POINT,CART,1.0000,2.0000,3.0004,0.000000,0.000000,1.000000"},
        {feature("TOP", geometry(Shape::Plane, false, {60, 35, 0}, {0, 0, 2}), {}), false,
         "F(TOP)=FEAT/PLANE,CART,60.0000,35.0000,0.0000,0.000000,0.000000,1.000000"},
        {line, true,
         "FA(L)=FEAT/"
         "LINE,UNBND,CART,0.0000,-40.0010,-20.0000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000"},
        {bounded, true, "FA(L)=FEAT/LINE,BND,CART,0.0000,-40.0010,-20.0000,120.0000,-40.0020,-20.0000"},
        {bounded, false, "F(L)=FEAT/LINE,BND,CART,0.0000,-40.0000,-20.0000,120.0000,-40.0000,-20.0000"},
        {feature("B", geometry(Shape::Circle, true, {0, 0, 0}, {0, 0, 1}, 20),
                 geometry(Shape::Circle, true, {0, 0, 0}, {0, 0, 1}, 20.0123)),
         true, "FA(B)=FEAT/CIRCLE,INNER,CART,0.0000,0.0000,0.0000,0.000000,0.000000,1.000000,20.0123"},
        {sphere, true, "FA(S)=FEAT/SPHERE,OUTER,CART,310.0010,210.0000,90.0000,25.0020"},
        {polar, false,
         "F(S)=FEAT/SPHERE,OUTER,CART,310.0000,210.0000,90.0000,0.000000,0.000000,1.000000,25.0000"},
        {feature("Y", geometry(Shape::Cylinder, false, {60, 70, 25}, {0, 0, 1}, 30, 0, 25), {}), false,
         "F(Y)=FEAT/CYLNDR,OUTER,CART,60.0000,70.0000,25.0000,0.000000,0.000000,1.000000,30.0000,25.0000"},
        {feature("Y", geometry(Shape::Cylinder, true, {0, 0, 0}, {0, 0, 1}, 20), {}), false,
         "F(Y)=FEAT/CYLNDR,INNER,CART,0.0000,0.0000,0.0000,0.000000,0.000000,1.000000,20.0000"},
        {cone, true,
         "FA(K)=FEAT/CONE,INNER,CART,0.0000,0.0000,0.0010,0.000000,0.000000,1.000000,90.0123,2.0000,8.0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(featureStatement(c.record, c.actual, f), c.expected);
    // cases[5] is the bore B. With two decimals, 20.0123 becomes 20.01 and the location 0.00,
    // while the direction keeps six places.
    EXPECT_EQ(featureStatement(cases[5].record, true, NumberFormat{2, 2}),
              "FA(B)=FEAT/CIRCLE,INNER,CART,0.00,0.00,0.00,0.000000,0.000000,1.000000,20.01");
}

// Builds a ToleranceRecord. Nominal, qualifier, datums and features stay default unless a test
// sets them.
ToleranceRecord tolerance(std::string label, std::string kind, double lower, double upper, double actual,
                          double deviation, bool in) {
    ToleranceRecord t;
    t.label = std::move(label);
    t.kind = std::move(kind);
    t.lower = lower;
    t.upper = upper;
    t.actual = actual;
    t.deviation = deviation;
    t.inTolerance = in;
    return t;
}

TEST(DmisOutput, ToleranceStatements) {
    const NumberFormat f{4, 4};
    ToleranceRecord diam = tolerance("D", "DIAM", -0.02, 0.02, 20.0123, 0.0123, true);
    diam.nominal = 20;
    ToleranceRecord pos = tolerance("P", "POS", 0, 0.05, 0.061, 0.061, false);
    pos.qualifier = "2D";
    pos.datums = {"A", "B"};
    ToleranceRecord perp = tolerance("Q", "PERP", 0, 0.02, 0.0031, 0.0031, true);
    perp.datums = {"A"};
    ToleranceRecord dist = tolerance("DI", "DISTB", -0.1, 0.1, 119.95, -0.05, true);
    dist.nominal = 120;
    dist.qualifier = "XAXIS";
    const ToleranceRecord flat = tolerance("F", "FLAT", 0, 0.01, 0.0008, 0.0008, true);
    EXPECT_EQ(toleranceDefinition(diam, f), "T(D)=TOL/DIAM,-0.0200,0.0200");
    EXPECT_EQ(toleranceActual(diam, f), "TA(D)=TOL/DIAM,0.0123,INTOL");
    EXPECT_EQ(toleranceDefinition(pos, f), "T(P)=TOL/POS,2D,0.0500,DAT(A),DAT(B)");
    EXPECT_EQ(toleranceActual(pos, f), "TA(P)=TOL/POS,2D,0.0610,OUTOL");
    EXPECT_EQ(toleranceDefinition(perp, f), "T(Q)=TOL/PERP,0.0200,DAT(A)");
    EXPECT_EQ(toleranceActual(perp, f), "TA(Q)=TOL/PERP,0.0031,INTOL");
    EXPECT_EQ(toleranceDefinition(dist, f), "T(DI)=TOL/DISTB,NOMINL,120.0000,-0.1000,0.1000,XAXIS");
    EXPECT_EQ(toleranceActual(dist, f), "TA(DI)=TOL/DISTB,-0.0500,INTOL");
    EXPECT_EQ(toleranceDefinition(flat, f), "T(F)=TOL/FLAT,0.0100");
    EXPECT_EQ(toleranceActual(flat, f), "TA(F)=TOL/FLAT,0.0008,INTOL");
}

// A run with a bore (three points) and a plane (two points), stopped after them.
RunRecord sampleRun() {
    // The title contains '&' so the SVG test can check that it is escaped.
    RunRecord run;
    run.programFile = "part.dms";
    run.title = "Bores & planes";
    run.frame = "D(PART)";
    // The actual bore is off by (0.001, -0.002) and measures 20.05. That is 0.05 over nominal,
    // outside the ±0.02 DIAM20 limits, so the tolerance is out.
    FeatureRecord bore = feature("B1", geometry(Shape::Circle, true, {0, 0, 0}, {0, 0, 1}, 20),
                                 geometry(Shape::Circle, true, {0.001, -0.002, 0}, {0, 0, 1}, 20.05));
    bore.formError = 0.0021;
    bore.sensor = "A0B0";
    // The points sit at 0, 2 and 4 radians on radius 10. For i = 0 the surface is (10,0,-5), the
    // approach (1,0,0) and the tip (298,240,55), which is exactly the first CSV row.
    for (int i = 0; i < 3; ++i) {
        PointRecord p;
        p.surface = Vec3(10.0 * std::cos(i * 2.0), 10.0 * std::sin(i * 2.0), -5);
        p.approach = Vec3(std::cos(i * 2.0), std::sin(i * 2.0), 0);
        p.tipCentre = Vec3(290 + 8 * std::cos(i * 2.0), 240 + 8 * std::sin(i * 2.0), 55);
        p.deviation = (i - 1) * 0.004; // -4, 0, +4 micrometres
        p.residual = (i - 1) * 0.001;
        bore.points.push_back(p);
    }
    FeatureRecord top = feature("TOP", geometry(Shape::Plane, false, {60, 35, 0}, {0, 0, 1}),
                                geometry(Shape::Plane, false, {60, 35, 0.0005}, {0, 0, 1}));
    // The two plane points are at x = -30 and x = 150. The second is the one the CSV test checks
    // by prefix.
    for (int i = 0; i < 2; ++i) {
        PointRecord p;
        p.surface = Vec3(-30 + 180 * i, -30, 0.0005);
        p.deviation = 0.0005;
        top.points.push_back(p);
    }
    // nominalOnly holds one flag per entry of features. With false, the report shows B1 as FA(B1)
    // with its actuals.
    OutputRecord o;
    o.line = 42;
    o.frame = "D(PART)";
    o.features = {bore};
    o.nominalOnly = {false};
    ToleranceRecord diam = tolerance("DIAM20", "DIAM", -0.02, 0.02, 20.05, 0.05, false);
    diam.nominal = 20;
    diam.features = {"B1"};
    o.tolerances = {diam};
    // The output lists only the bore, while measured holds both features. The summary's 2 features
    // and 5 points come from measured.
    run.outputs = {o};
    run.measured = {bore, top};
    // An incomplete run with a stop reason makes the report say STOPPED and print the reason on
    // the next line.
    run.completed = false;
    run.stopReason = "part.dms:50: F(B2) point 2: emergency stop";
    return run;
}

// std::getline drops the separators. A trailing newline yields no empty last element.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// The match is on the whole line, so the expected strings also pin the column spacing.
bool hasLine(const std::vector<std::string>& ls, const std::string& l) {
    return std::find(ls.begin(), ls.end(), l) != ls.end();
}

// Deviation columns are actual minus nominal, for example Y is -0.0020 - 0.0000. The tolerance row
// has nominal, limits, actual, deviation and OUT, and the summary counts it as 0 in and 1 out.
TEST(TextReport, ShowsNominalActualDeviationToleranceAndTheStop) {
    std::ostringstream s;
    writeTextReport(sampleRun(), s);
    const auto ls = lines(s.str());
    for (const char* l : {
             "Program   part.dms",
             "Result    STOPPED: 2 features, 5 points; 1 tolerances, 0 in, 1 out",
             "          part.dms:50: F(B2) point 2: emergency stop",
             "OUTPUT, line 42 (D(PART))",
             "  FA(B1)  CIRCLE INNER  3 points  form error 0.0021  sensor S(A0B0)",
             "    X               0.0000        0.0010        0.0010",
             "    Y               0.0000       -0.0020       -0.0020",
             "    D              20.0000       20.0500        0.0500",
             "  TA(DIAM20)      DIAM        B1                       20.0000   -0.0200    0.0200    20.0500  "
             "   0.0500   OUT",
             "  B1              CIRCLE INNER        3      0.0010     -0.0020      0.0000   D 20.0500    "
             "0.0021  S(A0B0)",
         })
        EXPECT_TRUE(hasLine(ls, l)) << "missing: '" << l << "' in\n" << s.str();
}

// A refused run has no features. The result line says REFUSED and each finding follows on its own
// indented line.
TEST(TextReport, RefusedRunListsTheFindings) {
    RunRecord run;
    run.programFile = "bad.dms";
    run.refused = {"bad.dms:7: F(X) is not defined", "bad.dms:9: ENDMES without MEAS"};
    std::ostringstream s;
    writeTextReport(run, s);
    const auto ls = lines(s.str());
    EXPECT_TRUE(hasLine(ls, "Result    REFUSED: the program was not run, nothing moved"));
    EXPECT_TRUE(hasLine(ls, "          bad.dms:7: F(X) is not defined"));
    EXPECT_TRUE(hasLine(ls, "          bad.dms:9: ENDMES without MEAS"));
}

// One header plus five point rows gives six lines. Values have six decimals, numbering starts at 1
// within each feature, and the sensor appears bare rather than as S(...).
TEST(PointsCsv, OneRowPerPointWithItsValues) {
    std::ostringstream s;
    writePointsCsv(sampleRun(), s);
    const auto ls = lines(s.str());
    ASSERT_EQ(ls.size(), 6u);
    EXPECT_EQ(ls[0], "feature,shape,point,x,y,z,i,j,k,deviation,residual,tip_x,tip_y,tip_z,sensor");
    EXPECT_EQ(ls[1],
              "B1,CIRCLE,1,10.000000,0.000000,-5.000000,1.000000,0.000000,0.000000,-0.004000,-0.001000,"
              "298.000000,240.000000,55.000000,A0B0");
    // The second TOP point has x = -30 + 180 = 150.
    EXPECT_EQ(ls[5].substr(0, 16), "TOP,PLANE,2,150.");
}

// The search restarts one character after each hit, so overlapping occurrences are counted too.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

TEST(Plots, PartViewColoursEveryPointAndEscapesText) {
    std::ostringstream s;
    writePartViewSvg(sampleRun(), s);
    const std::string svg = s.str();
    // rfind from position 0 only succeeds when the text starts with the XML prologue.
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    EXPECT_EQ(count(svg, "r=\"5\" fill=\"#"), 5u); // one dot per point
    // Deviations -4, 0, +4 um on a scale of 5 um: the largest are 80 % of the way to the ends.
    EXPECT_EQ(count(svg, "fill=\"#dddddd\""), 1u); // zero deviation (the bore's middle point)
    // The raw title must not appear; only its escaped form may.
    EXPECT_NE(svg.find("Bores &amp; planes"), std::string::npos);
    EXPECT_EQ(svg.find("Bores & planes"), std::string::npos);
    EXPECT_NE(svg.find(">B1</text>"), std::string::npos);
    EXPECT_NE(svg.find(">+5.0</text>"), std::string::npos);     // legend end, micrometres
    EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos); // the bore's nominal outline

    // A run with no points still yields a document, with a notice instead of dots.
    RunRecord empty;
    std::ostringstream e;
    writePartViewSvg(empty, e);
    EXPECT_NE(e.str().find("No points measured"), std::string::npos);
}

TEST(Plots, DeviationChartHasAPanelPerFeatureAndABarPerPoint) {
    std::ostringstream s;
    writeDeviationSvg(sampleRun(), s);
    const std::string svg = s.str();
    // Each of the five points draws one bar at this stroke width, so the count equals the number
    // of points.
    EXPECT_EQ(count(svg, "stroke-width=\"0.6\""), 5u);
    // The bore's form error 0.0021 is shown in micrometres as 2.1. TOP has no form error set, so
    // its panel title ends at the point count.
    EXPECT_NE(svg.find("F(B1)  CIRCLE INNER, 3 points, form 2.1 \xC2\xB5m"), std::string::npos);
    EXPECT_NE(svg.find("F(TOP)  PLANE, 2 points"), std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

TEST(Plots, WriteAllWritesFourFilesOrSaysWhichFailed) {
    const auto dir = std::filesystem::temp_directory_path() / "report_write_all";
    // The directory is cleared first so files from an earlier run cannot pass the size checks.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // File names come from the base path plus a suffix per output. The report becomes run.txt, as
    // checked below.
    const WrittenFiles w = writeAll(sampleRun(), (dir / "run").string());
    EXPECT_TRUE(w.errors.empty());
    for (const std::string& p : {w.report, w.points, w.partView, w.deviations}) {
        ASSERT_FALSE(p.empty());
        // Over 100 bytes shows each file received real content, not just an opened handle.
        EXPECT_GT(std::filesystem::file_size(p), 100u) << p;
    }
    EXPECT_EQ(w.report, (dir / "run.txt").string());
    // The missing directory makes all four writes fail. Each failure adds one error and leaves its
    // path empty.
    const WrittenFiles bad = writeAll(sampleRun(), (dir / "missing" / "run").string());
    EXPECT_EQ(bad.errors.size(), 4u);
    EXPECT_TRUE(bad.report.empty());
}

} // namespace
