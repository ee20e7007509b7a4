#pragma once
// The narrow interface through which the DMIS interpreter drives a measuring machine, and the sink
// for what the operator sees while a program runs.
//
// Positions given to and returned by a Machine are axes positions in machine coordinates (mm): the
// head centre as the controller reports it. The interpreter adds the selected probe's tip offset to get
// the tip centre (see probe.h), so a Machine never needs to know stylus geometry beyond what
// selectProbe hands it. Every call blocks until the machine has finished (or failed) and reports the
// outcome; nothing is thrown across this interface.

#include "fit/geometry.h"

#include <string>
#include <vector>

namespace dmis {

using fit::Vec3;

enum class MachineStatus {
    Ok,
    NoTouch,       // a touch move reached the end of its search distance without a touch
    Collision,     // the probe touched during a positioning move, or the stylus hit something
    EmergencyStop, // the machine was stopped by its emergency stop
    TimeOut,       // the machine did not finish in time
    Refused,       // the request was not carried out (outside the travel, head angle not reachable, ...)
    Failed,        // any other machine or controller fault
};

// Short lower-case name ("no touch", "collision", ...).
const char* statusName(MachineStatus status);

struct MachineResult {
    MachineStatus status = MachineStatus::Ok;
    std::string message; // the machine's own words, for the operator
    bool ok() const { return status == MachineStatus::Ok; }
};

// A touch: the axes stand at `target - direction * approach`; they move along `direction` at the touch
// speed to at most `target + direction * search`, stop at the touch and back off by `retract` against
// the direction.
struct TouchMove {
    Vec3 target = Vec3::Zero();    // axes position at which the touch is expected
    Vec3 direction = Vec3::Zero(); // unit direction of travel
    double approach = 0.0;
    double search = 0.0;
    double retract = 0.0;
};

struct TouchResult {
    MachineResult result;
    Vec3 position = Vec3::Zero();  // axes position latched at the touch
    Vec3 direction = Vec3::Zero(); // unit direction of travel the machine measured
};

// The probe to use. For an indexing head the machine turns the head to tilt A and rotation B; a
// fixed probe leaves the head as it is.
struct ProbeSelection {
    std::string label;
    bool indexed = false;
    double tilt = 0.0, rotation = 0.0; // degrees
    double tipDiameter = 0.0;
    Vec3 tipOffset = Vec3::Zero(); // tip centre minus axes position
};

// What the interpreter may ask of the machine.
struct MachineLimits {
    Vec3 travelMin = Vec3::Zero(); // axes travel (positions outside are never requested)
    Vec3 travelMax = Vec3::Zero();
    double maxSpeed = 0.0;      // mm/s; FEDRAT in percent refers to it
    double maxTouchSpeed = 0.0; // mm/s
    bool indexingHead = false;
    double tiltMin = 0.0, tiltMax = 0.0;         // head angle A range, degrees
    double rotationMin = 0.0, rotationMax = 0.0; // head angle B range
    double angleStep = 0.0;                      // head angles are multiples of it (0: any)
};

class Machine {
public:
    virtual ~Machine() = default;

    virtual MachineLimits limits() const = 0;
    // Axes position now.
    virtual Vec3 position() = 0;
    // Positioning move (probe not expected to touch).
    virtual MachineResult moveTo(const Vec3& axes) = 0;
    // Positioning moves through several points in turn; a machine may blend them.
    virtual MachineResult movePath(const std::vector<Vec3>& points);
    virtual TouchResult touch(const TouchMove& move) = 0;
    virtual MachineResult selectProbe(const ProbeSelection& probe) = 0;
    // Speeds in mm/s for positioning and for the touch part of touch moves; a value of 0 or less
    // leaves that speed as it is.
    virtual MachineResult setSpeeds(double positioning, double touching) = 0;
};

enum class MessageKind {
    Progress, // one line per measured feature, and other steps worth a line
    Operator, // TEXT/OPER, TEXT/DISPLY: a message for the person at the machine
    Output,   // a copy of an output statement (DISPLY/TERM)
    Warning,  // something done differently from what the program says, or left undone
    Error,    // the run stops
};

class Observer {
public:
    virtual ~Observer() = default;
    virtual void message(MessageKind kind, const std::string& text) = 0;
};

} // namespace dmis
