#pragma once
// A Machine that measures an analytic part without any driver: for tests and dry runs of programs.
//
// The part is a union of solids (boxes, capped cylinders, spheres) minus holes (the same primitives),
// described by signed distance functions. The tip is a ball of the selected probe's radius; the stylus
// a rod of `shaftRadius` from the ball to the head centre (the axes position). A positioning move
// during which the ball meets the part, or the rod touches it, is a collision; a touch move stops
// where the ball first meets the part (found to 1e-10 mm), reports the axes position there (plus
// seeded Gaussian noise of `noiseSigma` on each axis when set) and backs off. Indexed probes take their
// stylus direction from the head angles by the machine's own rotation (tilt about X, then rotation
// about Z) and the configured stylus length, so a wrong tip offset in the host shows up as a wrong
// measurement. Every call is logged, and the truth of each touch is kept.

#include "machine.h"

#include <random>
#include <string>
#include <vector>

namespace dmis {

struct Primitive {
    enum class Kind { Box, Cylinder, Sphere } kind = Kind::Box;
    Vec3 a = Vec3::Zero(); // box: minimum corner; cylinder: base centre; sphere: centre
    Vec3 b = Vec3::Zero(); // box: maximum corner; cylinder: top centre
    double radius = 0.0;

    static Primitive box(const Vec3& min, const Vec3& max) { return {Kind::Box, min, max, 0.0}; }
    static Primitive cylinder(const Vec3& base, const Vec3& top, double r) {
        return {Kind::Cylinder, base, top, r};
    }
    static Primitive sphere(const Vec3& centre, double r) { return {Kind::Sphere, centre, Vec3::Zero(), r}; }

    double distance(const Vec3& p) const; // signed: negative inside
};

struct SimulatedPart {
    std::vector<Primitive> solids;
    std::vector<Primitive> holes;
    double distance(const Vec3& p) const; // signed distance from the part's surface, negative inside
    Vec3 normal(const Vec3& p) const;     // outward unit normal from the distance's gradient
};

// The virtual CMM's sample part (block with two bores, boss, reference sphere on its stem) on the
// table (z < 0 is solid), in machine coordinates.
SimulatedPart samplePart();

struct TouchTruth {
    Vec3 tipCentre = Vec3::Zero(); // where the ball's centre was at the touch
    Vec3 surface = Vec3::Zero();   // the surface point it touched
    Vec3 normal = Vec3::Zero();    // outward normal there
};

class SimulatedMachine : public Machine {
public:
    explicit SimulatedMachine(SimulatedPart part);

    // ---- configuration ----
    MachineLimits machineLimits;
    double stylusLength = 50.0; // head centre to tip centre, for indexed probes
    double shaftRadius = 1.0;
    double noiseSigma = 0.0;
    void seed(unsigned value) { rng_.seed(value); }
    void setPosition(const Vec3& axes) { position_ = axes; }
    // The touch with this index (0 = first) fails with the status instead of touching.
    void failTouch(int index, MachineStatus status, std::string message);

    // ---- Machine ----
    MachineLimits limits() const override { return machineLimits; }
    Vec3 position() override { return position_; }
    MachineResult moveTo(const Vec3& axes) override;
    TouchResult touch(const TouchMove& move) override;
    MachineResult selectProbe(const ProbeSelection& probe) override;
    MachineResult setSpeeds(double positioning, double touching) override;

    // ---- what happened ----
    std::vector<std::string> log;                // one line per call
    std::vector<TouchTruth> touches;             // one per successful touch
    int motionCount() const { return motions_; } // moves, touches and head turns carried out
    Vec3 tipOffset() const { return tipOffset_; }

private:
    // First distance along the move at which the ball meets the part, or a negative value.
    double firstContact(const Vec3& from, const Vec3& dir, double length) const;
    // Smallest distance between the stylus rod (ball excluded) and the part with the axes at `axes`;
    // negative when they meet.
    double shaftClearance(const Vec3& axes) const;
    bool shaftHitsAlong(const Vec3& from, const Vec3& to) const;
    MachineResult sweep(const Vec3& from, const Vec3& to) const;

    SimulatedPart part_;
    Vec3 position_ = Vec3(400, 350, 500);
    Vec3 tipOffset_ = Vec3::Zero();
    double tipRadius_ = 1.0;
    int touchIndex_ = 0;
    int motions_ = 0;
    int failIndex_ = -1;
    MachineStatus failStatus_ = MachineStatus::Ok;
    std::string failMessage_;
    std::mt19937 rng_{1};
};

} // namespace dmis
