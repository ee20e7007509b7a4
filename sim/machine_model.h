#pragma once
// The virtual controller's machine model: three axes that move in time along a commanded path, a
// touch-trigger probe whose stylus tip latches the point where it meets a virtual part, stops and backs
// off, and the status bytes a controller reports for all of that.
//
// The model has no clock of its own: its time (milliseconds) moves on only through advance() or, when a
// tick source is given, to the source's reading at each call. Nothing sleeps.
//
// Motion: each segment of a commanded path is travelled from rest to rest with a trapezoidal speed
// profile (acceleration up to the machine's limit, cruise at the segment speed, deceleration to stop at
// the segment's end); with no acceleration limit the segment runs at constant speed. Positioning segments
// use the move's speed, the last segment the touch speed when that is positive. Speeds are limited to
// the machine's maximum speed.
//
// Touches: the stylus tip is a sphere of the tip radius; its centre travels along the path. When a move
// is planned the model finds, analytically, the first point of the path at which the tip meets a
// surface of the part while moving into it. Reaching that point latches it (the tip centre at contact),
// stops the axes there and starts a back-off against the direction of travel by the back-off distance at
// the back-off speed. Every touch is recorded with its truth: the latched centre, the point of the
// surface that the tip touched and the surface normal there.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace uccsim {

using Point = std::array<double, 3>;

struct Primitive {
    enum class Kind { Plane, Sphere, Box, Cylinder };
    Kind kind = Kind::Plane;
    // Plane: a point of the plane and its outward normal; the material lies on the other side. A
    // positive extent makes it a disc of that radius about the point (0: unbounded).
    // Sphere: centre and radius.
    // Box: the two opposite corners (minimum, maximum).
    // Cylinder: the centre of its base, its axis direction, radius and length (closed by two end discs).
    Point a{};
    Point b{};
    double radius = 0.0;
    double length = 0.0;
};

struct MachineConfig {
    Point start{};
    double maxSpeed = 500.0; // mm/s
    double maxAccel = 0.0;   // mm/s^2; 0: no acceleration limit (constant-speed segments)
    double tipRadius = 1.0;  // mm
    double backOffDistance = 1.5;
    double backOffSpeed = 10.0;
    bool realClock = false; // the model's time follows a steady real clock instead of advance()
    std::vector<Primitive> part;
};

// Reads the configuration text (see sim/README.md). Returns false with a message naming the line on a
// line it cannot read; `config` then holds what was read before it.
bool parseMachineConfig(const std::string& text, MachineConfig& config, std::string& error);

// The truth of one touch.
struct Touch {
    Point centre{};      // tip centre at contact: the point the controller latches
    Point surface{};     // the point of the part that the tip touched
    Point normal{};      // outward surface normal there (unit)
    Point direction{};   // unit direction of travel at contact
    double timeMs = 0.0; // the model's time of contact
    std::size_t primitive = 0;
    bool expected = true; // made on the touch part of a probing move (touch speed > 0)
};

// What one status update reports.
struct StatusReport {
    Point position{};
    std::array<std::uint8_t, 8> status{};
};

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
    static constexpr std::uint8_t modeBackOff = 30;
    static constexpr std::uint8_t datumEstablished = 0x02; // byte 3

    explicit MachineModel(MachineConfig config);

    // Clock.
    void advance(double ms);
    double now();
    // Makes the model's time follow `source` (milliseconds, never going back); an empty function
    // returns it to advance().
    void setTickSource(std::function<double()> source);

    // Commands. A new move replaces any motion in progress and forgets a latched point.
    void startMove(const std::vector<Point>& points, double speed, double touchSpeed);
    void setBackOff(double speed, double distance);
    void abort();

    // One status update: the position and the eight status bytes now. A latched probed point is reported
    // by exactly one update (byte 0 bit 0x80 with the latched centre as the position); later updates
    // report the current position.
    StatusReport updateStatus();
    // The report of the last status update (one is made if none was).
    StatusReport lastReport();

    // Truth.
    Point position();                     // the tip centre now
    std::array<std::uint8_t, 8> status(); // the bytes now (0x80 while a latched point awaits its report)
    bool moving();                        // moving or backing off
    std::vector<Touch> touches();
    std::optional<Point> latchedPoint(); // the latched centre, until the next move
    const MachineConfig& config() const { return config_; }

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
    struct Segment {
        Point from{};
        Point to{};
        Point unit{};
        Profile profile;
        bool touchPart = false;
        std::optional<Touch> contact; // its distance along the segment is `contactDistance`
        double contactDistance = 0.0;
    };
    enum class Phase { Still, Moving, BackingOff };

    Profile makeProfile(double length, double speed) const;
    std::optional<Touch> firstContact(const Point& from, const Point& unit, double length,
                                      double& distance) const;
    void sync();
    void settle();
    Point positionNow() const;
    std::array<std::uint8_t, 8> statusNow() const;
    void startBackOff(const Point& from, const Point& travel, double atMs);

    mutable std::mutex mutex_;
    MachineConfig config_;
    std::function<double()> tickSource_;
    double nowMs_ = 0.0;

    Phase phase_ = Phase::Still;
    Point position_{}; // while still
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
    std::vector<Touch> touches_;
    std::optional<StatusReport> lastReport_;
};

} // namespace uccsim
