#pragma once
// Faults of the virtual controller and what a real controller shows for each: the extended-status bits
// and system mode a driver reads, the move that ends abnormally, the commands it refuses, the link that
// fails every call. A fault fires now, at a time on the model's clock, at the start of the next move, or
// at a point along the next move (the first call at or after the axes pass that fraction of the move's
// straight-line distance); it lasts until released. See sim/README.md for the table.

#include "controller/com_types.h"
#include "machine_model.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace uccsim {

enum class FaultKind { EmergencyStop, Collision, Travel, Scale, Air, Servo, Miss, Link, Slow };
enum class FaultWhen { Now, AtTime, NextMove, AlongMove };

// "estop", "collision", "travel", "scale", "air", "servo", "miss", "link", "slow".
std::optional<FaultKind> faultNamed(std::string_view name);

struct FaultPlan {
    FaultKind kind = FaultKind::EmergencyStop;
    FaultWhen when = FaultWhen::Now;
    double at = 0.0;       // AtTime: model time (ms); AlongMove: fraction of the move, 0..1
    double argument = 0.0; // Slow: milliseconds every call takes
    bool release = false;  // the plan releases the fault instead of raising it
};

// Codes of the commands a faulted controller refuses, and their texts.
namespace faultError {
constexpr std::int32_t emergencyStop = 7101; // emergency stop active
constexpr std::int32_t servosOff = 7102;     // servo motors disengaged
constexpr std::int32_t machineFault = 7103;  // scale error, air pressure low or servo fault
} // namespace faultError
const char* faultErrorText(std::int32_t code); // "" for another code

class SimFaults {
public:
    void reset();
    // Raises (or releases) a fault now or plans it; `model` is the machine model when it is on.
    void plan(const FaultPlan& plan, MachineModel* model);
    // Reads the [faults] rows of a configuration; false with "line <n>: <reason>" for a row it cannot use.
    bool planRows(const std::vector<FaultRow>& rows, std::string& error);

    // Every call: milliseconds it is to take, and whether the link fails it (Open of CoUCC_link passes
    // once the link is back, and re-opens it when it succeeds).
    double callDelayMs();
    bool linkFails(std::string_view className, std::string_view operation);
    void linkOpened();

    // Model calls: fires what is due; the motion hooks around a move command; the status bytes.
    void poll(MachineModel& model);
    std::int32_t motionRefusal();                               // 0: motion may start
    void beforeMove(MachineModel& model, double touchSpeed);    // before the model plans the move
    void moveStarted(MachineModel& model, const Point& target); // after it started
    void overlay(std::array<std::uint8_t, 8>& bytes);
    std::int32_t engageRefusal(); // 0: the servos may be engaged
    void setServosEngaged(bool engaged);

private:
    void fire(const FaultPlan& plan, MachineModel* model);
    void release(FaultKind kind);
    void endMotion(MachineModel* model);

    struct Pending {
        FaultPlan plan;
        bool armed = false; // a fault along a move, once its move has started
        Point from{}, to{};
    };

    std::mutex mutex_;
    std::vector<Pending> pending_;
    Point moveFrom_{};
    bool emergencyStop_ = false, scale_ = false, air_ = false, servoFault_ = false;
    bool servosOff_ = false;
    bool collided_ = false, travelEnd_ = false, servoEnd_ = false; // until the next move
    bool missPending_ = false;
    bool linkDown_ = false, linkClosed_ = false;
    double slowMs_ = 0.0;
};

} // namespace uccsim
