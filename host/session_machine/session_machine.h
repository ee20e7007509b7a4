#pragma once
// A dmis::Machine that drives the machine through the host session, so a DMIS program runs through the
// real driver: positioning moves and blended paths, touch moves with their approach direction, the
// probe head turned to the selected probe's angles, and the program's speeds.
//
// Positions are the axes positions the driver reports (counts times the axis resolution), in mm. A touch
// positions nowhere itself: the interpreter has put the axes at the start of the touch; the touch move
// runs at the touch speed to the end of the search distance, the controller latches the point and
// backs off by the retract distance (sent as the back-off of the probing parameters), and the machine
// is then moved exactly to the retract position. Every error of the session becomes a MachineStatus
// with the session's own words; an error the session met before a call (an emergency stop that is
// still active) refuses the next motion instead of moving.
//
// The session must have been started; selectProbe initialises the head at its first indexed probe.

#include "dmis/machine.h"
#include "session/session.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zmkhost {

// MachineStatus for an error of the session.
dmis::MachineStatus machineStatusOf(ErrorKind kind);

// A touch as the driver reported it, kept in order for whoever compares them with a truth.
struct ReceivedTouch {
    MeasuredPoint point;  // as the session received it
    dmis::TouchMove move; // the touch that produced it
    dmis::Vec3 tipOffset; // tip centre minus axes position of the probe in use
    std::string probe;    // its label
};

class SessionMachine final : public dmis::Machine {
public:
    SessionMachine(Session& session, const dmis::MachineLimits& limits);

    dmis::MachineLimits limits() const override { return limits_; }
    // The axes position the driver reports; NaN on every axis when the session cannot read it (a move
    // or touch computed from it is then refused as not finite).
    dmis::Vec3 position() override;
    dmis::MachineResult moveTo(const dmis::Vec3& axes) override;
    dmis::MachineResult movePath(const std::vector<dmis::Vec3>& points) override;
    dmis::TouchResult touch(const dmis::TouchMove& move) override;
    dmis::MachineResult selectProbe(const dmis::ProbeSelection& probe) override;
    dmis::MachineResult setSpeeds(double positioning, double touching) override;

    // Every touch that gave a point, oldest first.
    const std::vector<ReceivedTouch>& received() const { return received_; }
    // Moves, touches and head turns asked of the driver.
    int motionCount() const { return motions_; }
    // Smallest back-off the touch moves use when the program retracts less (the controller needs one to
    // leave the surface).
    double minimumBackOff = 0.1;
    // Largest difference between commanded and read-back head angles, degrees.
    double headAngleTolerance = 0.01;

private:
    dmis::MachineResult failure(const Error& error, const std::string& context);
    std::optional<Error> sendProbing(double backOff);

    Session& session_;
    dmis::MachineLimits limits_;
    double touchSpeed_ = 5.0;
    std::optional<double> sentBackOff_;
    std::optional<double> sentTouchSpeed_;
    dmis::Vec3 tipOffset_ = dmis::Vec3::Zero();
    std::string probe_;
    std::vector<ReceivedTouch> received_;
    int motions_ = 0;
};

} // namespace zmkhost
