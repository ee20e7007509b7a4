#pragma once
// The virtual controller's machine model: three axes that move in time along a commanded path (straight
// blended moves and circular moves), a datum search, a PH10 motorised head carrying the stylus, a
// touch-trigger probe whose stylus tip latches the point where it meets a virtual part, stops and backs
// off, scanning-probe calibration, the machine's geometric errors and the error map that corrects them,
// the MCU with its joystick and buttons, and optional realism (probe pre-travel with lobing, repeatability
// noise from a seeded generator). The status bytes a controller reports for all of that.
//
// Clock: the model has no clock of its own. Its time (milliseconds) moves on only through advance() or,
// when a tick source is given (or `clock real` configured), to the source's reading at each call. Nothing
// sleeps; everything is a function of the configuration, the commands and the clock, so a run is
// repeatable.
//
// Spaces and coordinates:
//  - Machine space: where the part and the datum switches are (mm). The axes' true position is the head
//    centre in machine space; the stylus tip centre is the head centre plus the stylus vector
//    L * u(A, B), u(A, B) = (sin A sin B, -sin A cos B, -cos A) for head angles A, B (degrees). Without a
//    head the angles stay 0 (the stylus points down); with stylus length 0 the tip centre is the head.
//  - Scale readings: what the axes count. Machine position = E * scale, E the geometric error matrix
//    (scale error per axis in ppm, squareness XY, YZ, ZX in microradians):
//        E = | 1+sx   xy    zx  |      X axis moves along (1+sx, 0, 0),
//            |  0    1+sy   yz  |      Y axis along (xy, 1+sy, 0),
//            |  0     0    1+sz |      Z axis along (zx, yz, 1+sz).
//  - Controller coordinates (what readPosition reports and what moves are commanded in): with the
//    absolute datum established, the machine position when the error map is on and the scale readings
//    when it is off; before the datum, the scale readings less those at switch-on (the position reads
//    relative to where the machine was switched on, and the error map has no effect). Reported values
//    are rounded to whole counts of each axis' resolution (no rounding for a resolution of 0).
//
// Motion: each segment of a commanded path is travelled from rest to rest with a trapezoidal speed
// profile (acceleration up to the machine's limit, cruise at the segment speed, deceleration to stop at
// the segment's end); with no acceleration limit the segment runs at constant speed. Positioning segments
// use the move's speed, the last segment the touch speed when that is positive. Speeds are limited to the
// machine's maximum speed. A circular move turns about its axis through the centre by its angle (degrees,
// right-handed about the axis) in the plane of the start point, with the same kind of speed profile
// along the arc. With travel limits configured and the datum established, a move whose path leaves the
// travel is refused before it starts.
//
// Touches: the stylus tip is a ball of the tip radius; its centre follows the path (straight, arc, datum
// search, joystick jog). When a piece of motion starts the model finds the first point at which the tip
// meets the part while moving into it (see model/path.h). Reaching it (plus the probe's pre-travel when
// realism is on) latches the point, stops the axes there and starts a back-off against the direction of
// travel by the back-off distance at the back-off speed. Every touch is recorded with its truth.

#include "model/part_geometry.h"
#include "model/path.h"
#include "model/vec.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace uccsim {

// ---- configuration ----------------------------------------------------------------------------------

struct HeadConfig {
    bool fitted = false; // a PH10 head carries the stylus; without one the angles stay 0, 0
    double aMin = 0.0, aMax = 105.0;
    double bMin = -180.0, bMax = 180.0;
    double step = 7.5;   // index step (degrees); 0: any angle in range
    double speed = 90.0; // degrees per second, turned on both axes at once
    double startA = 0.0, startB = 0.0;
};

struct RealismConfig {
    bool enabled = false;
    std::uint64_t seed = 1;
    double noiseSigma = 0.0; // mm, repeatability noise per axis of each latched point
    double preTravel = 0.0;  // mm, pre-travel in the probe's horizontal plane at its smallest
    double lobing = 0.0;     // mm, three-lobed extra pre-travel, (1 - cos 3 theta) / 2 of it
    double preTravelZ = 0.0; // mm, pre-travel along the stylus
};

// A scripted joystick input: from timeMs (model time) the axes are jogged at this velocity (mm/s,
// controller axes), while the MCU is in joystick mode with the joystick enabled.
struct JogStep {
    double timeMs = 0.0;
    Point velocity{};
};

// A scripted MCU button press at a model time. position is the MCU state value it steps (1, 3, 5, 7,
// 21, 23 or 53), or 0 for the learn-point button.
struct ButtonPress {
    double timeMs = 0.0;
    int position = 0;
};

// A row of the [faults] section: `<name> at <seconds> [args]` or `<name> on <event> [args]`. The model
// keeps the rows; the controller layer acts on them.
struct FaultRow {
    int line = 0; // of the file it was read from
    std::string name;
    bool atTime = true; // "at": timeMs is the model time; "on": event names the event
    double timeMs = 0.0;
    std::string event;
    std::vector<std::string> args;
};

struct MachineConfig {
    // [machine]
    Point start{};           // scale readings of the head centre at switch-on
    double maxSpeed = 500.0; // mm/s
    double maxAccel = 0.0;   // mm/s^2; 0: no acceleration limit (constant-speed segments)
    double backOffDistance = 1.5;
    double backOffSpeed = 10.0;
    bool realClock = false; // the model's time follows a steady real clock instead of advance()
    bool travelLimited = false;
    Point travelMin{};
    Point travelMax{};
    Point resolution{}; // mm per count, 0: positions not rounded
    Point datumSwitch{};
    double datumSpeed = 20.0;
    bool datumAtSwitchOn = true; // the absolute datum is established at switch-on
    Point scalePpm{};            // scale error per axis
    Point squarenessUrad{};      // XY, YZ, ZX
    bool errorMapOn = true;      // state of the error map at switch-on
    // [stylus]
    double tipRadius = 1.0;
    double stylusLength = 0.0;
    bool scanningProbe = true;      // a scanning probe can be calibrated; a trigger probe fails
    Point probeGain{1.0, 1.0, 1.0}; // the scanning probe's deflection gain per axis
    double calibrationPointMs = 100.0;
    // [head]
    HeadConfig head;
    // [part ...]: every primitive of every part, parts in file order, each part's primitives together.
    std::vector<NamedPart> parts;
    std::vector<Primitive> part;
    // [realism]
    RealismConfig realism;
    // [mcu]
    int mcuType = 1;
    std::vector<JogStep> jog;
    std::vector<ButtonPress> presses;
    // [faults]
    std::vector<FaultRow> faults;
};

// Reads configuration text (see sim/README.md): either the sectioned format or the older one-item-a-line
// form without sections. On success `config` is replaced by what was read; on failure it is left exactly
// as it was and `error` says "line <n>: <reason>" (or "<file>:<n>: <reason>" for a line of an included
// file). Include paths are relative to `baseDirectory` (the current directory when empty).
bool parseMachineConfig(const std::string& text, MachineConfig& config, std::string& error,
                        const std::string& baseDirectory = {});
// Reads a configuration file; errors name it: "<path>:<n>: <reason>", or "<path>: cannot be read".
bool loadMachineConfigFile(const std::string& path, MachineConfig& config, std::string& error);

// ---- truth and reports ------------------------------------------------------------------------------

// The truth of one touch.
struct Touch {
    Point centre{};      // tip centre at contact (machine space)
    Point surface{};     // the point of the part that the tip touched
    Point normal{};      // outward surface normal there (unit)
    Point direction{};   // unit direction of travel at contact
    Point head{};        // head centre where the probe triggered (contact plus pre-travel)
    Point reported{};    // the latched position the controller reports (controller coordinates, noise)
    double timeMs = 0.0; // the model's time at which the probe triggered (contact plus pre-travel)
    std::size_t primitive = 0;
    bool expected = true; // made on the touch part of a probing move (touch speed > 0) or while jogging
};

// What one status update reports.
struct StatusReport {
    Point position{};
    std::array<std::uint8_t, 8> status{};
};

struct HeadAngles {
    double a = 0.0;
    double b = 0.0;
};

struct CalibrationResults {
    Point perAxis{};     // the probe's gain per axis
    double r1 = 0.0;     // effective tip diameter
    double r2 = 0.0;     // stylus length
    std::int32_t r3 = 0; // points taken
};

// Error codes the model gives for a command it refuses (the controller layer reports them as the
// operation's error code). modelErrorText gives their texts.
namespace modelError {
constexpr std::int32_t outsideTravel = 7001;    // a move would leave the travel
constexpr std::int32_t arcUndefined = 7002;     // circular move: zero axis, start on the axis or bad angle
constexpr std::int32_t headAngle = 7003;        // PH10: angle outside its range or off the index grid
constexpr std::int32_t noHead = 7004;           // PH10 command without a head fitted
constexpr std::int32_t calibrationProbe = 7005; // calibration of a probe that cannot scan
constexpr std::int32_t badMcuMode = 7006;       // MCU mode outside 0..7
constexpr std::int32_t badValue = 7007;         // a non-finite or out-of-range argument
constexpr std::int32_t headCollision = 7008;    // PH10: the stylus met the part while the head turned
} // namespace modelError
const char* modelErrorText(std::int32_t code);

class MachineModel {
public:
    // Status byte values.
    static constexpr std::uint8_t probeNotDeflected = 0x40; // byte 0
    static constexpr std::uint8_t probedPoint = 0x80;       // byte 0
    static constexpr std::uint8_t motionEnded = 0x01;       // byte 1
    static constexpr std::uint8_t endFlag02 = 0x02;         // byte 1: stopped by an unexpected touch
    static constexpr std::uint8_t moveEnd = 0x10;           // byte 1: ended normally
    static constexpr std::uint8_t modeHold = 2;             // byte 2
    static constexpr std::uint8_t modeBlendedMove = 5;
    static constexpr std::uint8_t modeCircularMove = 12;
    static constexpr std::uint8_t modeJoystick = 28;
    static constexpr std::uint8_t modeBackOff = 30;
    static constexpr std::uint8_t datumEstablished = 0x02; // byte 3: absolute datum established
    static constexpr std::uint8_t axisDatumX = 0x01;       // byte 4: the axis has found its switch
    static constexpr std::uint8_t axisDatumY = 0x02;
    static constexpr std::uint8_t axisDatumZ = 0x04;
    static constexpr std::uint8_t learnPoint = 0x02;  // byte 6: the learn-point button was pressed
    static constexpr std::uint8_t headTurning = 0x08; // byte 7: the PH10 head is turning

    // Homing status values.
    static constexpr std::int32_t homingRunning = 0;
    static constexpr std::int32_t homingFound = 1;
    static constexpr std::int32_t homingStopped = 2; // stopped before all axes found their switches
    static constexpr std::int32_t homingTouched = 3; // the probe touched the part on the way

    // Calibration states.
    static constexpr std::int32_t calibrationIdle = 0;
    static constexpr std::int32_t calibrationPrepared = 1;
    static constexpr std::int32_t calibrationRunning = 2;
    static constexpr std::int32_t calibrationComputing = 3;
    static constexpr std::int32_t calibrationFinished = 4;
    static constexpr std::int32_t calibrationFailed = 5;

    explicit MachineModel(MachineConfig config);

    // Clock.
    void advance(double ms);
    double now();
    // Makes the model's time follow `source` (milliseconds, never going back); an empty function
    // returns it to advance().
    void setTickSource(std::function<double()> source);

    // Moves (controller coordinates). A new move replaces any motion in progress and forgets a latched
    // point. Each returns 0 when the move starts, or a modelError code (nothing changes then).
    std::int32_t startMove(const std::vector<Point>& points, double speed, double touchSpeed);
    std::int32_t startArc(const Point& centre, const Point& axis, double angleDeg, double speed);
    void setBackOff(double speed, double distance);
    void abort(); // stops the axes where they are (a datum search too)

    // Datum search (model/datum.cpp): the Z axis runs to its switch, then X and Y together, each at the
    // datum speed from wherever it stands. Homing status: running until every axis has found its switch
    // (found), or stopped / touched when it ends without. Starting it forgets a latched point.
    void startDatumSearch();
    void stopDatumSearch();
    std::int32_t homingStatus();
    bool datumed();

    // PH10 head (model/head.cpp). moveHead starts turning to A, B and returns 0, or modelError::headAngle
    // for an angle outside the ranges or off the index grid (the head stays; the error is kept for
    // headError()) or modelError::noHead. The turn takes max(|dA|, |dB|) / speed; while it lasts the
    // angles move linearly and headMoving() is true. A tip that meets the part on the way stops the head
    // there: the touch is recorded (not latched as a point) and from that time headError() is
    // modelError::headCollision. headError() is the last head command's code.
    std::int32_t moveHead(double a, double b);
    HeadAngles headAngles();
    bool headMoving();
    double headMoveEndMs(); // model time at which the last turn ends
    std::int32_t headError();
    Point stylusVector(); // head centre to tip centre at the current angles

    // Scanning-probe calibration (model/calibration.cpp). prepare() answers 1 (0 after a failed
    // prepare: never here), start() runs the states prepared -> running -> computing -> finished
    // (failed for a trigger probe) on the clock: points * calibrationPointMs running, 500 ms computing.
    // setCalibrationSetting keeps a setting by name ("C4", "V2", ...; index for the indexed ones).
    void setCalibrationSetting(const std::string& name, int index, double value);
    std::int32_t prepareCalibration();
    void startCalibration();
    std::int32_t calibrationState();
    CalibrationResults calibrationResults(); // valid once finished; zero before

    // Error map (model/error_map.cpp).
    void setErrorMap(bool on);
    bool errorMapOn();

    // MCU and joystick (model/mcu.cpp). Modes 0..7 as the MCU reports them (1 automatic, 2 joystick).
    std::int32_t setMcuMode(std::int32_t mode);
    std::int32_t mcuMode();
    std::int32_t mcuType();
    void setJoystickEnabled(bool enabled);
    bool joystickEnabled();
    // Jog input: `steps` (times relative to now) replace what is scripted from now on; jog() sets a
    // velocity from now. The axes follow it while the MCU is in joystick mode with the joystick enabled
    // and no programmed motion runs; a touch while jogging latches a point and holds the jog until the
    // input next changes.
    void scriptJog(const std::vector<JogStep>& steps);
    void jog(const Point& velocity);
    // MCU state values (positions 1, 3, 5, 7, 21, 23, 53): each press of a button steps its value by one.
    void pressButton(int position);
    std::int32_t mcuValue(int position);

    // One status update: the position and the eight status bytes now. A latched probed point (and a
    // learn point) is reported by exactly one update; later updates report the current position.
    StatusReport updateStatus();
    StatusReport lastReport(); // the last update's report (one is made if none was)

    // Truth.
    Point position();     // controller coordinates now (as reported)
    Point headPosition(); // head centre, machine space
    Point tipCentre();    // tip centre, machine space
    std::array<std::uint8_t, 8> status();
    bool moving(); // moving, jogging, backing off or searching the datum
    // The truth of the last touchLimit touches (oldest first; defaultTouchLimit until set), so that a model
    // that runs for days keeps its memory flat. touchCount() counts every touch, firstHeldTouch() is the
    // number of the oldest one held.
    static constexpr std::size_t defaultTouchLimit = 10000;
    std::vector<Touch> touches();
    void setTouchLimit(std::size_t limit);
    std::size_t touchCount();
    std::size_t firstHeldTouch();
    std::optional<Touch> touch(std::size_t number); // touch `number` (0 first), while it is held
    // While blind the probe does not see the part: a probing move meets nothing and ends at its target
    // (a fault of the controller layer).
    void setProbeBlind(bool blind);
    std::optional<Point> latchedPoint(); // the latched position as reported, until the next move
    const MachineConfig& config() const { return config_; }

    // Coordinate conversions at the current datum and error-map state (model/error_map.cpp).
    Point toMachine(const Point& controller) const;
    Point toController(const Point& machine) const;

private:
    struct Profile {
        double length = 0.0;
        double speed = 0.0; // cruise (or peak) speed, mm/s
        double accel = 0.0; // 0: none
        double rampTime = 0.0;
        double cruiseTime = 0.0;
        double totalTime = 0.0; // s
        double distanceAt(double seconds) const;
        double timeAt(double distance) const;
    };
    enum class Purpose { Move, Datum, Jog };
    struct Segment {
        PathGeometry path;
        Profile profile;
        Purpose purpose = Purpose::Move;
        std::uint8_t mode = modeBlendedMove;
        bool touchPart = false;
        std::optional<PathContact> contact;
        double latchDistance = 0.0; // contact plus pre-travel, along the segment
        std::uint8_t datumAxes = 0; // axes at their switch when the segment ends
    };
    enum class Phase { Still, Moving, BackingOff };

    Profile makeProfile(double length, double speed) const;
    Profile constantProfile(double length, double speed) const;
    void planSegment(Segment& segment) const;
    void beginMotion(std::vector<Segment> segments, bool forgetLatch);
    void affineToMachine(Matrix& linear, Point& shift) const;
    void sync();
    void settle();
    bool settleJog();
    Point positionNow() const; // head centre, machine space
    Point reportedNow() const;
    std::array<std::uint8_t, 8> statusNow() const;
    void latch(const Segment& segment, double atMs);
    void recordTouch(const Touch& touch); // keeps the truth of the last touchLimit_ touches
    void startBackOff(const Point& from, const Point& travel, double atMs);
    void endDatumSearch(std::int32_t homing);
    bool insideTravel(const Point& machine) const;
    Point quantised(const Point& controller) const;

    // error_map.cpp
    Matrix errorMatrix_{};
    Matrix inverseErrorMatrix_{};
    void buildErrorMatrices();
    Point scaleOf(const Point& machine) const;
    // head.cpp
    HeadAngles headAnglesAt(double ms) const;
    void sweepHead();
    Point stylusVectorAt(double ms) const;
    // realism.cpp
    double preTravel(const Point& direction) const;
    Point noise();
    double gaussian();
    // mcu.cpp
    // The jog velocity in force at ms, the time of the input that set it and the time of the next change.
    Point jogVelocityAt(double ms, double& setAtMs, double& nextChangeMs) const;
    bool jogActive() const;
    bool startJogSegment();
    void stopJogging();

    mutable std::mutex mutex_;
    MachineConfig config_;
    std::function<double()> tickSource_;
    double nowMs_ = 0.0;

    Phase phase_ = Phase::Still;
    Point position_{}; // head centre while still (machine space)
    std::vector<Segment> segments_;
    std::size_t segment_ = 0;
    double segmentStartMs_ = 0.0;

    Point backOffFrom_{};
    Point backOffUnit_{};
    Profile backOffProfile_;
    double backOffStartMs_ = 0.0;

    std::uint8_t endFlags_ = 0; // byte 1 once motion has ended
    std::optional<Point> latched_;
    bool latchReported_ = true;
    std::deque<Touch> touches_;
    std::size_t droppedTouches_ = 0;
    std::size_t touchLimit_ = defaultTouchLimit;
    bool probeBlind_ = false;
    std::optional<StatusReport> lastReport_;

    // Datum.
    bool datumed_ = true;
    std::uint8_t axisDatums_ = 0;
    bool datumSearching_ = false;
    std::int32_t homingStatus_ = homingRunning;
    Point switchOnScale_{};
    // Error map.
    bool errorMapOn_ = true;
    // Head.
    HeadAngles headFrom_{};
    HeadAngles headTo_{};
    double headStartMs_ = 0.0;
    double headEndMs_ = 0.0;
    std::int32_t headError_ = 0;
    std::int32_t headErrorLater_ = 0; // becomes headError_ when the turn ends (a collision)
    // Calibration.
    std::vector<std::pair<std::string, double>> calibrationSettings_;
    bool calibrationPrepared_ = false;
    bool calibrationStarted_ = false;
    double calibrationStartMs_ = 0.0;
    // MCU.
    std::int32_t mcuMode_ = 1;
    bool joystickEnabled_ = false;
    std::vector<JogStep> jogSteps_;
    double jogHeldSinceMs_ = -1.0; // a touch while jogging holds the jog input in force at this time
    double stillSinceMs_ = 0.0;    // when the axes last came to rest (jog input is followed from then)
    std::vector<ButtonPress> presses_;
    std::size_t learnReported_ = 0;
    // Realism.
    std::uint64_t randomState_ = 0;
};

} // namespace uccsim
