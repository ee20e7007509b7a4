#pragma once
// The machine as the I++ DME server sees it: a narrow interface that the command layer drives and that
// an adapter over the driver (through the host session library) or the simulated machine implements.
//
// Rules every implementation keeps:
// - Nothing blocks. start...() only starts a motion and returns; poll() advances the machine (reads its
//   status, follows the motion) and returns at once. A finished motion leaves one MotionOutcome that
//   takeOutcome() hands out exactly once.
// - Positions are axis positions in machine coordinates (millimetres): the centre of the probe head, the
//   point the controller reports and latches at a touch. The server adds the tip offset of the selected
//   tool itself.
// - At most one motion runs at a time; a start while busy() answers MachineFault::busy and changes
//   nothing. A start discards an outcome that was not taken.
// - A fault of the machine itself (emergency stop, lost controller link) is latched in errorStatus()
//   until clearErrors() succeeds; it also ends a running motion with that fault.

#include "vec3.h"

#include <optional>
#include <string>

namespace ippdme {

enum class MachineFault {
    none,
    notHomed,      // a move was asked before the datum search
    busy,          // another motion is still running
    outOfLimits,   // the target lies outside the travel (nothing moved), or a search reached the travel's end
    collision,     // the probe touched during a positioning move; the machine stopped there
    noTouch,       // the search ended without a touch
    emergencyStop, // the emergency stop was pressed
    homeFailed,    // the datum search failed
    headError,     // the probe head could not reach the angles
    badAngles,     // head angles outside the head's range or not on its index grid
    aborted,       // stopped by abort()
    communication, // the controller does not answer
    machineError,  // another fault of the machine: servo motors off, air pressure, scales, controller error
};

struct HeadAngles {
    double a = 0.0; // tilt, degrees
    double b = 0.0; // rotation, degrees
};

struct MachineCapabilities {
    Vec3 travelMin = Vec3::Zero();
    Vec3 travelMax = Vec3::Zero();
    double maxSpeed = 0.0;      // mm/s
    double maxAccel = 0.0;      // mm/s^2
    double maxTouchSpeed = 0.0; // mm/s
    double headAMin = 0.0, headAMax = 0.0;
    double headBMin = 0.0, headBMax = 0.0;
    double headStep = 0.0; // index step of both head axes, degrees (0: any angle)
};

struct MoveParameters {
    double speed = 0.0; // mm/s
    double accel = 0.0; // mm/s^2
};

// One probing: a positioning move to `approach`, a search from there towards `searchEnd` that stops at
// the touch, and a retract: with retract >= 0 back from the touch by that distance against the search
// direction, with retract < 0 back to `approach`.
struct TouchRequest {
    Vec3 approach = Vec3::Zero();
    Vec3 searchEnd = Vec3::Zero();
    MoveParameters positioning;
    MoveParameters search;
    double retract = 0.0;
};

struct TouchResult {
    Vec3 position = Vec3::Zero();  // latched head-centre position
    Vec3 direction = Vec3::Zero(); // unit direction of the probe's travel at the touch
};

struct MotionOutcome {
    MachineFault fault = MachineFault::none;
    std::optional<TouchResult> touch; // set when a touch was latched
    std::string detail;               // what happened, for the session log and GetErrorInfo
};

class Machine {
public:
    virtual ~Machine() = default;

    // Advances the machine; never waits.
    virtual void poll() = 0;

    virtual MachineCapabilities capabilities() const = 0;
    virtual bool isHomed() const = 0;
    virtual Vec3 position() const = 0;
    virtual HeadAngles headAngles() const = 0;
    virtual bool busy() const = 0;

    virtual MachineFault startHome() = 0;
    virtual MachineFault startMove(const Vec3& target, const MoveParameters& parameters) = 0;
    virtual MachineFault startTouch(const TouchRequest& request) = 0;
    virtual MachineFault startHeadMove(const HeadAngles& angles) = 0;
    virtual std::optional<MotionOutcome> takeOutcome() = 0;
    // Stops any motion as soon as possible; the motion then ends with MachineFault::aborted.
    virtual void abort() = 0;

    // Joystick: enabled hands the machine to the operator; any start...() disables it again.
    virtual void setUserEnabled(bool enabled) = 0;
    virtual bool userEnabled() const = 0;

    // The latched fault of the machine itself (none when healthy) and an attempt to clear it; false
    // when the cause is still there.
    virtual MachineFault errorStatus() const = 0;
    virtual bool clearErrors() = 0;
};

} // namespace ippdme
