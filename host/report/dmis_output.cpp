/*
 * Formats nominal and measured features and tolerances as DMIS output statements, and writes such
 * lines to a file. fixed and quoted make the number and text tokens. featureStatement picks a
 * record's nominal or actual geometry and appends the fields for its shape. toleranceDefinition
 * and toleranceActual build the T() and TA() pair for one tolerance. DmisOutputFile owns a C file
 * handle that can be moved but not copied; the handle is closed before a reopen and on
 * destruction, and flushed after every line.
 */
#include "dmis_output.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

namespace report {

std::string fixed(double value, int decimals) {
    // Infinite and NaN inputs both give the text NaN instead of the inf or nan spellings that
    // printf would produce.
    if (!std::isfinite(value))
        return "NaN";
    char buf[64];
    // The precision comes from decimals through the '*', so fixed(2.5, 3) gives 2.500.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    // For example, -0.00004 with 4 decimals prints as -0.0000; when only minus signs, zeros and
    // the point remain, the sign is erased and the result is 0.0000.
    std::string s = buf;
    // "-0.0000" is zero.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

// Each embedded single quote is written twice, so a'b becomes 'a''b'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

namespace {

// A comma goes in only once out is non-empty; the parts passed here come from fixed, which never
// returns an empty string.
std::string join(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty())
            out += ',';
        out += p;
    }
    return out;
}

std::string xyz(const Vec3& v, int d) {
    return join({fixed(v.x(), d), fixed(v.y(), d), fixed(v.z(), d)});
}

// A non-zero vector is written as a unit vector and a zero vector stays 0,0,0. It uses at least
// six decimals, or decimals + 2 when that is larger: 4 gives 6 and 5 gives 7.
std::string ijk(const Vec3& v, const NumberFormat& f) {
    const Vec3 u = v.norm() > 0.0 ? Vec3(v.normalized()) : v;
    return xyz(u, std::max(6, f.decimals + 2));
}

} // namespace

// Lengths use f.decimals and the cone angle uses f.angleDecimals; each shape appends its own
// fields after the shape name.
std::string featureStatement(const FeatureRecord& r, bool actual, const NumberFormat& f) {
    const Geometry& g = actual ? r.actual : r.nominal;
    const int d = f.decimals;
    std::string s =
        std::string(actual ? "FA(" : "F(") + r.label + ")=FEAT/" + std::string(fit::shapeName(g.shape));
    const std::string side = g.inner ? "INNER" : "OUTER";
    switch (g.shape) {
    case fit::Shape::Point:
    case fit::Shape::Plane:
        s += ",CART," + xyz(g.location, d) + "," + ijk(g.direction, f);
        break;
    case fit::Shape::Line:
        // A bounded line is written as its two end points, with location as the first end; the
        // actual statement takes actualLineEnd instead of lineEnd.
        if (r.bounded)
            s += ",BND,CART," + xyz(g.location, d) + "," + xyz(actual ? r.actualLineEnd : r.lineEnd, d);
        else
            s += ",UNBND,CART," + xyz(g.location, d) + "," + ijk(g.direction, f);
        // The working-plane vector is appended only when it is non-zero.
        if (r.workingPlane.norm() > 0.0)
            s += "," + ijk(r.workingPlane, f);
        break;
    case fit::Shape::Circle:
        s += "," + side + ",CART," + xyz(g.location, d) + "," + ijk(g.direction, f) + "," +
             fixed(g.diameter, d);
        break;
    case fit::Shape::Sphere:
        s += "," + side + ",CART," + xyz(g.location, d) + ",";
        // A sphere carries its direction only when hasPole is set; otherwise the diameter follows
        // the location directly.
        if (r.hasPole)
            s += ijk(g.direction, f) + ",";
        s += fixed(g.diameter, d);
        break;
    case fit::Shape::Cylinder:
        s += "," + side + ",CART," + xyz(g.location, d) + "," + ijk(g.direction, f) + "," +
             fixed(g.diameter, d);
        // The length is written only when it is positive.
        if (g.length > 0.0)
            s += "," + fixed(g.length, d);
        break;
    case fit::Shape::Cone:
        s += "," + side + ",CART," + xyz(g.location, d) + "," + ijk(g.direction, f) + "," +
             fixed(g.angle, f.angleDecimals);
        // The from/to pair is written only when the two values differ, so two zeros leave it out.
        if (r.coneFrom != r.coneTo)
            s += "," + fixed(r.coneFrom, d) + "," + fixed(r.coneTo, d);
        break;
    }
    return s;
}

namespace {

// Each datum becomes ",DAT(x)", in list order; an empty list adds nothing.
std::string datumsOf(const ToleranceRecord& t) {
    std::string s;
    for (const std::string& d : t.datums)
        s += ",DAT(" + d + ")";
    return s;
}

} // namespace

// DIAM writes lower and upper; DISTB writes NOMINL, nominal, lower, upper and the qualifier; POS
// writes the qualifier, the zone and the datums; every other kind writes the zone and the datums.
std::string toleranceDefinition(const ToleranceRecord& t, const NumberFormat& f) {
    const int d = f.decimals;
    std::string s = "T(" + t.label + ")=TOL/" + t.kind;
    if (t.kind == "DIAM")
        s += "," + fixed(t.lower, d) + "," + fixed(t.upper, d);
    else if (t.kind == "DISTB")
        s += ",NOMINL," + fixed(t.nominal, d) + "," + fixed(t.lower, d) + "," + fixed(t.upper, d) + "," +
             t.qualifier;
    else if (t.kind == "POS")
        s += "," + t.qualifier + "," + fixed(t.upper, d) + datumsOf(t);
    else
        s += "," + fixed(t.upper, d) + datumsOf(t);
    return s;
}

// For DIAM and DISTB the value is the deviation from nominal, for other kinds the measured value.
// With 4 decimals, a DIAM record with deviation 0.012 gives TA(x)=TOL/DIAM,0.0120 followed by
// INTOL or OUTOL.
std::string toleranceActual(const ToleranceRecord& t, const NumberFormat& f) {
    const int d = f.decimals;
    std::string s = "TA(" + t.label + ")=TOL/" + t.kind;
    if (t.kind == "POS")
        s += "," + t.qualifier;
    const bool deviationKind = t.kind == "DIAM" || t.kind == "DISTB";
    s += "," + fixed(deviationKind ? t.deviation : t.actual, d);
    s += t.inTolerance ? ",INTOL" : ",OUTOL";
    return s;
}

// The source's handle is set to null, so its destructor does not close the file now owned here.
DmisOutputFile::DmisOutputFile(DmisOutputFile&& o) noexcept
    : file_(std::exchange(o.file_, nullptr)), path_(std::move(o.path_)), error_(std::move(o.error_)) {}

// The self-move check keeps close() from shutting the handle that is about to be taken over.
DmisOutputFile& DmisOutputFile::operator=(DmisOutputFile&& o) noexcept {
    if (this != &o) {
        close();
        file_ = std::exchange(o.file_, nullptr);
        path_ = std::move(o.path_);
        error_ = std::move(o.error_);
    }
    return *this;
}

DmisOutputFile::~DmisOutputFile() {
    close();
}

// Any open file is closed first. path_ is stored even on failure, so path() names the file that
// failed. Append mode keeps existing content, while "w" truncates it.
bool DmisOutputFile::open(const std::string& path, bool append) {
    close();
    path_ = path;
    file_ = std::fopen(path.c_str(), append ? "a" : "w"); // text mode: the system's line ends
    if (!file_) {
        // errno is read right after the failed fopen, before anything else can change it.
        error_ = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    error_.clear();
    return true;
}

// On a closed file the call does nothing. Otherwise it appends a newline and flushes after every
// line.
void DmisOutputFile::write(const std::string& line) {
    if (!file_)
        return;
    std::fputs(line.c_str(), file_);
    std::fputs("\n", file_);
    std::fflush(file_);
}

// Safe to call repeatedly: the handle is nulled after fclose, so a second call does nothing.
void DmisOutputFile::close() {
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

} // namespace report
