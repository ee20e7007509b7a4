#pragma once
// A simulated CMM behind the Machine interface: three axes moving with trapezoidal speed profiles in the
// time of a given clock, a PH10-like head indexing in 7.5 degree steps, a touch-trigger probe (stylus
// length and tip radius of the mounted stylus) on the sample part, datum search, joystick, emergency
// stop. Touches are found analytically on the part's geometry, so every measured point is the same for
// the same request whatever the timing. It serves the server's tests and demos where no driver runs.
//
// All public functions may be called from any thread (one lock); the machine itself only moves in
// poll().

#include "machine.h"
#include "part_geometry.h"

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace ippdme {

struct SimulatedMachineConfig {
    Vec3 travelMin{0, 0, 0};
    Vec3 travelMax{800, 700, 600};
    Vec3 datum{0, 700, 600};             // where the datum search ends
    Vec3 powerOnPosition{400, 350, 500}; // head centre at power-on
    bool homed = false;                  // start with the datum already found
    double stylusLength = 50.0;          // head centre to tip centre
    double tipRadius = 2.0;
    HeadAngles head{0.0, 0.0};
    double maxSpeed = 500.0;
    double maxAccel = 2000.0;
    double maxTouchSpeed = 50.0;
    double homeSpeed = 250.0;
    double headSpeed = 180.0; // degrees per second on each head axis
    double headSettle = 0.1;  // seconds after each head move
    double timeScale = 1.0;   // simulated seconds per clock second
    bool samplePart = true;
};

class SimulatedMachine final : public Machine {
public:
    using Clock = std::function<double()>; // seconds

    SimulatedMachine(const SimulatedMachineConfig& config, Clock clock);

    void poll() override;
    MachineCapabilities capabilities() const override;
    bool isHomed() const override;
    Vec3 position() const override;
    HeadAngles headAngles() const override;
    bool busy() const override;
    MachineFault startHome() override;
    MachineFault startMove(const Vec3& target, const MoveParameters& parameters) override;
    MachineFault startTouch(const TouchRequest& request) override;
    MachineFault startHeadMove(const HeadAngles& angles) override;
    std::optional<MotionOutcome> takeOutcome() override;
    void abort() override;
    void setUserEnabled(bool enabled) override;
    bool userEnabled() const override;
    MachineFault errorStatus() const override;
    bool clearErrors() override;

    // Operator and fault controls for tests and demos.
    void pressEmergencyStop();
    void releaseEmergencyStop();
    // Moves the head by delta as the joystick would (only while the user is enabled and nothing runs).
    bool jog(const Vec3& delta);

    struct TouchTruth {
        Vec3 tipCentre;    // where the tip centre really was at the touch
        Vec3 surfacePoint; // the touched point of the part
        Vec3 normal;       // the part's outward normal there
    };
    std::vector<TouchTruth> touches() const;
    // The head centre in machine coordinates whether or not the datum is found.
    Vec3 physicalPosition() const;
    // Number of motions started (moves, touches, head moves, datum searches).
    int motionsStarted() const;

private:
    enum class SegmentKind { positioning, search, retract, home, head };
    struct Segment {
        SegmentKind kind = SegmentKind::positioning;
        Vec3 from = Vec3::Zero(), to = Vec3::Zero();
        HeadAngles headFrom, headTo;
        double length = 0.0, speed = 0.0, accel = 0.0;
        double accelTime = 0.0, cruiseTime = 0.0, duration = 0.0;
        double start = 0.0;
        std::optional<double> contactAt; // arc length of the first contact
        bool clipped = false;            // a search cut short at the travel's end
    };

    double now() const;
    Vec3 tipOffset(const HeadAngles& head) const;
    Segment linearSegment(SegmentKind kind, const Vec3& from, const Vec3& to, const MoveParameters& p) const;
    double arcLengthAt(const Segment& s, double t) const;
    double timeAtArcLength(const Segment& s, double arc) const;
    bool insideTravel(const Vec3& p) const;
    MachineFault checkStart() const;
    void advance(double t);
    void finish(MachineFault fault, std::string detail);
    void stopAt(const Vec3& position);
    void beginPlan(double t);

    SimulatedMachineConfig config_;
    Clock clock_;
    double clockOrigin_;
    PartGeometry part_;
    mutable std::mutex mutex_;

    Vec3 physical_;
    HeadAngles head_;
    bool homed_;
    bool userEnabled_ = false;
    bool emergencyButton_ = false;
    MachineFault latchedFault_ = MachineFault::none;
    std::deque<Segment> plan_;
    TouchRequest touch_;
    std::optional<TouchResult> latched_;
    std::optional<MotionOutcome> outcome_;
    std::vector<TouchTruth> truths_;
    int motionsStarted_ = 0;
};

} // namespace ippdme
