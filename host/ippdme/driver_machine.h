#pragma once
// The machine behind the I++ DME server when it runs the real driver: an ippdme::Machine over the host
// session library (zmkhost::Session), which loads ZMK_VAV1.dll / libZMK_VAV1.so by path.
//
// The session's operations wait for the end of each move; the server must never wait. So the session
// lives on a worker thread of its own (the driver's rule: one thread creates, uses and destroys it), and
// this object hands it one job at a time:
// - start...() checks what it can at once (busy, not homed, bad arguments), queues the job and returns;
//   the worker runs it on the session and leaves one MotionOutcome for takeOutcome().
// - Between jobs the worker polls the session every idlePollMs: the position, the status word and with
//   it an emergency stop or another fault of the machine, latched for errorStatus() until
//   clearErrors() succeeds (it re-engages the servo motors, which an emergency stop disengaged).
// - abort() sets a flag the session's wait observer reads after every poll: the session then stops the
//   move (mot_StopAxis) or the datum search (cnt_StopSearchDatum); a job not yet begun ends at once.
// - poll(), position(), headAngles(), busy() and the rest read a snapshot under a lock and never wait
//   on the driver.
// Log lines of the session and of this adapter are collected and handed to the log sink from poll(),
// on the server's thread.

#include "machine.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ippdme {

// The virtual CMM's machine: travel X 0..800, Y 0..700, Z 0..600 mm, a PH10 head (A 0..105, B -180..180
// in 7.5 degree steps), the speeds of its machine file.
MachineCapabilities virtualCmmCapabilities();

struct DriverMachineOptions {
    std::string driverPath; // ZMK_VAV1.dll or libZMK_VAV1.so
    // What the server may ask of the machine: travel (the head centre), speeds, the head's ranges.
    // The defaults are the virtual CMM's (PH10 head, travel 800 x 700 x 600 mm).
    MachineCapabilities capabilities = virtualCmmCapabilities();
    // Distance the controller backs off after a touch before the retract move, mm.
    double backOffDistance = 0.5;
    std::uint32_t idlePollMs = 20;    // pause between two polls while no job runs
    std::uint32_t pollIntervalMs = 5; // pause between two polls while a move runs
    std::uint32_t moveTimeoutMs = 300000;
    std::uint32_t datumTimeoutMs = 600000;
    std::uint32_t startTimeoutMs = 120000; // longest wait for the driver's start-up in start()
};

class DriverMachine final : public Machine {
public:
    using LogSink = std::function<void(const std::string& line)>;

    DriverMachine(DriverMachineOptions options, LogSink log);
    // Stops any motion, shuts the driver down (hardware, motors, data transfer) and unloads it.
    ~DriverMachine() override;
    DriverMachine(const DriverMachine&) = delete;
    DriverMachine& operator=(const DriverMachine&) = delete;

    // Loads the driver and starts it on the worker thread; waits for the start-up (the only call that
    // waits). False with the reason when the driver cannot be loaded or started.
    bool start(std::string& error);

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

    // The axis status word of the worker's last poll (for the log and tests).
    std::uint32_t statusWord() const;

private:
    enum class JobKind { home, move, touch, head, joystick, engage };
    struct Job {
        JobKind kind = JobKind::move;
        Vec3 target = Vec3::Zero();
        MoveParameters parameters;
        TouchRequest touch;
        HeadAngles angles;
        bool on = false;
    };
    class Worker;

    MachineFault startMotion(Job job);
    void enqueue(Job job);
    void run();

    DriverMachineOptions options_;
    LogSink log_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    // ---- shared under mutex_ ----
    std::deque<Job> jobs_;
    bool stopping_ = false;
    bool started_ = false;
    bool startFinished_ = false;
    std::string startError_;
    bool busy_ = false;
    bool abortRequested_ = false;
    bool homed_ = false;
    bool userEnabled_ = false;
    Vec3 position_ = Vec3::Zero();
    HeadAngles head_;
    std::uint32_t statusWord_ = 0;
    MachineFault latchedFault_ = MachineFault::none;
    std::optional<MotionOutcome> outcome_;
    std::vector<std::string> pendingLog_;
    // ---- worker ----
    std::thread thread_;
};

} // namespace ippdme
