/*
 * Adapts a session whose moves block into a machine interface whose calls return at once. A worker
 * thread, created by start(), owns the session and takes queued Jobs one at a time. The start
 * methods check arguments and state under mutex_, mark the machine busy and queue a Job, and the
 * worker leaves one MotionOutcome for takeOutcome(). Between jobs the worker polls the position
 * and status word every idlePollMs, and faults seen in the word stay latched until clearErrors().
 * Everything the two threads share sits under mutex_, and log lines wait in pendingLog_ until
 * poll() hands them to the sink on the caller's thread.
 */
#include "driver_machine.h"

#include "session/session.h"
#include "session/status_bits.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <thread>

namespace ippdme {

namespace {

// Component order is x, y, z both ways; toVec below is the inverse.
zmkhost::Vec3 toArray(const Vec3& v) {
    return {v.x(), v.y(), v.z()};
}

Vec3 toVec(const zmkhost::Vec3& v) {
    return Vec3(v[0], v[1], v[2]);
}

// The start methods reject non-finite points before the range test, because every comparison with
// NaN is false and a NaN coordinate would otherwise pass the limits.
bool finite(const Vec3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// Four decimals for log lines and outcome details; snprintf truncates a very long number to the 96
// bytes instead of overrunning them.
std::string point(const Vec3& v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.4f, %.4f, %.4f)", v.x(), v.y(), v.z());
    return text;
}

// The machine's own fault that the status word shows: an emergency stop, another fatal fault.
MachineFault faultInWord(std::uint32_t word) {
    // Emergency stop is tested first, so a word with both bits set reports emergencyStop.
    if ((word & zmkhost::status::emergencyStop) != 0)
        return MachineFault::emergencyStop;
    if ((word & zmkhost::status::fatalFault) != 0)
        return MachineFault::machineError;
    return MachineFault::none;
}

// Errors of the link or of the session's own state (timeouts, refused commands, a session not
// loaded or not started) become communication faults. InvalidArgument and InvalidState fall
// through to machineError.
MachineFault faultOfError(const zmkhost::Error& error) {
    using zmkhost::ErrorKind;
    switch (error.kind) {
    case ErrorKind::NoTouch:
        return MachineFault::noTouch;
    case ErrorKind::Collision:
        return MachineFault::collision;
    case ErrorKind::EmergencyStop:
        return MachineFault::emergencyStop;
    case ErrorKind::MachineFault:
    case ErrorKind::AbnormalMoveEnd:
        return MachineFault::machineError;
    case ErrorKind::Aborted:
        return MachineFault::aborted;
    case ErrorKind::HeadError:
        return MachineFault::headError;
    case ErrorKind::Timeout:
    case ErrorKind::CommandRefused:
    case ErrorKind::NotStarted:
    case ErrorKind::LibraryNotLoaded:
    case ErrorKind::HostSetup:
    case ErrorKind::StartUpFailed:
        return MachineFault::communication;
    case ErrorKind::InvalidArgument:
    case ErrorKind::InvalidState:
        break;
    }
    return MachineFault::machineError;
}

// How long the head's angles are read again after a move until they show the target.
constexpr int headSettleMs = 2000;

} // namespace

// With headStep 7.5, startHeadMove accepts A at 0, 7.5, ... 105, which is 15 positions, and B at
// -180 ... 180, which is 49 positions.
MachineCapabilities virtualCmmCapabilities() {
    MachineCapabilities c;
    c.travelMin = Vec3(0, 0, 0);
    c.travelMax = Vec3(800, 700, 600);
    c.maxSpeed = 200.0;
    c.maxAccel = 1000.0;
    c.maxTouchSpeed = 10.0;
    c.headAMin = 0.0;
    c.headAMax = 105.0;
    c.headBMin = -180.0;
    c.headBMax = 180.0;
    c.headStep = 7.5;
    return c;
}

// The worker's side: the session and the jobs run on it. Lives on the worker thread only.
class DriverMachine::Worker {
public:
    // Holds references only: run() owns the session and creates the Worker on its own stack, so
    // both outlive it.
    Worker(DriverMachine& owner, zmkhost::Session& session) : owner_(owner), session_(session) {}

    // Takes mutex_, so it must not be called while the lock is held.
    void note(const std::string& line) {
        std::lock_guard lock(owner_.mutex_);
        owner_.pendingLog_.push_back(line);
    }

    // Called by the session after every poll while it waits: the position and word for the snapshot,
    // and whether to go on.
    bool observe(std::uint32_t word, const std::array<double, 3>& position) {
        // Runs on the worker thread inside a session wait, so position() and statusWord() follow a
        // move while it runs. Returning false after abort() has set abortRequested_ tells the
        // session to stop the wait.
        std::lock_guard lock(owner_.mutex_);
        owner_.statusWord_ = word;
        owner_.position_ = Vec3(position[0], position[1], position[2]);
        latch(faultInWord(word));
        return !owner_.abortRequested_;
    }

    // One poll between jobs.
    void idlePoll() {
        // The session is queried before the lock is taken, so mutex_ is not held while the driver
        // is talked to. When no position can be read, the last one stays.
        auto position = session_.position();
        const std::uint32_t word = session_.statusWord();
        // Points the operator took with the joystick (or stray triggers) are not asked for by the
        // server; they are logged and dropped so that nothing piles up.
        for (const auto& stray : session_.takeStrayPoints())
            note("point " + point(toVec(stray.position)) + " outside a measurement ignored");
        std::lock_guard lock(owner_.mutex_);
        owner_.statusWord_ = word;
        if (position)
            owner_.position_ = toVec(position.value());
        latch(faultInWord(word));
    }

    // Leaves head_ unchanged when the head is not initialised or its angles cannot be read.
    void readHead() {
        if (!session_.headInitialised())
            return;
        auto angles = session_.headAngles();
        if (!angles)
            return;
        std::lock_guard lock(owner_.mutex_);
        owner_.head_ = HeadAngles{angles->a, angles->b};
    }

    // Joystick and engage jobs are not motions: startMotion never set busy_ for them, so they
    // leave busy_ and outcome_ alone, and their failures go only to the log.
    void run(const Job& job) {
        switch (job.kind) {
        case JobKind::joystick:
            if (auto set = session_.setJoystick(job.on); !set)
                note("joystick: " + zmkhost::describe(set.error()));
            return;
        case JobKind::engage:
            if (auto engaged = session_.engage(); !engaged)
                note("engaging the servo motors: " + zmkhost::describe(engaged.error()));
            idlePoll();
            return;
        default:
            break;
        }
        MotionOutcome outcome;
        // An abort that arrived after startMotion queued the job, but before it began, ends the
        // job without touching the session.
        if (abortPending()) {
            outcome.fault = MachineFault::aborted;
            outcome.detail = "aborted before it began";
        } else {
            switch (job.kind) {
            case JobKind::home:
                outcome = home();
                break;
            case JobKind::move:
                outcome = move(job.target, job.parameters);
                break;
            case JobKind::touch:
                outcome = touch(job.touch);
                break;
            case JobKind::head:
                outcome = turnHead(job.angles);
                break;
            default:
                break;
            }
        }
        // The snapshot is refreshed before the outcome is published, so a caller that sees busy()
        // turn false reads the position after the motion.
        idlePoll();
        std::lock_guard lock(owner_.mutex_);
        // An emergency stop from the session is latched even if the word no longer shows it. A
        // machine error takes its kind from the word, and if the word shows no fault, latch does
        // nothing.
        if (outcome.fault == MachineFault::emergencyStop || outcome.fault == MachineFault::machineError)
            latch(outcome.fault == MachineFault::emergencyStop ? MachineFault::emergencyStop
                                                               : faultInWord(owner_.statusWord_));
        owner_.outcome_ = std::move(outcome);
        owner_.busy_ = false;
        // Clearing the flag here keeps an abort aimed at this motion from ending the next one.
        owner_.abortRequested_ = false;
    }

    // Something threw out of a job or a poll (the session itself never throws): the motion, if any,
    // ends with a communication fault, which stays latched until cleared.
    void failed(const std::string& what) {
        // run() catches the exception and calls this; the loop then goes on with the next job.
        std::lock_guard lock(owner_.mutex_);
        owner_.pendingLog_.push_back("the driver's worker failed: " + what);
        if (owner_.busy_) {
            MotionOutcome outcome;
            outcome.fault = MachineFault::communication;
            outcome.detail = "the driver's worker failed: " + what;
            owner_.outcome_ = std::move(outcome);
            owner_.busy_ = false;
            owner_.abortRequested_ = false;
        }
        // Communication is latched only when nothing else is, so an earlier emergency stop keeps
        // its kind.
        if (owner_.latchedFault_ == MachineFault::none)
            owner_.latchedFault_ = MachineFault::communication;
    }

private:
    // Under owner_.mutex_.
    void latch(MachineFault fault) {
        // Only the first fault after a clear is kept and logged; any later one, even of another
        // kind, is dropped until clearErrors() resets latchedFault_. The message quotes
        // statusWord_, so callers store the word before calling.
        if (fault != MachineFault::none && owner_.latchedFault_ == MachineFault::none) {
            owner_.latchedFault_ = fault;
            owner_.pendingLog_.push_back(fault == MachineFault::emergencyStop
                                             ? "the driver reports an emergency stop (status word " +
                                                   zmkhost::status::hex(owner_.statusWord_) + ")"
                                             : "the driver reports a fault of the machine (status word " +
                                                   zmkhost::status::hex(owner_.statusWord_) + ")");
        }
    }

    // Takes mutex_ itself; must not be called under the lock.
    bool abortPending() {
        std::lock_guard lock(owner_.mutex_);
        return owner_.abortRequested_;
    }

    static MotionOutcome failure(const zmkhost::Error& error) {
        MotionOutcome outcome;
        outcome.fault = faultOfError(error);
        outcome.detail = zmkhost::describe(error);
        return outcome;
    }

    // Any failure other than an abort or an emergency stop reports homeFailed, so, for example, a
    // timed-out datum search does not surface as a communication fault. homed_ is only ever set
    // here, never reset.
    MotionOutcome home() {
        auto found = session_.searchDatum();
        if (!found) {
            MotionOutcome outcome = failure(found.error());
            if (outcome.fault != MachineFault::aborted && outcome.fault != MachineFault::emergencyStop)
                outcome.fault = MachineFault::homeFailed;
            return outcome;
        }
        std::lock_guard lock(owner_.mutex_);
        owner_.homed_ = true;
        return {};
    }

    MotionOutcome move(const Vec3& target, const MoveParameters& parameters) {
        // Speed and acceleration are set before every move; setSpeed's result is not checked.
        session_.setSpeed(parameters.speed, parameters.accel);
        if (auto moved = session_.moveTo(toArray(target)); !moved)
            return failure(moved.error());
        return {};
    }

    // The probing takes up to three moves: positioning to the approach point, the search towards
    // searchEnd, and an optional retract.
    MotionOutcome touch(const TouchRequest& request) {
        Vec3 direction = request.searchEnd - request.approach;
        const double length = direction.norm();
        // Written as !(length > 1e-9) so that a NaN length also counts as none. An approach equal
        // to searchEnd, which clamping in startTouch can produce, ends here with noTouch.
        if (!(length > 1e-9)) {
            MotionOutcome outcome;
            outcome.fault = MachineFault::noTouch;
            outcome.detail = "the search has no length";
            return outcome;
        }
        // The unit direction serves below as the fallback surface direction and as the retract
        // direction.
        direction /= length;
        session_.setSpeed(request.positioning.speed, request.positioning.accel);
        if (auto approached = session_.moveTo(toArray(request.approach)); !approached)
            return failure(approached.error());
        // Checks for an abort between the approach and the search.
        if (abortPending())
            return aborted();
        // The whole touch move at the search speed (no fast part before it); the controller backs off
        // after the touch, then the retract move goes where the server asked.
        zmkhost::ProbingParameters probing;
        probing.touchSpeed = request.search.speed;
        probing.backOffDistance = owner_.options_.backOffDistance;
        probing.backOffAtTouchSpeed = true;
        // Parameters are resent only when the session holds none, or a different touch speed or
        // back-off, or a non-zero overrun or underrun. Otherwise setProbing is not called before
        // each touch.
        const auto& sent = session_.probing();
        if (!sent || sent->touchSpeed != probing.touchSpeed ||
            sent->backOffDistance != probing.backOffDistance || sent->overrun != 0.0 ||
            sent->underrun != 0.0) {
            if (auto set = session_.setProbing(probing); !set)
                return failure(set.error());
        }
        // The search runs at the search speed, and the positioning speed is restored right after
        // whatever the result, so retracts and later moves are not slowed.
        session_.setSpeed(request.search.speed, request.search.accel);
        auto touched = session_.touch(toArray(request.searchEnd));
        session_.setSpeed(request.positioning.speed, request.positioning.accel);
        if (!touched) {
            MotionOutcome outcome = failure(touched.error());
            // After a missed touch the move back is best effort: its error goes only to the log,
            // and the outcome stays noTouch.
            if (outcome.fault == MachineFault::noTouch) {
                // Leave the machine clear of the part, where the probing began.
                if (auto back = session_.moveTo(toArray(request.approach)); !back)
                    note("back to the approach point after no touch: " + zmkhost::describe(back.error()));
                outcome.detail = "the search from " + point(request.approach) + " ended at " +
                                 point(request.searchEnd) + " without a touch";
            }
            return outcome;
        }
        TouchResult result;
        result.position = toVec(touched->position);
        const Vec3 reported = toVec(touched->direction);
        // A reported direction shorter than 0.5 counts as missing. A search from (0,0,10) to
        // (0,0,0) then yields (0,0,-1).
        result.direction = reported.norm() > 0.5 ? Vec3(reported.normalized()) : direction;
        MotionOutcome outcome;
        outcome.touch = result;
        // A positive retract backs off along the search direction from the touched point: a touch
        // at (0,0,2) with direction (0,0,-1) and retract 5 goes to (0,0,7). A negative retract
        // returns to the approach point. Zero, or a pending abort, skips the retract and keeps the
        // point.
        if (request.retract != 0.0 && !abortPending()) {
            const Vec3 retractTo = request.retract > 0.0 ? Vec3(result.position - direction * request.retract)
                                                         : request.approach;
            if (auto retracted = session_.moveTo(toArray(retractTo)); !retracted) {
                // The point was measured; the retract failed: the command fails with the retract's error.
                MotionOutcome failed = failure(retracted.error());
                failed.touch = result;
                failed.detail = "retract after the touch at " + point(result.position) + ": " + failed.detail;
                return failed;
            }
        }
        return outcome;
    }

    MotionOutcome turnHead(const HeadAngles& angles) {
        auto turned = session_.moveHead(angles.a, angles.b);
        // Updates head_ whether or not the move succeeded.
        readHead();
        if (!turned)
            return failure(turned.error());
        // The head may still be settling into its index position when the move returns: the angles are
        // read again for up to headSettleMs before a difference counts as an error.
        auto reached = [&] {
            // The angles last read, first those the move returned and then each re-read, must
            // match the target within 1e-3 degrees.
            return std::fabs(turned->a - angles.a) <= 1e-3 && std::fabs(turned->b - angles.b) <= 1e-3;
        };
        const auto settleEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(headSettleMs);
        // The wait ends when the angles match, when headSettleMs is over, on an abort, or on a
        // failed read. The last angles read then decide the result.
        while (!reached() && std::chrono::steady_clock::now() < settleEnd && !abortPending()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(owner_.options_.pollIntervalMs));
            auto again = session_.headAngles();
            if (!again)
                break;
            turned = again;
        }
        readHead();
        if (!reached()) {
            MotionOutcome outcome;
            outcome.fault = MachineFault::headError;
            char text[128];
            std::snprintf(text, sizeof text,
                          "the head reports A %.2f, B %.2f after the move to A %.2f, B %.2f", turned->a,
                          turned->b, angles.a, angles.b);
            outcome.detail = text;
            return outcome;
        }
        return {};
    }

    MotionOutcome aborted() {
        MotionOutcome outcome;
        outcome.fault = MachineFault::aborted;
        outcome.detail = "aborted";
        return outcome;
    }

    DriverMachine& owner_;
    zmkhost::Session& session_;
};

// Nothing is loaded here; start() loads the driver.
DriverMachine::DriverMachine(DriverMachineOptions options, LogSink log)
    : options_(std::move(options)), log_(std::move(log)) {}

// stopping_ makes the worker leave its loop once the current job ends, and jobs still queued are
// not run. abortRequested_ makes the session stop a running move, so join() does not wait it out.
// The poll() after join hands the shut-down lines to the sink.
DriverMachine::~DriverMachine() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (busy_)
            abortRequested_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    poll(); // the last log lines
}

// A second call fails while the thread is joinable, which also holds after a failed start, because
// the thread is not joined here.
bool DriverMachine::start(std::string& error) {
    if (thread_.joinable()) {
        error = "the driver is already started";
        return false;
    }
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    // The predicate guards against spurious wake-ups, and the wait returns false only on timeout.
    // The message divides by 1000 as integers: 120000 ms reads "120 s".
    const bool finished = wake_.wait_for(lock, std::chrono::milliseconds(options_.startTimeoutMs),
                                         [this] { return startFinished_; });
    if (!finished)
        error = "the driver did not start within " + std::to_string(options_.startTimeoutMs / 1000) + " s";
    else if (!started_)
        error = startError_;
    const bool ok = finished && started_;
    lock.unlock();
    // Hands the start-up log lines to the sink, outside the lock.
    poll();
    return ok;
}

// Runs on the worker thread for the whole life of the session: it opens and starts the session,
// wakes start() through startFinished_, serves jobs until stopping_, then shuts the session down
// on the same thread.
void DriverMachine::run() {
    auto note = [this](const std::string& line) {
        std::lock_guard lock(mutex_);
        pendingLog_.push_back(line);
    };
    auto fail = [this](const std::string& why) {
        std::lock_guard lock(mutex_);
        startError_ = why;
        startFinished_ = true;
        wake_.notify_all();
    };
    // Until the Worker exists, the wait observer lets every wait go on, so waits during start-up
    // cannot be aborted.
    Worker* worker = nullptr;
    zmkhost::SessionOptions sessionOptions;
    sessionOptions.driverPath = options_.driverPath;
    sessionOptions.boxPolicy = zmkhost::answerSafely();
    sessionOptions.log = [note](const std::string& line) { note("driver: " + line); };
    sessionOptions.whileWaiting = [&worker](std::uint32_t word, const std::array<double, 3>& position) {
        return worker == nullptr || worker->observe(word, position);
    };
    sessionOptions.pollIntervalMs = options_.pollIntervalMs;
    sessionOptions.moveTimeoutMs = options_.moveTimeoutMs;
    sessionOptions.datumTimeoutMs = options_.datumTimeoutMs;
    // Speed and acceleration in force until a job sets its own.
    sessionOptions.speed = 100.0;
    sessionOptions.acceleration = 500.0;

    auto opened = zmkhost::Session::open(sessionOptions);
    if (!opened) {
        fail(zmkhost::describe(opened.error()));
        return;
    }
    std::unique_ptr<zmkhost::Session> session = std::move(opened).value();
    auto started = session->start();
    if (!started) {
        fail(zmkhost::describe(started.error()));
        // The session is destroyed on this thread before returning, as it was created here.
        session.reset();
        return;
    }
    Worker w(*this, *session);
    worker = &w;
    // A head that fails to initialise is only logged; the start still succeeds.
    if (auto head = session->initialiseHead(); !head)
        note("probe head: " + zmkhost::describe(head.error()));
    w.readHead();
    w.idlePoll();
    {
        std::lock_guard lock(mutex_);
        // The machine counts as homed from the start when the started session needs no datum
        // search.
        homed_ = !started->datumRequired;
        started_ = true;
        startFinished_ = true;
    }
    wake_.notify_all();

    for (;;) {
        std::optional<Job> job;
        {
            std::unique_lock lock(mutex_);
            // The timed wait is also the idle timer: with no job within idlePollMs it returns, and
            // an idle poll runs.
            wake_.wait_for(lock, std::chrono::milliseconds(options_.idlePollMs),
                           [this] { return stopping_ || !jobs_.empty(); });
            // stopping_ is checked before the queue, so queued jobs are dropped on shut-down.
            if (stopping_)
                break;
            if (!jobs_.empty()) {
                job = jobs_.front();
                jobs_.pop_front();
            }
        }
        try {
            if (job)
                w.run(*job);
            else
                w.idlePoll();
        } catch (const std::exception& e) {
            w.failed(e.what());
        } catch (...) {
            w.failed("unknown exception");
        }
    }
    // The observer stops using w before the shut-down, so its waits neither update the snapshot
    // nor read the abort flag.
    worker = nullptr;
    if (auto down = session->shutDown(); !down)
        note("shut-down: " + zmkhost::describe(down.error()));
    session.reset();
    note("driver unloaded");
}

// Swaps the lines out under the lock and calls the sink after releasing it, so a sink that calls
// back into this object finds mutex_ free and the worker is not held up by logging.
void DriverMachine::poll() {
    std::vector<std::string> lines;
    {
        std::lock_guard lock(mutex_);
        if (pendingLog_.empty())
            return;
        lines.swap(pendingLog_);
    }
    if (log_)
        for (const auto& line : lines)
            log_(line);
}

MachineCapabilities DriverMachine::capabilities() const {
    // No lock: options_ is written only by the constructor.
    return options_.capabilities;
}

bool DriverMachine::isHomed() const {
    std::lock_guard lock(mutex_);
    return homed_;
}

Vec3 DriverMachine::position() const {
    std::lock_guard lock(mutex_);
    return position_;
}

HeadAngles DriverMachine::headAngles() const {
    std::lock_guard lock(mutex_);
    return head_;
}

bool DriverMachine::busy() const {
    std::lock_guard lock(mutex_);
    return busy_;
}

std::uint32_t DriverMachine::statusWord() const {
    std::lock_guard lock(mutex_);
    return statusWord_;
}

void DriverMachine::enqueue(Job job) {
    // Every caller holds mutex_, which guards jobs_ against the worker.
    jobs_.push_back(std::move(job));
    wake_.notify_all();
}

// The checks run in this order, so busy beats a latched fault and a latched fault beats notHomed.
// Home and head moves are allowed before homing.
MachineFault DriverMachine::startMotion(Job job) {
    std::lock_guard lock(mutex_);
    if (!started_ || stopping_)
        return MachineFault::communication;
    if (busy_)
        return MachineFault::busy;
    if (latchedFault_ != MachineFault::none)
        return latchedFault_;
    if (job.kind != JobKind::home && job.kind != JobKind::head && !homed_)
        return MachineFault::notHomed;
    outcome_.reset();
    // A job switching the joystick off is queued ahead of the motion, so the worker disables it
    // before moving.
    if (userEnabled_) {
        userEnabled_ = false;
        Job off;
        off.kind = JobKind::joystick;
        off.on = false;
        enqueue(off);
    }
    // busy_ is set here rather than by the worker, so busy() is true as soon as the start method
    // returns.
    busy_ = true;
    abortRequested_ = false;
    enqueue(std::move(job));
    return MachineFault::none;
}

MachineFault DriverMachine::startHome() {
    Job job;
    job.kind = JobKind::home;
    return startMotion(job);
}

MachineFault DriverMachine::startMove(const Vec3& target, const MoveParameters& parameters) {
    if (!finite(target))
        return MachineFault::outOfLimits;
    const auto& c = options_.capabilities;
    // Each end of the travel allows 1e-6 mm: with X 0..800, 800.0000005 passes and 800.00001 is
    // refused.
    for (int i = 0; i < 3; ++i)
        if (target[i] < c.travelMin[i] - 1e-6 || target[i] > c.travelMax[i] + 1e-6)
            return MachineFault::outOfLimits;
    Job job;
    job.kind = JobKind::move;
    job.target = target;
    job.parameters = parameters;
    return startMotion(job);
}

MachineFault DriverMachine::startTouch(const TouchRequest& request) {
    if (!finite(request.approach) || !finite(request.searchEnd))
        return MachineFault::outOfLimits;
    const auto& c = options_.capabilities;
    // Only the approach point must lie within the travel; searchEnd is clamped to it instead.
    for (int i = 0; i < 3; ++i)
        if (request.approach[i] < c.travelMin[i] - 1e-6 || request.approach[i] > c.travelMax[i] + 1e-6)
            return MachineFault::outOfLimits;
    Job job;
    job.kind = JobKind::touch;
    job.touch = request;
    // The search ends at the travel's end at the latest.
    for (int i = 0; i < 3; ++i)
        job.touch.searchEnd[i] = std::clamp(job.touch.searchEnd[i], c.travelMin[i], c.travelMax[i]);
    return startMotion(job);
}

MachineFault DriverMachine::startHeadMove(const HeadAngles& angles) {
    const auto& c = options_.capabilities;
    // A step of zero or less turns the grid check off. With 7.5, A 22.5 is exactly 3 steps and
    // passes, while A 20 is 2.667 steps and fails.
    auto onGrid = [&](double angle) {
        if (c.headStep <= 0.0)
            return true;
        const double steps = angle / c.headStep;
        return std::fabs(steps - std::round(steps)) < 1e-6;
    };
    if (!std::isfinite(angles.a) || !std::isfinite(angles.b) || angles.a < c.headAMin - 1e-9 ||
        angles.a > c.headAMax + 1e-9 || angles.b < c.headBMin - 1e-9 || angles.b > c.headBMax + 1e-9 ||
        !onGrid(angles.a) || !onGrid(angles.b))
        return MachineFault::badAngles;
    Job job;
    job.kind = JobKind::head;
    job.angles = angles;
    return startMotion(job);
}

std::optional<MotionOutcome> DriverMachine::takeOutcome() {
    std::lock_guard lock(mutex_);
    std::optional<MotionOutcome> outcome;
    // The outcome is handed out once; a second call returns empty until the next motion ends.
    outcome.swap(outcome_);
    return outcome;
}

void DriverMachine::abort() {
    std::lock_guard lock(mutex_);
    // Does nothing while no motion is running; joystick and engage jobs cannot be aborted.
    if (busy_) {
        abortRequested_ = true;
        pendingLog_.push_back("abort: the motion in progress is stopped");
    }
}

void DriverMachine::setUserEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    // Before start(), or when the value is unchanged, nothing is queued.
    if (!started_ || enabled == userEnabled_)
        return;
    userEnabled_ = enabled;
    Job job;
    job.kind = JobKind::joystick;
    job.on = enabled;
    enqueue(job);
}

bool DriverMachine::userEnabled() const {
    std::lock_guard lock(mutex_);
    return userEnabled_;
}

MachineFault DriverMachine::errorStatus() const {
    std::lock_guard lock(mutex_);
    return latchedFault_;
}

// Returns false and keeps the fault while the last status word still shows an emergency stop or a
// fatal fault. On success the engage job's failure goes only to the log, and the next poll latches
// again if the word shows the fault.
bool DriverMachine::clearErrors() {
    std::lock_guard lock(mutex_);
    if (latchedFault_ == MachineFault::none)
        return true;
    // The word of the last poll (at most one idle poll old) still shows the cause: nothing to clear.
    if (faultInWord(statusWord_) != MachineFault::none)
        return false;
    latchedFault_ = MachineFault::none;
    pendingLog_.push_back("machine fault cleared; engaging the servo motors");
    Job job;
    job.kind = JobKind::engage;
    enqueue(job);
    return true;
}

} // namespace ippdme
