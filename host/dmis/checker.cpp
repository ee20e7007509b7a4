/*
 * Checks a parsed DMIS program statement by statement before it runs, collecting diagnostics as it
 * goes. checkProgram runs a Checker that dispatches each statement's variant body to an on()
 * overload. The overloads share symbol tables: defined features, sensors, tolerances, datums,
 * frame labels and devices, plus the sets of measured features, saved frames and open devices. The
 * tables grow only as statements are visited, so each reference is checked only against
 * definitions earlier in the program. The MEAS block state is set at MEAS and read at ENDMES, and
 * checks that need machine limits are skipped when no limits are given.
 */
#include "checker.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <string>

namespace dmis {

namespace {

using fit::Shape;

std::string lineText(int line) {
    return "line " + std::to_string(line);
}

// The lineOf overloads let defineOnce read the defining line from a plain int (frames) or from the
// second member of a pair (the other tables).
int lineOf(int line) {
    return line;
}
template <typename T> int lineOf(const std::pair<T, int>& entry) {
    return entry.second;
}

// %g prints compact numbers, such as 7.5 rather than 7.500000.
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

struct Checker {
    // The checker keeps a reference to the program, and its tables hold pointers into its
    // statements, so the program must outlive the checker.
    Checker(const Program& p, const MachineLimits* l) : program(p), limits(l) {}

    const Program& program;
    const MachineLimits* limits;
    std::vector<Diagnostic> errors;

    // run sets this before each dispatch, and error() reads it for the diagnostic's location.
    const Statement* current = nullptr;
    std::map<std::string, std::pair<const FeatDef*, int>> features;
    std::set<std::string> measured;
    std::map<std::string, std::pair<const SnsDef*, int>> sensors;
    // The angles are converted with the unit in force at SNSDEF, so a later UNITS does not change
    // them.
    std::map<std::string, std::pair<double, double>> headAngles; // A, B in degrees
    // The factor is 1 for degrees and 180/pi for radians.
    double toDegrees = 1.0;                                      // the angle unit in force
    // Once a valid SNSLCT is seen, this stays true for the rest of the program.
    bool sensorSelected = false;
    std::map<std::string, std::pair<const TolDef*, int>> tolerances;
    std::map<std::string, std::string> datums; // letter -> feature name
    std::map<std::string, int> frames;         // D() labels and their lines
    std::set<std::string> saved;
    std::map<std::string, std::pair<const Device*, int>> devices;
    std::set<std::string> openDevices;
    // meas is non-null from a MEAS until its ENDMES. The counters describe that block.
    const Meas* meas = nullptr;
    int measLine = 0;
    int ptmeasCount = 0;
    bool ptmeasWithoutNormal = false;
    bool ended = false;

    void error(const std::string& reason) { errors.push_back({current->where, reason}); }

    // defineOnce only reports a duplicate and leaves inserting to the caller. Returning false
    // keeps the first definition in place.
    template <typename Map> bool defineOnce(Map& map, const std::string& kind, const std::string& name) {
        const auto it = map.find(name);
        if (it != map.end()) {
            error(kind + "(" + name + ") is already defined on " + lineText(lineOf(it->second)));
            return false;
        }
        return true;
    }

    // An undefined feature and a defined but unmeasured one are reported differently. Either
    // returns false.
    bool requireMeasured(const LabelRef& ref, const std::string& before) {
        if (!features.count(ref.name)) {
            error("F(" + ref.name + ") is not defined");
            return false;
        }
        if (!measured.count(ref.name)) {
            error("FA(" + ref.name + ") is not measured before " + before);
            return false;
        }
        return true;
    }

    // Returns nothing when the name is not defined.
    std::optional<Shape> featureShape(const std::string& name) const {
        const auto it = features.find(name);
        if (it == features.end())
            return std::nullopt;
        return it->second.first->nominal.shape;
    }

    void requireSensor(const std::string& what) {
        if (!sensorSelected)
            error("no sensor selected (SNSLCT) before " + what);
    }

    // ---- statements ----

    void on(const DmisMn&) {
        // This compares addresses with the first statement, so it reports only a later DMISMN. run
        // reports a first statement that is not DMISMN.
        if (current != &program.statements.front())
            error("DMISMN appears again (it opens the program once)");
    }
    void on(const FilNam&) {}
    void on(const EndFil&) { ended = true; }
    void on(const Units& u) { toDegrees = u.angle == AngleUnit::Degree ? 1.0 : 180.0 / std::numbers::pi; }
    void on(const Mode& m) {
        if (m.kind == ModeKind::Manual)
            error(
                "MODE/MAN is not supported: this host measures under program control (MODE/AUTO,PROG,MAN or "
                "MODE/PROG,MAN)");
    }
    void on(const Goto& g) {
        requireSensor("GOTO");
        (void)g;
    }
    void on(const Fedrat& f) {
        // The negated comparison also rejects a NaN maximum speed. Without limits the check is
        // skipped.
        if (f.unit == SpeedUnit::Percent && limits && !(limits->maxSpeed > 0.0))
            error("FEDRAT in percent needs the machine's maximum speed, which it does not give");
    }
    void on(const SnsDef& s) {
        if (!defineOnce(sensors, "S", s.label))
            return;
        sensors[s.label] = {&s, current->where.line};
        headAngles[s.label] = {s.tilt * toDegrees, s.rotation * toDegrees};
        // The stem must equal +Z within 1e-9.
        if (s.indexed && (s.stem - Vec3::UnitZ()).norm() > 1e-9)
            error("the stem vector of an indexed probe at A=0 B=0 must be 0,0,1 for this head");
    }
    void on(const SnsLct& s) {
        const auto it = sensors.find(s.sensor.name);
        if (it == sensors.end()) {
            error("S(" + s.sensor.name + ") is not defined");
            return;
        }
        // The sensor counts as selected even if the head checks below report errors.
        sensorSelected = true;
        const SnsDef& def = *it->second.first;
        if (!limits || !def.indexed)
            return;
        const auto [tilt, rotation] = headAngles[def.label];
        // Without an indexing head, only A=0 and B=0 pass.
        if (!limits->indexingHead) {
            if (tilt != 0.0 || rotation != 0.0)
                error("S(" + def.label + ") needs an indexing head, which this machine does not have");
            return;
        }
        auto inRange = [this](double v, double lo, double hi, const char* name) {
            // The bounds allow 1e-9 of slack. The step test runs only for values inside the range.
            // For example, with a step of 7.5, 22.5 gives k=3 and passes, while 20 gives k≈2.67
            // and is reported.
            if (v < lo - 1e-9 || v > hi + 1e-9)
                error(std::string("head angle ") + name + "=" + number(v) + " is outside " + number(lo) +
                      " .. " + number(hi));
            else if (limits->angleStep > 0.0) {
                const double k = v / limits->angleStep;
                if (std::fabs(k - std::round(k)) > 1e-6)
                    error(std::string("head angle ") + name + "=" + number(v) + " is not a multiple of " +
                          number(limits->angleStep));
            }
        };
        inRange(tilt, limits->tiltMin, limits->tiltMax, "A");
        inRange(rotation, limits->rotationMin, limits->rotationMax, "B");
    }
    void on(const SnSet&) {}
    void on(const SnsMnt& m) {
        // Only the identity mount is accepted, with X along +X and Z along +Z.
        if ((m.xVector - Vec3::UnitX()).norm() > 1e-9 || (m.zVector - Vec3::UnitZ()).norm() > 1e-9)
            error("rotated sensor mounts are not supported: SNSMNT/XVEC,1,0,0,ZVEC,0,0,1,... only");
    }
    void on(const FeatDef& f) {
        if (defineOnce(features, "F", f.label))
            features[f.label] = {&f, current->where.line};
    }
    void on(const Meas& m) {
        requireSensor("MEAS");
        // The block opens even if the feature check below fails, so its ENDMES still closes it and
        // the statements inside are held to the MEAS rules.
        meas = &m;
        measLine = current->where.line;
        ptmeasCount = 0;
        ptmeasWithoutNormal = false;
        const auto shape = featureShape(m.feature.name);
        if (!shape) {
            error("F(" + m.feature.name + ") is not defined");
            return;
        }
        // On a shape mismatch, the point count is not checked.
        if (*shape != m.shape) {
            error("MEAS/" + std::string(fit::shapeName(m.shape)) + " for F(" + m.feature.name +
                  "), which is a " + std::string(fit::shapeName(*shape)));
            return;
        }
        const int need = fit::minimumPoints(m.shape);
        // POINT needs exactly one point. Other shapes need at least their fitting minimum.
        if (m.shape == Shape::Point && m.count != 1)
            error("a POINT takes one point, MEAS gives " + std::to_string(m.count));
        else if (m.count < need)
            error("a " + std::string(fit::shapeName(m.shape)) + " needs at least " + std::to_string(need) +
                  " points, MEAS gives " + std::to_string(m.count));
    }
    void on(const PtMeas& p) {
        if (!meas) {
            error("PTMEAS outside MEAS ... ENDMES");
            return;
        }
        ++ptmeasCount;
        // A single PTMEAS without a vector marks the whole block.
        if (!p.normal)
            ptmeasWithoutNormal = true;
    }
    void on(const EndMes&) {
        if (!meas) {
            error("ENDMES without MEAS");
            return;
        }
        const Meas& m = *meas;
        // The block closes before any further checks, so the next statements are no longer treated
        // as inside it.
        meas = nullptr;
        const auto shape = featureShape(m.feature.name);
        // The feature is then not marked measured, so later uses of it report it as unmeasured.
        if (!shape || *shape != m.shape)
            return; // reported at MEAS
        const FeatDef& f = *features[m.feature.name].first;
        // With PTMEAS, the count must match MEAS. Without them, the points are planned
        // automatically, which needs a plane or line to be refused, a positive cylinder length and
        // two different cone distances.
        if (ptmeasCount > 0) {
            if (ptmeasCount != m.count)
                error("MEAS on " + lineText(measLine) + " announces " + std::to_string(m.count) +
                      " points, " + std::to_string(ptmeasCount) + " PTMEAS given");
            if (ptmeasWithoutNormal && m.shape == Shape::Line)
                error("PTMEAS for a LINE need their approach vectors (i,j,k)");
        } else {
            const std::string name(fit::shapeName(m.shape));
            if (m.shape == Shape::Plane || m.shape == Shape::Line)
                error("automatic points cannot be placed on a " + name +
                      " (its extent is unknown): give PTMEAS");
            else if (m.shape == Shape::Cylinder && !(f.nominal.length > 0.0))
                error("automatic points on a CYLNDR need its length in the FEAT/CYLNDR nominal");
            else if (m.shape == Shape::Cone && f.coneFrom == f.coneTo)
                error("automatic points on a CONE need the two distances from the apex in the FEAT/CONE "
                      "nominal");
        }
        // The feature is marked measured even when a count error was reported above.
        measured.insert(m.feature.name);
    }
    void on(const DatDef& d) {
        // The letter maps to the feature name. A second DATDEF of the same letter replaces the
        // mapping without a diagnostic.
        if (requireMeasured(d.feature, "DATDEF"))
            datums[d.datum] = d.feature.name;
    }
    void on(const DatSet& d) {
        // DATSET, TRANS and ROTATE share the D() label space.
        if (!defineOnce(frames, "D", d.label))
            return;
        frames[d.label] = current->where.line;
        // A machine DATSET has no feature items to check.
        if (d.machine)
            return;
        std::set<Axis> dirs, origins;
        bool first = true;
        for (const DatsetItem& item : d.items) {
            std::string name = item.reference.name;
            if (item.reference.kind == "DAT") {
                const auto it = datums.find(item.reference.name);
                if (it == datums.end()) {
                    error("DAT(" + item.reference.name + ") is not defined (DATDEF) before DATSET");
                    continue;
                }
                name = it->second;
            } else if (!requireMeasured(item.reference, "DATSET")) {
                continue;
            }
            // name always refers to a defined feature here: either directly through
            // requireMeasured, or through a datum whose feature was checked at DATDEF.
            const Shape shape = *featureShape(name);
            for (const DatsetTerm& s : item.terms) {
                // The axis enum's index (0 to 2) selects the letter for the message.
                const char axis = "XYZ"[static_cast<int>(s.axis)];
                auto& used = s.origin ? origins : dirs;
                // Duplicates are counted over the whole DATSET, across items, separately for ORIG
                // and DIR.
                if (!used.insert(s.axis).second)
                    error(std::string(1, axis) + (s.origin ? "ORIG" : "DIR") + " is given twice");
                if (!s.origin) {
                    const bool pointLike =
                        shape == Shape::Point || shape == Shape::Circle || shape == Shape::Sphere;
                    // Only the very first direction term in the DATSET is checked for a point-like
                    // shape.
                    if (first && pointLike)
                        error("a " + std::string(fit::shapeName(shape)) +
                              " gives no direction for the first axis: use a plane, line, cylinder or cone");
                    first = false;
                }
            }
        }
        // At most two directions are allowed, since the third follows from them.
        if (dirs.size() > 2)
            error("DATSET gives three axis directions; two determine the third");
    }
    void on(const Trans& t) {
        if (!defineOnce(frames, "D", t.label))
            return;
        frames[t.label] = current->where.line;
        std::set<Axis> used;
        for (const TransItem& item : t.items) {
            // Each axis may be moved once. Items taken from a feature need it to be measured.
            if (!used.insert(item.axis).second)
                error(std::string(1, "XYZ"[static_cast<int>(item.axis)]) + "ORIG is given twice");
            if (item.feature)
                requireMeasured(*item.feature, "TRANS");
        }
    }
    void on(const Rotate& r) {
        if (defineOnce(frames, "D", r.label))
            frames[r.label] = current->where.line;
    }
    void on(const SaveDatum& s) {
        // Only a D() label defined earlier can be saved. The saved set feeds the DA() check in
        // RECALL.
        if (!frames.count(s.datum.name))
            error("D(" + s.datum.name + ") is not defined before SAVE");
        else
            saved.insert(s.datum.name);
    }
    void on(const RecallDatum& r) {
        // DA() must have been saved and D() must have been defined. Other kinds pass unchecked.
        if (r.datum.kind == "DA" && !saved.count(r.datum.name))
            error("DA(" + r.datum.name + ") is not saved (SAVE/DA) before RECALL");
        else if (r.datum.kind == "D" && !frames.count(r.datum.name))
            error("D(" + r.datum.name + ") is not defined before RECALL");
    }
    void on(const TolDef& t) {
        if (defineOnce(tolerances, "T", t.label))
            tolerances[t.label] = {&t, current->where.line};
    }

    // Decides which feature shapes a tolerance kind accepts. For example, Distance accepts every
    // shape except LINE and CONE, and Circularity accepts only CIRCLE.
    static bool applies(TolKind k, Shape s) {
        switch (k) {
        case TolKind::Diameter:
            return s == Shape::Circle || s == Shape::Sphere || s == Shape::Cylinder;
        case TolKind::Position:
            return s == Shape::Point || s == Shape::Circle || s == Shape::Sphere || s == Shape::Cylinder;
        case TolKind::Flatness:
            return s == Shape::Plane;
        case TolKind::Straightness:
            return s == Shape::Line;
        case TolKind::Circularity:
            return s == Shape::Circle;
        case TolKind::Cylindricity:
            return s == Shape::Cylinder;
        case TolKind::Perpendicularity:
        case TolKind::Parallelism:
            return s == Shape::Plane || s == Shape::Line || s == Shape::Cylinder;
        case TolKind::Distance:
            return s != Shape::Line && s != Shape::Cone;
        }
        return false;
    }

    void on(const Output& o) {
        // Tolerance actuals (TA) are evaluated on the measured features (FA) of the statement.
        std::vector<std::string> outFeatures;
        // anyActual is set even for an FA() that fails its check, so a TA() is not reported a
        // second time. outFeatures holds only the features that passed.
        bool anyActual = false;
        for (const LabelRef& ref : o.items) {
            if (ref.kind == "FA") {
                if (requireMeasured(ref, "OUTPUT"))
                    outFeatures.push_back(ref.name);
                anyActual = true;
            } else if (ref.kind == "F") {
                if (!features.count(ref.name))
                    error("F(" + ref.name + ") is not defined");
            }
        }
        for (const LabelRef& ref : o.items) {
            if (ref.kind != "TA" && ref.kind != "T")
                continue;
            const auto it = tolerances.find(ref.name);
            if (it == tolerances.end()) {
                error("T(" + ref.name + ") is not defined");
                continue;
            }
            const TolDef& t = *it->second.first;
            // A T() reference needs only the definition to exist.
            if (ref.kind == "T")
                continue; // the definition only
            if (!anyActual) {
                error("TA(" + ref.name + ") needs the measured features FA() in the same OUTPUT");
                continue;
            }
            // For example, OUTPUT with two FA() of which one is unmeasured leaves one feature and
            // reports "found 1".
            if (t.kind == TolKind::Distance && outFeatures.size() != 2) {
                error("the distance T(" + ref.name +
                      ") needs two measured features FA() in the OUTPUT, found " +
                      std::to_string(outFeatures.size()));
                continue;
            }
            for (const std::string& f : outFeatures) {
                const auto shape = featureShape(f);
                if (shape && !applies(t.kind, *shape))
                    error("T(" + ref.name + ") does not apply to F(" + f + "), a " +
                          std::string(fit::shapeName(*shape)));
            }
            // Each datum letter of the tolerance must have been defined with DATDEF by this
            // OUTPUT. Perpendicularity and parallelism also need a datum shape with a direction.
            for (const std::string& letter : t.datums) {
                const auto d = datums.find(letter);
                if (d == datums.end()) {
                    error("DAT(" + letter + ") of T(" + ref.name + ") is not defined (DATDEF) before OUTPUT");
                    continue;
                }
                const auto shape = featureShape(d->second);
                if ((t.kind == TolKind::Perpendicularity || t.kind == TolKind::Parallelism) && shape &&
                    *shape != Shape::Plane && *shape != Shape::Line && *shape != Shape::Cylinder)
                    error("the datum DAT(" + letter + ") of T(" + ref.name +
                          ") must be a plane, line or cylinder");
            }
        }
    }
    void on(const Text&) {}
    void on(const Disply&) {}
    void on(const PrComp&) {}
    void on(const DecPl&) {}
    void on(const Device& d) {
        if (defineOnce(devices, "DID", d.label))
            devices[d.label] = {&d, current->where.line};
    }
    void on(const Open& o) {
        // A device opens at most once at a time and closes only while open, so OPEN, CLOSE, OPEN
        // on one device passes.
        if (!devices.count(o.device.name))
            error("DID(" + o.device.name + ") is not defined");
        else if (!openDevices.insert(o.device.name).second)
            error("DID(" + o.device.name + ") is already open");
    }
    void on(const Close& c) {
        if (!devices.count(c.device.name))
            error("DID(" + c.device.name + ") is not defined");
        else if (!openDevices.erase(c.device.name))
            error("DID(" + c.device.name + ") is not open");
    }

    void run() {
        if (program.statements.empty()) {
            errors.push_back({{program.file, 1}, "the program is empty"});
            return;
        }
        for (const Statement& st : program.statements) {
            current = &st;
            // Only the first statement after ENDFIL is reported, then the scan stops.
            if (ended) {
                error("statement after ENDFIL");
                break;
            }
            if (&st == &program.statements.front() && !std::holds_alternative<DmisMn>(st.body))
                error("the program must start with DMISMN");
            // Inside a block, only PTMEAS, GOTO and ENDMES are dispatched. Any other statement is
            // reported and skipped, so a definition there never enters the tables. An ENDFIL there
            // still ends the program.
            if (meas && !std::holds_alternative<PtMeas>(st.body) && !std::holds_alternative<Goto>(st.body) &&
                !std::holds_alternative<EndMes>(st.body)) {
                error(std::holds_alternative<Meas>(st.body)
                          ? "MEAS inside the MEAS of " + lineText(measLine) + " (ENDMES missing)"
                          : "only PTMEAS and GOTO may stand between MEAS (" + lineText(measLine) +
                                ") and ENDMES");
                if (std::holds_alternative<EndFil>(st.body))
                    ended = true;
                continue;
            }
            // Dispatches to the on() overload that matches the body's alternative, so each
            // alternative needs an overload.
            std::visit([this](const auto& body) { on(body); }, st.body);
        }
        // Errors found at the end of the program are attributed to the last statement.
        current = &program.statements.back();
        if (meas)
            error("MEAS on " + lineText(measLine) + " has no ENDMES");
        if (!ended)
            error("the program has no ENDFIL");
    }
};

} // namespace

std::vector<Diagnostic> checkProgram(const Program& program, const MachineLimits* limits) {
    Checker c(program, limits);
    c.run();
    return c.errors;
}

} // namespace dmis
