#pragma once
// A DMIS program as the parser gives it: one typed statement per DMIS statement, in program order,
// each with its file and line. Numbers are kept as written (program units, program angle units); the
// interpreter converts them with the units in force when the statement runs.

#include "fit/geometry.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace dmis {

using fit::Vec3;

struct Location {
    Location() = default;
    Location(std::string f, int l) : file(std::move(f)), line(l) {}
    std::string file;
    int line = 0;
};

// "file:line: reason", the form every refusal and runtime error takes.
struct Diagnostic {
    Diagnostic() = default;
    Diagnostic(Location w, std::string r) : where(std::move(w)), reason(std::move(r)) {}
    Location where;
    std::string reason;
    std::string text() const;
};

// A label reference such as F(BORE1): kind "F", name "BORE1". Kinds: F FA S SA T TA D DA DAT DID.
struct LabelRef {
    std::string kind;
    std::string name;
    std::string text() const { return kind + "(" + name + ")"; }
    bool operator==(const LabelRef&) const = default;
};

enum class LengthUnit { Millimetre, Centimetre, Metre, Inch, Foot };
enum class AngleUnit { Degree, Radian };

struct DmisMn {
    std::string title;
    std::string version;
};
struct FilNam {
    std::string name;
    std::string version;
};
struct EndFil {};
struct Units {
    LengthUnit length = LengthUnit::Millimetre;
    AngleUnit angle = AngleUnit::Degree;
};
enum class ModeKind { AutoProgMan, ProgMan, Manual };
struct Mode {
    ModeKind kind = ModeKind::AutoProgMan;
};
struct Goto {
    bool incremental = false;
    Vec3 target = Vec3::Zero();    // absolute: tip centre in the current coordinate system
    double distance = 0.0;         // incremental: distance along direction
    Vec3 direction = Vec3::Zero(); // incremental: direction in the current coordinate system
};
enum class SpeedUnit { MillimetresPerSecond, MetresPerMinute, InchesPerSecond, InchesPerMinute, Percent };
struct Fedrat {
    bool measuring = false; // MESVEL (touch speed) rather than POSVEL (positioning)
    SpeedUnit unit = SpeedUnit::MillimetresPerSecond;
    double value = 0.0;
};
struct SnsDef {
    std::string label;
    bool indexed = false;              // INDEX (head angles) rather than FIXED
    double tilt = 0.0, rotation = 0.0; // INDEX: head angles A and B
    Vec3 offset = Vec3::Zero();        // FIXED: where the stylus starts, from the head centre
    Vec3 stem = Vec3::UnitZ();         // stylus direction from the tip towards the head
    double length = 0.0;               // stylus length, head (or offset point) to tip centre
    double diameter = 0.0;             // tip diameter
};
struct SnsLct {
    LabelRef sensor; // S(x) or SA(x)
};
enum class SnsetKind { Approach, Retract, Search, Depth, Clearance };
struct SnsetItem {
    SnsetKind kind = SnsetKind::Approach;
    std::optional<double> value; // none: CLRSRF,OFF
};
struct SnSet {
    std::vector<SnsetItem> items;
};
struct SnsMnt {
    Vec3 xVector = Vec3::UnitX();
    Vec3 zVector = Vec3::UnitZ();
    Vec3 offset = Vec3::Zero();
};
struct FeatDef {
    std::string label;
    fit::Geometry nominal;               // in program units, current coordinate system
    bool bounded = false;                // LINE,BND
    Vec3 lineEnd = Vec3::Zero();         // LINE,BND: second end point
    Vec3 workingPlane = Vec3::Zero();    // LINE: normal of the plane the line lies in (zero: not given)
    bool hasPole = false;                // SPHERE: direction given
    double coneFrom = 0.0, coneTo = 0.0; // CONE: distances from the apex where points go (0,0: not given)
};
struct Meas {
    LabelRef feature;
    fit::Shape shape = fit::Shape::Point;
    int count = 0;
};
struct PtMeas {
    Vec3 point = Vec3::Zero();
    std::optional<Vec3> normal; // outward surface normal; the probe approaches against it
};
struct EndMes {};
struct DatDef {
    LabelRef feature; // FA(x) or F(x)
    std::string datum;
};
enum class Axis { X, Y, Z };
struct DatsetTerm {
    Axis axis = Axis::X;
    bool origin = false; // xORIG rather than xDIR
};
struct DatsetItem {
    LabelRef reference; // DAT(A) or FA(x)
    std::vector<DatsetTerm> terms;
};
struct DatSet {
    std::string label;
    bool machine = false; // DATSET/MCS
    std::vector<DatsetItem> items;
};
struct TransItem {
    Axis axis = Axis::X;
    std::optional<double> value;     // new origin at this coordinate
    std::optional<LabelRef> feature; // new origin at this feature's coordinate
};
struct Trans {
    std::string label;
    std::vector<TransItem> items;
};
struct Rotate {
    std::string label;
    Axis axis = Axis::Z;
    double angle = 0.0;
};
struct SaveDatum {
    LabelRef datum; // DA(x)
};
struct RecallDatum {
    LabelRef datum; // D(x) or DA(x)
};
enum class TolKind {
    Diameter,
    Position,
    Flatness,
    Straightness,
    Circularity,
    Cylindricity,
    Perpendicularity,
    Parallelism,
    Distance
};
enum class DistanceAxis { PointToPoint, X, Y, Z };
struct TolDef {
    std::string label;
    TolKind kind = TolKind::Diameter;
    double lower = 0.0, upper = 0.0; // DIAM, DISTB: limits of the deviation
    double zone = 0.0;               // form, orientation, position: tolerance zone
    double nominal = 0.0;            // DISTB: nominal distance
    bool threeD = false;             // POS: 3D rather than 2D
    DistanceAxis axis = DistanceAxis::PointToPoint;
    std::vector<std::string> datums; // PERP, PARLEL, POS: datum letters
};
struct Output {
    std::vector<LabelRef> items; // FA(x), F(x), TA(t), T(t)
};
enum class TextKind { OutputFile, Operator, Display };
struct Text {
    TextKind kind = TextKind::Operator;
    std::string text;
};
struct Disply {
    bool terminal = false; // output statements are echoed to the operator
};
struct PrComp {
    bool on = true;
};
struct DecPl {
    std::optional<int> lengths; // ALL, LENGTH, DIST
    std::optional<int> angles;  // ALL, ANGLE
};
enum class DeviceKind { Storage, Terminal, Printer };
struct Device {
    std::string label;
    DeviceKind kind = DeviceKind::Storage;
    std::string path;
};
struct Open {
    LabelRef device;
    bool append = false;
};
struct Close {
    LabelRef device;
};

using StatementBody =
    std::variant<DmisMn, FilNam, EndFil, Units, Mode, Goto, Fedrat, SnsDef, SnsLct, SnSet, SnsMnt, FeatDef,
                 Meas, PtMeas, EndMes, DatDef, DatSet, Trans, Rotate, SaveDatum, RecallDatum, TolDef, Output,
                 Text, Disply, PrComp, DecPl, Device, Open, Close>;

struct Statement {
    Location where;
    std::string text; // the statement as written (continuations joined, comment removed)
    StatementBody body;
};

struct Program {
    std::string file;
    std::vector<Statement> statements;
};

} // namespace dmis
