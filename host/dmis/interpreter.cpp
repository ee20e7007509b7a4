/*
 * Runs a parsed DMIS program on a machine, statement by statement, but only after checkProgram,
 * given the machine's limits, finds nothing to refuse. Run sends each statement through std::visit
 * to an overloaded on() handler. Handlers convert values to millimetres and degrees with the
 * current UNITS scales and keep the run's state: active frame, sensors, nominals, measured
 * features, datums, tolerances and output devices. MEAS opens an active measurement, PTMEAS adds
 * touches to it, and ENDMES plans automatic points if none were given, then fits and stores the
 * feature. A RunError or std::exception stops the run with a STOPPED line and ENDFIL in the
 * outputs; execute then closes the outputs and fills the run record.
 */
#include "interpreter.h"

#include "alignment.h"
#include "auto_points.h"
#include "checker.h"
#include "measured_feature.h"
#include "probe.h"
#include "report/dmis_output.h"
#include "tolerances.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>

namespace dmis {

namespace {

// Thrown by fail and failAt and caught in execute. It carries its own location, so a failure found
// while ENDMES runs can point back at the MEAS statement.
struct RunError {
    Location where;
    std::string reason;
};

// Millimetres per unit, used to bring program values into mm: 2 inch becomes 2 × 25.4 = 50.8 mm.
// The return after the switch covers values outside the enum.
double lengthFactor(LengthUnit u) {
    switch (u) {
    case LengthUnit::Millimetre:
        return 1.0;
    case LengthUnit::Centimetre:
        return 10.0;
    case LengthUnit::Metre:
        return 1000.0;
    case LengthUnit::Inch:
        return 25.4;
    case LengthUnit::Foot:
        return 304.8;
    }
    return 1.0;
}

// Lower-case name stored in the run record's units field.
const char* unitName(LengthUnit u) {
    switch (u) {
    case LengthUnit::Millimetre:
        return "mm";
    case LengthUnit::Centimetre:
        return "cm";
    case LengthUnit::Metre:
        return "m";
    case LengthUnit::Inch:
        return "inch";
    case LengthUnit::Foot:
        return "feet";
    }
    return "mm";
}

// Upper-case word used when writing the UNITS statement to output files.
const char* unitWord(LengthUnit u) {
    switch (u) {
    case LengthUnit::Millimetre:
        return "MM";
    case LengthUnit::Centimetre:
        return "CM";
    case LengthUnit::Metre:
        return "M";
    case LengthUnit::Inch:
        return "INCH";
    case LengthUnit::Foot:
        return "FEET";
    }
    return "MM";
}

// The sensor chosen by the last successful SNSLCT. radius is half the tip diameter in mm and is
// used both to offset contacts and for probe compensation.
struct ActiveProbe {
    const SnsDef* definition = nullptr;
    ProbeSelection selection;
    double radius = 0.0;
};

// State held between MEAS and ENDMES. nominalMachine is the nominal in machine coordinates under
// the frame active at MEAS. A ptmeas of zero tells ENDMES to plan automatic points.
struct ActiveMeasurement {
    const Meas* meas = nullptr;
    Location where;
    FeatDef definition; // mm
    fit::Geometry nominalMachine;
    std::vector<fit::Touch> touches;
    int ptmeas = 0;
};

class Run {
public:
    Run(const Program& p, Machine& m, Observer& o, const RunOptions& opt)
        : program_(p), machine_(m), observer_(o), options_(opt) {}

    // Nothing moves unless the whole program passes the check first. Each refusal is copied as
    // text into the run record.
    RunResult execute() {
        RunResult result;
        record_.programFile = program_.file;
        limits_ = machine_.limits();
        result.refused = checkProgram(program_, &limits_);
        if (!result.refused.empty()) {
            for (const Diagnostic& d : result.refused)
                record_.refused.push_back(d.text());
            result.record = record_;
            return result;
        }
        if (!options_.outputPath.empty() && !output_.open(options_.outputPath, false)) {
            result.refused.push_back({{program_.file, 0}, output_.error()});
            record_.refused.push_back(result.refused.back().text());
            result.record = record_;
            return result;
        }
        try {
            for (const Statement& st : program_.statements) {
                // current_ is set before dispatch so fail() and the internal-error path can name
                // the statement being run.
                current_ = &st;
                std::visit([this](const auto& body) { on(body); }, st.body);
            }
            record_.completed = true;
        } catch (const RunError& e) {
            stop(result, Diagnostic{e.where, e.reason});
        } catch (const std::exception& e) {
            // Whatever escaped the checks (out of memory, a case the check let through) stops the
            // run like a machine fault: at the statement, with what is known.
            stop(result, Diagnostic{current_ ? current_->where : Location{program_.file, 0},
                                    std::string("internal error: ") + e.what()});
        }
        // Reached after both a normal end and a stop. Outputs are closed and features are reported
        // in the frame active at the end.
        closeOutputs();
        record_.frame = frameName_;
        // order_ keeps each label in the order it was first measured. measured_ holds the latest
        // measurement for that label.
        for (const std::string& label : order_)
            record_.measured.push_back(featureRecord(measured_.at(label), frame_));
        result.completed = record_.completed;
        result.record = record_;
        return result;
    }

private:
    // The run ends early: the output files say where and why, and stay well-formed.
    void stop(RunResult& result, const Diagnostic& d) {
        // The stop lines go to the main file, every open device and every open terminal, so each
        // output ends with ENDFIL.
        result.stopped = d;
        record_.stopReason = d.text();
        observer_.message(MessageKind::Error, "stopped: " + d.text());
        writeOutputs("$$ STOPPED at " + d.text());
        writeOutputs("ENDFIL");
    }

    // Relies on current_, so it is only meaningful inside the statement loop.
    [[noreturn]] void fail(const std::string& reason) const { throw RunError{current_->where, reason}; }
    [[noreturn]] void failAt(const Location& where, const std::string& reason) const {
        throw RunError{where, reason};
    }

    // len converts program lengths to mm. ang converts angles to degrees: angleScale_ is 1 for
    // degrees and 180/π for radians, so 0.5 rad becomes about 28.65°.
    double len(double v) const { return v * lengthScale_; }
    double ang(double v) const { return v * angleScale_; }
    report::NumberFormat format() const { return {record_.decimals, record_.angleDecimals}; }
    // Converts mm back to program units for display: 25.4 mm under INCH with 4 decimals prints as
    // 1.0000.
    std::string num(double mm) const { return report::fixed(mm / lengthScale_, record_.decimals); }

    // ---- outputs ----

    void writeOutputs(const std::string& line) {
        // Each open terminal receives the line once, as an Output message.
        output_.write(line);
        for (auto& [name, file] : devices_)
            if (file.isOpen())
                file.write(line);
        for (const std::string& name : openTerminals_)
            (void)name, observer_.message(MessageKind::Output, line);
    }

    void writeResult(const std::string& line) {
        writeOutputs(line);
        // The DISPLY terminal is used only when no terminal device is open, so a result is not
        // shown twice.
        if (terminal_ && openTerminals_.empty())
            observer_.message(MessageKind::Output, line);
    }

    void closeOutputs() {
        output_.close();
        for (auto& [name, file] : devices_)
            file.close();
    }

    // A newly opened device file gets DMISMN, FILNAM if one was seen, and the current UNITS, so
    // the values written after the header read in the right units.
    void writeHeaderTo(report::DmisOutputFile& file) const {
        file.write("DMISMN/" + report::quoted(record_.title) +
                   (record_.version.empty() ? "" : "," + record_.version));
        if (!fileName_.empty())
            file.write("FILNAM/" + report::quoted(fileName_) +
                       (fileVersion_.empty() ? "" : "," + fileVersion_));
        file.write(unitsStatement());
    }

    std::string unitsStatement() const {
        // ANGDEC when angleScale_ is exactly 1, which on(Units) sets only for degrees.
        return std::string("UNITS/") + unitWord(lengthUnit_) + (angleScale_ == 1.0 ? ",ANGDEC" : ",ANGRAD");
    }

    // ---- machine ----

    Vec3 tipNow() { return machine_.position() + probe_.selection.tipOffset; }

    // The check is skipped unless every axis maximum exceeds its minimum. Positions up to 1e-6 mm
    // beyond a limit pass: with a maximum x of 500, an x of 500.0000005 is accepted.
    void checkTravel(const Vec3& axes, const std::string& what) const {
        if (!(limits_.travelMax.array() > limits_.travelMin.array()).all())
            return; // the machine gives no travel
        const double eps = 1e-6;
        if ((axes.array() < limits_.travelMin.array() - eps).any() ||
            (axes.array() > limits_.travelMax.array() + eps).any())
            fail(what + " would take the axes to " + report::fixed(axes.x(), 3) + " " +
                 report::fixed(axes.y(), 3) + " " + report::fixed(axes.z(), 3) +
                 ", outside the machine's travel");
    }

    void machineFailure(const MachineResult& r, const std::string& what, const Location& where) const {
        std::string reason = what + ": " + statusName(r.status);
        if (!r.message.empty())
            reason += " (" + r.message + ")";
        failAt(where, reason);
    }

    // Tip targets become axis positions by subtracting the tip offset. Every position is checked
    // before any motion is sent, so a later out-of-travel point stops the run before the first
    // move. One point is sent as moveTo, several as movePath.
    void moveTips(const std::vector<Vec3>& tips, const Location& where) {
        if (tips.empty())
            return;
        std::vector<Vec3> axes;
        for (const Vec3& t : tips) {
            axes.push_back(t - probe_.selection.tipOffset);
            checkTravel(axes.back(), "a move");
        }
        const MachineResult r = axes.size() == 1 ? machine_.moveTo(axes.front()) : machine_.movePath(axes);
        if (!r.ok())
            machineFailure(r, "move", where);
    }

    // The tip centre at contact lies one tip radius out from the surface along the normal. With
    // radius 1, surface (0,0,10) and normal (0,0,1), contact is (0,0,11). Unless already
    // positioned, the tip first moves approach_ further out. The touch then drives toward the
    // surface along −n, and travel is checked at the end of the search distance.
    void touchAt(const Vec3& surface, const Vec3& normal, bool positioned, const Location& where) {
        ActiveMeasurement& a = *active_;
        const Vec3 n = normal.normalized();
        const Vec3 contact = surface + n * probe_.radius;
        const Vec3 offset = probe_.selection.tipOffset;
        const std::string what =
            "F(" + a.definition.label + ") point " + std::to_string(a.touches.size() + 1);
        if (!positioned)
            moveTips({contact + n * approach_}, where);
        TouchMove mv;
        mv.target = contact - offset;
        mv.direction = -n;
        mv.approach = approach_;
        mv.search = search_;
        mv.retract = retract_;
        checkTravel(mv.target + mv.direction * mv.search, what + ": the touch");
        const TouchResult t = machine_.touch(mv);
        if (!t.result.ok())
            machineFailure(t.result, what, where);
        fit::Touch touch;
        // The stored touch is the tip centre, not the surface point. The fit later works out
        // surface points from it.
        touch.centre = t.position + offset;
        // If the machine reports no usable direction, the commanded direction −n is used instead.
        touch.approach = t.direction.norm() > 1e-9 ? Vec3(t.direction.normalized()) : Vec3(-n);
        a.touches.push_back(touch);
    }

    // ---- records ----

    report::FeatureRecord nominalRecord(const FeatDef& def) const {
        report::FeatureRecord r;
        const double s = 1.0 / lengthScale_;
        r.label = def.label;
        r.nominal = fit::scaled(def.nominal, s);
        r.actual = r.nominal;
        r.bounded = def.bounded;
        r.lineEnd = def.lineEnd * s;
        r.actualLineEnd = r.lineEnd;
        r.workingPlane = def.workingPlane;
        r.hasPole = def.hasPole;
        r.coneFrom = def.coneFrom * s;
        r.coneTo = def.coneTo * s;
        return r;
    }

    // The actual fit is moved into frame f before scaling.
    report::FeatureRecord featureRecord(const MeasuredFeature& mf, const fit::Frame& f) const {
        const double s = 1.0 / lengthScale_;
        report::FeatureRecord r = nominalRecord(mf.definition);
        r.actual = fit::scaled(fit::toFrame(f, mf.fit.actual), s);
        // For bounded lines, the actual location and end are the feet of the nominal's location
        // and end on the actual axis. With the actual axis through the origin along x and a
        // nominal location of (5,1,0), the reported location is (5,0,0).
        if (r.bounded) {
            const Vec3 a0 = r.actual.location;
            const Vec3 d = r.actual.direction.normalized();
            r.actual.location = a0 + d * (r.nominal.location - a0).dot(d);
            r.actualLineEnd = a0 + d * (r.lineEnd - a0).dot(d);
        }
        r.formError = mf.fit.formError * s;
        r.sensor = mf.sensor;
        // surfacePoints, deviations and residuals are indexed in step with the touches.
        for (std::size_t i = 0; i < mf.touches.size(); ++i) {
            report::PointRecord p;
            p.tipCentre = mf.touches[i].centre;
            p.approach = f.directionToFrame(mf.touches[i].approach);
            p.surface = f.toFrame(mf.fit.surfacePoints[i]) * s;
            p.deviation = mf.deviations[i] * s;
            p.residual = mf.fit.residuals[i] * s;
            r.points.push_back(p);
        }
        return r;
    }

    // Converts every mm value of a tolerance record into program units.
    report::ToleranceRecord inUnits(report::ToleranceRecord t) const {
        const double s = 1.0 / lengthScale_;
        t.nominal *= s;
        t.lower *= s;
        t.upper *= s;
        t.actual *= s;
        t.deviation *= s;
        return t;
    }

    report::ToleranceRecord definitionRecord(const TolDef& t) const {
        // Evaluating on no feature is not possible; a nominal-only record carries the limits.
        report::ToleranceRecord r;
        r.label = t.label;
        // Indexed by the TolKind value, so this order must follow the enum's order. The same holds
        // for the axes table below and the axis enum.
        static const char* words[] = {"DIAM",   "POS",  "FLAT",   "STRGHT", "CIRLTY",
                                      "CYLCTY", "PERP", "PARLEL", "DISTB"};
        r.kind = words[static_cast<int>(t.kind)];
        r.datums = t.datums;
        if (t.kind == TolKind::Position)
            r.qualifier = t.threeD ? "3D" : "2D";
        if (t.kind == TolKind::Distance) {
            static const char* axes[] = {"PT2PT", "XAXIS", "YAXIS", "ZAXIS"};
            r.qualifier = axes[static_cast<int>(t.axis)];
            r.nominal = t.nominal;
        }
        // Diameter and distance carry lower and upper limits. The other kinds carry a single zone,
        // reported as the upper value.
        if (t.kind == TolKind::Diameter || t.kind == TolKind::Distance) {
            r.lower = t.lower;
            r.upper = t.upper;
        } else {
            r.upper = t.zone;
        }
        return inUnits(r);
    }

    // ---- statements ----

    void on(const DmisMn& s) {
        record_.title = s.title;
        record_.version = s.version;
        // Written only if the main output was opened in execute. No device can be open this early,
        // so DMISMN reaches only the main file.
        if (output_.isOpen())
            output_.write("DMISMN/" + report::quoted(s.title) + (s.version.empty() ? "" : "," + s.version));
    }
    void on(const FilNam& s) {
        fileName_ = s.name;
        fileVersion_ = s.version;
        output_.write("FILNAM/" + report::quoted(s.name) + (s.version.empty() ? "" : "," + s.version));
    }
    void on(const EndFil&) {
        // Closes the main file and the devices. Any later closeOutputs runs on them again.
        writeOutputs("ENDFIL");
        closeOutputs();
    }
    // Changes only how later statements are read. Values already stored stay in mm and degrees.
    // INCH sets lengthScale_ to 25.4.
    void on(const Units& u) {
        lengthUnit_ = u.length;
        lengthScale_ = lengthFactor(u.length);
        angleScale_ = u.angle == AngleUnit::Degree ? 1.0 : 180.0 / std::numbers::pi;
        record_.units = unitName(u.length);
        record_.degrees = u.angle == AngleUnit::Degree;
        writeOutputs(unitsStatement());
    }
    void on(const Mode&) {}
    // An incremental move goes from the current tip centre along the direction turned into machine
    // axes. An absolute target is scaled to mm and then mapped from the active frame to machine
    // coordinates.
    void on(const Goto& g) {
        Vec3 target;
        if (g.incremental)
            target = tipNow() + frame_.directionToMachine(g.direction) * len(g.distance);
        else
            target = frame_.toMachine(g.target * lengthScale_);
        moveTips({target}, current_->where);
    }
    void on(const Fedrat& f) {
        // Every unit ends up in mm/s: 6 m/min gives 6 × 1000 / 60 = 100 mm/s. A percentage of a
        // measuring speed uses maxTouchSpeed when the machine gives one, otherwise maxSpeed.
        double v = 0.0;
        switch (f.unit) {
        case SpeedUnit::MillimetresPerSecond:
            v = f.value;
            break;
        case SpeedUnit::MetresPerMinute:
            v = f.value * 1000.0 / 60.0;
            break;
        case SpeedUnit::InchesPerSecond:
            v = f.value * 25.4;
            break;
        case SpeedUnit::InchesPerMinute:
            v = f.value * 25.4 / 60.0;
            break;
        case SpeedUnit::Percent:
            v = f.value / 100.0 *
                (f.measuring && limits_.maxTouchSpeed > 0.0 ? limits_.maxTouchSpeed : limits_.maxSpeed);
            break;
        }
        if (f.measuring && limits_.maxTouchSpeed > 0.0 && v > limits_.maxTouchSpeed) {
            observer_.message(MessageKind::Warning, current_->where.file + ":" +
                                                        std::to_string(current_->where.line) +
                                                        ": touch speed limited to the machine's " +
                                                        report::fixed(limits_.maxTouchSpeed, 1) + " mm/s");
            v = limits_.maxTouchSpeed;
        }
        (f.measuring ? touchSpeed_ : positionSpeed_) = v;
        const MachineResult r = machine_.setSpeeds(positionSpeed_, touchSpeed_);
        if (!r.ok())
            machineFailure(r, "FEDRAT", current_->where);
    }
    // Sensor values are in the units in force where the sensor is defined: kept in mm and degrees.
    void on(const SnsDef& s) {
        SnsDef d = s;
        d.tilt = ang(s.tilt);
        d.rotation = ang(s.rotation);
        d.offset = s.offset * lengthScale_;
        d.length = len(s.length);
        d.diameter = len(s.diameter);
        sensors_[s.label] = d;
    }
    void on(const SnsLct& s) {
        // The tip offset takes mount_ as it stands now, so SNSMNT affects only later selections.
        // probe_ is replaced only after the machine accepts the selection, so a refused selection
        // keeps the previous probe.
        const SnsDef& def = sensors_.at(s.sensor.name);
        ActiveProbe p;
        p.definition = &def;
        p.radius = def.diameter / 2.0;
        p.selection.label = def.label;
        p.selection.indexed = def.indexed;
        p.selection.tipDiameter = def.diameter;
        if (def.indexed) {
            p.selection.tilt = def.tilt;
            p.selection.rotation = def.rotation;
            p.selection.tipOffset = indexedTipOffset(def.tilt, def.rotation, def.length, mount_);
        } else {
            p.selection.tipOffset = fixedTipOffset(def.offset, def.stem, def.length, mount_);
        }
        const MachineResult r = machine_.selectProbe(p.selection);
        if (!r.ok())
            machineFailure(r, "SNSLCT S(" + def.label + ")", current_->where);
        probe_ = p;
        observer_.message(MessageKind::Progress,
                          "sensor S(" + def.label + ")" +
                              (def.indexed ? " at A " + report::fixed(p.selection.tilt, 1) + " B " +
                                                 report::fixed(p.selection.rotation, 1)
                                           : std::string()) +
                              ", tip " + report::fixed(p.selection.tipDiameter, 3) + " mm");
    }
    void on(const SnSet& s) {
        // Values are in the length units in force at this statement. A CLEARANCE item without a
        // value clears the clearance.
        for (const SnsetItem& item : s.items) {
            switch (item.kind) {
            case SnsetKind::Approach:
                approach_ = len(*item.value);
                break;
            case SnsetKind::Retract:
                retract_ = len(*item.value);
                break;
            case SnsetKind::Search:
                search_ = len(*item.value);
                break;
            case SnsetKind::Depth:
                depth_ = len(*item.value);
                break;
            case SnsetKind::Clearance:
                clearance_ = item.value ? std::optional<double>(len(*item.value)) : std::nullopt;
                break;
            }
        }
    }
    void on(const SnsMnt& m) { mount_ = m.offset * lengthScale_; }
    // The nominal is stored in mm and degrees but not yet in machine coordinates. That waits for
    // MEAS, so the frame used is the one active at MEAS.
    void on(const FeatDef& f) {
        FeatDef mm = f;
        mm.nominal = fit::scaled(f.nominal, lengthScale_);
        mm.nominal.angle = ang(f.nominal.angle);
        mm.lineEnd = f.lineEnd * lengthScale_;
        mm.coneFrom = len(f.coneFrom);
        mm.coneTo = len(f.coneTo);
        nominals_[f.label] = mm;
    }
    // A later frame change does not affect this measurement, because the nominal is fixed in
    // machine coordinates here.
    void on(const Meas& m) {
        ActiveMeasurement a;
        a.meas = &m;
        a.where = current_->where;
        a.definition = nominals_.at(m.feature.name);
        a.nominalMachine = fit::toMachine(frame_, a.definition.nominal);
        active_ = a;
    }
    void on(const PtMeas& p) {
        ActiveMeasurement& a = *active_;
        ++a.ptmeas;
        const Vec3 s = frame_.toMachine(p.point * lengthScale_);
        // If no normal is given, the outward normal of the nominal at the point is used. A zero
        // normal, as at a sphere's centre, stops the run.
        Vec3 n = p.normal ? frame_.directionToMachine(*p.normal) : fit::outwardNormal(a.nominalMachine, s);
        if (n.norm() < 1e-9)
            fail("F(" + a.definition.label +
                 "): the nominal gives no approach direction at this point: give i,j,k");
        touchAt(s, n, false, current_->where);
    }
    void on(const EndMes&) {
        ActiveMeasurement& a = *active_;
        const Location measAt = a.where;
        // With no PTMEAS in the block, planned points are touched. Each touch follows its own
        // clearance moves, and the plan's closing moves run afterwards. Machine failures here
        // point at the MEAS line.
        if (a.ptmeas == 0) {
            AutoSettings as;
            as.tipRadius = probe_.radius;
            as.approach = approach_;
            as.retract = retract_;
            as.depth = depth_;
            as.clearance = clearance_;
            as.coneFrom = a.definition.coneFrom;
            as.coneTo = a.definition.coneTo;
            as.partX = frame_.axes.col(0);
            const AutoPlan plan = planAutomaticPoints(a.nominalMachine, a.meas->count, as, tipNow());
            for (const PlannedTouch& t : plan.touches) {
                moveTips(t.before, measAt);
                touchAt(t.surface, t.normal, true, measAt);
            }
            moveTips(plan.after, measAt);
        }
        fit::Request req;
        req.nominal = a.nominalMachine;
        req.touches = a.touches;
        // When PRCOMP is off the fit gets radius 0, so tip centres are fitted as they are.
        req.tipRadius = compensate_ ? probe_.radius : 0.0;
        req.compensation = options_.compensation;
        if (a.definition.workingPlane.norm() > 0.0)
            req.workingPlane = frame_.directionToMachine(a.definition.workingPlane);
        const fit::Outcome o = fit::fitFeature(req);
        if (!o.ok())
            failAt(current_->where, "F(" + a.definition.label + "): " + o.error);
        MeasuredFeature mf;
        mf.definition = a.definition;
        mf.nominalMachine = a.nominalMachine;
        mf.frame = frame_;
        mf.touches = a.touches;
        mf.fit = *o.result;
        mf.sensor = probe_.selection.label;
        mf.where = measAt;
        // Each deviation is the signed distance of a surface point from the nominal, in machine
        // coordinates.
        for (const Vec3& p : mf.fit.surfacePoints)
            mf.deviations.push_back(fit::signedDistance(a.nominalMachine, p));
        const std::string label = a.definition.label;
        // Measuring a label again replaces its data but keeps its first place in order_.
        if (!measured_.count(label))
            order_.push_back(label);
        measured_[label] = std::move(mf);
        active_.reset();
        progress(measured_.at(label));
    }

    // Shows the fit in the active frame and in program units. Cone angles are converted back out
    // of degrees.
    void progress(const MeasuredFeature& mf) {
        const fit::Geometry g = fit::toFrame(frame_, mf.fit.actual);
        std::string line = "F(" + mf.definition.label + ") " + std::string(fit::shapeName(g.shape));
        if (fit::hasSide(g.shape))
            line += g.inner ? " INNER" : " OUTER";
        line += "  " + std::to_string(mf.touches.size()) + " points  X " + num(g.location.x()) + "  Y " +
                num(g.location.y()) + "  Z " + num(g.location.z());
        if (g.shape == fit::Shape::Circle || g.shape == fit::Shape::Sphere || g.shape == fit::Shape::Cylinder)
            line += "  D " + num(g.diameter);
        if (g.shape == fit::Shape::Cone)
            line += "  angle " + report::fixed(g.angle / angleScale_, record_.angleDecimals);
        line += "  form " + num(mf.fit.formError) + "  [" + frameName_ + "]";
        observer_.message(MessageKind::Progress, line);
    }

    const MeasuredFeature& measuredFeature(const std::string& label) const { return measured_.at(label); }

    // Every frame change passes through here, so frame_ and frameName_ always change together.
    void activate(const fit::Frame& f, const std::string& name) {
        frame_ = f;
        frameName_ = name;
        observer_.message(MessageKind::Progress,
                          name + " active: origin at machine " + report::fixed(f.origin.x(), 4) + " " +
                              report::fixed(f.origin.y(), 4) + " " + report::fixed(f.origin.z(), 4));
    }

    void on(const DatDef& d) { datums_[d.datum] = d.feature.name; }
    // A machine DATSET keeps the default-constructed frame. Otherwise alignFrame builds the new
    // frame from the current one and the measured features. DAT references are resolved through
    // DATDEF to feature labels.
    void on(const DatSet& d) {
        fit::Frame f;
        if (!d.machine) {
            std::vector<AlignmentItem> items;
            for (const DatsetItem& item : d.items) {
                const std::string label =
                    item.reference.kind == "DAT" ? datums_.at(item.reference.name) : item.reference.name;
                items.push_back({measuredFeature(label).fit.actual, item.terms});
            }
            std::string error;
            const auto aligned = alignFrame(frame_, items, error);
            if (!aligned)
                fail("D(" + d.label + "): " + error);
            f = *aligned;
        }
        frames_[d.label] = f;
        activate(f, "D(" + d.label + ")");
    }
    // Axes not named keep origin 0 in the current frame. A named axis takes either a length, for
    // example X 10 mm, or the measured feature's coordinate on that axis in the current frame.
    void on(const Trans& t) {
        Vec3 origin = Vec3::Zero();
        for (const TransItem& item : t.items) {
            const int k = static_cast<int>(item.axis);
            origin[k] = item.value
                            ? len(*item.value)
                            : frame_.toFrame(measuredFeature(item.feature->name).fit.actual.location)[k];
        }
        const fit::Frame f = translatedFrame(frame_, origin);
        frames_[t.label] = f;
        activate(f, "D(" + t.label + ")");
    }
    void on(const Rotate& r) {
        const fit::Frame f = rotatedFrame(frame_, r.axis, ang(r.angle));
        frames_[r.label] = f;
        activate(f, "D(" + r.label + ")");
    }
    // Copies the frame into saved_, so redefining the label later does not change what a DA recall
    // returns.
    void on(const SaveDatum& s) { saved_[s.datum.name] = frames_.at(s.datum.name); }
    void on(const RecallDatum& r) {
        // Recalling with kind DA uses the saved copy. Any other kind uses the latest definition.
        const fit::Frame& f = r.datum.kind == "DA" ? saved_.at(r.datum.name) : frames_.at(r.datum.name);
        activate(f, "D(" + r.datum.name + ")");
    }
    void on(const TolDef& t) {
        TolDef mm = t;
        mm.lower = len(t.lower);
        mm.upper = len(t.upper);
        mm.zone = len(t.zone);
        mm.nominal = len(t.nominal);
        tolerances_[t.label] = mm;
    }
    // Feature lines come first in item order, then tolerance lines. A TA distance is evaluated
    // once over all FA features together. Any other TA kind is evaluated once per FA feature,
    // against the feature of the first datum if DATDEF defined it.
    void on(const Output& o) {
        report::OutputRecord rec;
        rec.line = current_->where.line;
        rec.frame = frameName_;
        std::vector<const MeasuredFeature*> features;
        std::vector<std::string> lines;
        for (const LabelRef& ref : o.items) {
            if (ref.kind == "FA") {
                const MeasuredFeature& mf = measuredFeature(ref.name);
                rec.features.push_back(featureRecord(mf, frame_));
                rec.nominalOnly.push_back(false);
                features.push_back(&mf);
                lines.push_back(report::featureStatement(rec.features.back(), true, format()));
            } else if (ref.kind == "F") {
                rec.features.push_back(nominalRecord(nominals_.at(ref.name)));
                rec.nominalOnly.push_back(true);
                lines.push_back(report::featureStatement(rec.features.back(), false, format()));
            }
        }
        for (const LabelRef& ref : o.items) {
            if (ref.kind == "T") {
                lines.push_back(
                    report::toleranceDefinition(definitionRecord(tolerances_.at(ref.name)), format()));
            } else if (ref.kind == "TA") {
                const TolDef& t = tolerances_.at(ref.name);
                const MeasuredFeature* datum = nullptr;
                if (!t.datums.empty() && datums_.count(t.datums.front()))
                    datum = &measuredFeature(datums_.at(t.datums.front()));
                std::vector<std::vector<const MeasuredFeature*>> groups;
                if (t.kind == TolKind::Distance)
                    groups.push_back(features);
                else
                    for (const MeasuredFeature* f : features)
                        groups.push_back({f});
                for (const auto& group : groups) {
                    const report::ToleranceRecord tr = inUnits(evaluateTolerance(t, group, datum, frame_));
                    rec.tolerances.push_back(tr);
                    lines.push_back(report::toleranceActual(tr, format()));
                }
            }
        }
        // Lines are written only after everything has been evaluated, so a failure during
        // evaluation leaves no partial output for this statement.
        for (const std::string& l : lines)
            writeResult(l);
        record_.outputs.push_back(std::move(rec));
    }
    void on(const Text& t) {
        switch (t.kind) {
        case TextKind::OutputFile:
            writeOutputs("TEXT/OUTFIL," + report::quoted(t.text));
            break;
        case TextKind::Operator:
        case TextKind::Display:
            observer_.message(MessageKind::Operator, t.text);
            break;
        }
    }
    void on(const Disply& d) { terminal_ = d.terminal; }
    void on(const PrComp& p) { compensate_ = p.on; }
    void on(const DecPl& d) {
        if (d.lengths)
            record_.decimals = *d.lengths;
        if (d.angles)
            record_.angleDecimals = *d.angles;
    }
    // Keeps a pointer to the statement inside program_, which outlives the Run.
    void on(const Device& d) { deviceDefs_[d.label] = &d; }
    void on(const Open& o) {
        const Device& d = *deviceDefs_.at(o.device.name);
        // Terminals are only listed here, and printers only warned about. A file device's relative
        // path is resolved against deviceDirectory when one is given.
        if (d.kind == DeviceKind::Terminal) {
            openTerminals_.push_back(d.label);
            return;
        }
        if (d.kind == DeviceKind::Printer) {
            observer_.message(MessageKind::Warning, current_->where.file + ":" +
                                                        std::to_string(current_->where.line) + ": DID(" +
                                                        d.label + ") is a printer; nothing is printed");
            return;
        }
        std::filesystem::path path(d.path);
        if (path.is_relative() && !options_.deviceDirectory.empty())
            path = std::filesystem::path(options_.deviceDirectory) / path;
        report::DmisOutputFile file;
        if (!file.open(path.string(), o.append))
            fail("DID(" + d.label + "): " + file.error());
        writeHeaderTo(file);
        devices_[d.label] = std::move(file);
    }
    void on(const Close& c) {
        // File devices get ENDFIL and are closed. Terminal entries with the same name are removed
        // from the list.
        const auto it = devices_.find(c.device.name);
        if (it != devices_.end()) {
            it->second.write("ENDFIL");
            it->second.close();
            devices_.erase(it);
        }
        std::erase(openTerminals_, c.device.name);
    }

    const Program& program_;
    Machine& machine_;
    Observer& observer_;
    RunOptions options_;
    MachineLimits limits_;
    report::RunRecord record_;
    const Statement* current_ = nullptr;

    LengthUnit lengthUnit_ = LengthUnit::Millimetre;
    // lengthScale_ is mm per program unit. angleScale_ is degrees per program angle unit. Both
    // start as mm and degrees until UNITS is seen.
    double lengthScale_ = 1.0;
    double angleScale_ = 1.0;
    std::string fileName_, fileVersion_;

    fit::Frame frame_;
    std::string frameName_ = "MCS";
    std::map<std::string, fit::Frame> frames_;
    std::map<std::string, fit::Frame> saved_;

    std::map<std::string, SnsDef> sensors_;
    ActiveProbe probe_;
    Vec3 mount_ = Vec3::Zero();
    double positionSpeed_ = 0.0, touchSpeed_ = 0.0;
    // Defaults in mm, used until SNSET changes them.
    double approach_ = 2.0, retract_ = 2.0, search_ = 4.0, depth_ = 0.0;
    std::optional<double> clearance_;
    bool compensate_ = true;
    bool terminal_ = false;

    std::map<std::string, FeatDef> nominals_;
    // Set by MEAS and reset by ENDMES.
    std::optional<ActiveMeasurement> active_;
    std::map<std::string, MeasuredFeature> measured_;
    std::vector<std::string> order_;
    std::map<std::string, std::string> datums_;
    std::map<std::string, TolDef> tolerances_;

    report::DmisOutputFile output_;
    std::map<std::string, const Device*> deviceDefs_;
    std::map<std::string, report::DmisOutputFile> devices_;
    std::vector<std::string> openTerminals_;
};

} // namespace

// Each call builds a fresh Run, so no state carries over between programs.
RunResult runProgram(const Program& program, Machine& machine, Observer& observer,
                     const RunOptions& options) {
    Run run(program, machine, observer, options);
    return run.execute();
}

} // namespace dmis
