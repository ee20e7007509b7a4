#pragma once
// The host session: everything a measuring host does with the ZMK_VAV1 driver, behind one object.
//
//   auto session = zmkhost::Session::open(options);           // loads the driver by path
//   session.value()->start();                                  // start-up, data transfer, motors
//   session.value()->moveTo({100, 100, 150});                  // positioning move, waits for its end
//   auto point = session.value()->probe(nominal, direction, {}); // touch: measured point or clear error
//   session.value()->shutDown();                               // motors, data transfer, hardware
//
// What it does for the host:
// - Loads ZMK_VAV1.dll / libZMK_VAV1.so by path and resolves its exports; keeps a window for the
//   driver's posted messages (Windows: a message-only window with a pump; natively the library's
//   message API), and answers every message box by the BoxPolicy, logging and recording each one.
// - Runs the host calling order: cnt_InitHardware, cnt_InitDataTransfer, mot_InitMotors, program
//   operation; ph9_Initialize and ph9_SetMsgWindow for a head; at the end ph9_DeInitialize,
//   mot_DeInitMotors, cnt_DeInitDataTransfer, cnt_DeInitHardware.
// - Polls as a host must: one poll is cnt_IdleAction, then mot_GetAxisStatus, then the posted messages.
//   A move has ended when the word mot_GetAxisStatus returns shows "motion stopped": the word is read
//   after every poll, because a move that starts and ends between two polls leaves the word as it was
//   before and so posts no status-changed message. After the end the remaining announcements are read
//   (the correction point comes one poll after its data point) and mot_GetErrorStatus reads and clears
//   the error bits.
// - Fetches every announced point with cnt_GetDataFromBuffer at once and converts counts to mm with
//   cnt_GetAxisResol; a touch move gives its first data point, with the approach direction and the
//   correction point. Points that arrive outside a touch (a second trigger, manual probing) are kept as
//   stray points: nothing the driver announces is lost.
// - Every operation returns a Result: a value, or an Error whose kind says what happened (no touch,
//   collision, abnormal move end, emergency stop, machine fault, time-out, refused command, ...). No
//   operation throws. Before every move the session polls and refuses to move while the word shows an
//   emergency stop, a fatal fault or disengaged servos.
//
// One thread: create, use and destroy a session on the same thread (the driver's rule). One session at
// a time per process: the driver is one instance per process. The session keeps no global state; only
// the Windows message-box hook finds its session through a thread-local pointer (see host_window.h).

#include "session/boxes.h"
#include "session/clock.h"
#include "session/driver_api.h"
#include "session/result.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zmkhost {

using Vec3 = std::array<double, 3>;

// A line of the session's own log (boxes, start-up, shut-down, errors, stray points).
using LogSink = std::function<void(const std::string& line)>;
// Called after a poll whose status word differs from the previous poll's (previous, now). Like the box
// policy it runs on the session's thread and must not call the session.
using StatusChangeSink = std::function<void(std::uint32_t previous, std::uint32_t now)>;
// Called after every poll while the session waits (for the end of a move, a datum search, a point) with
// that poll's status word and axes position in mm: a host reports progress here, or aborts. Returning
// false aborts the wait: a move is stopped (mot_StopAxis), a datum search stopped (cnt_StopSearchDatum),
// and the operation ends with Aborted. Runs on the session's thread and must not call the session.
using WaitObserver = std::function<bool(std::uint32_t statusWord, const std::array<double, 3>& position)>;

struct SessionOptions {
    std::string driverPath;                   // ZMK_VAV1.dll or libZMK_VAV1.so
    BoxPolicy boxPolicy;                      // empty: answerSafely()
    LogSink log;                              // empty: no log lines (boxes are still recorded)
    StatusChangeSink onStatusChange;          // empty: nobody is told
    WaitObserver whileWaiting;                // empty: every wait runs to its end or time-out
    std::shared_ptr<Clock> clock;             // empty: systemClock()
    std::uint32_t pollIntervalMs = 5;         // pause between two polls while waiting
    std::uint32_t moveTimeoutMs = 120000;     // longest wait for the end of one move
    std::uint32_t datumTimeoutMs = 600000;    // longest wait for a datum search
    std::uint32_t nativeWindow = 0x5E550001u; // the window handle used natively (any non-zero number)
    double speed = 50.0;                      // positioning speed, mm/s
    double acceleration = 100.0;              // positioning acceleration, mm/s^2
};

struct StartInfo {
    bool datumRequired = false; // the controller has no datum: run searchDatum() before measuring
    Vec3 resolution{};          // mm per count of X, Y, Z (cnt_GetAxisResol)
    std::uint32_t statusWord = 0;
};

// One measured point as the driver reports it.
struct MeasuredPoint {
    Vec3 position{};                      // axes position at the touch, mm (counts x resolution)
    Vec3 direction{};                     // approach direction (unit vector; zero when the driver had none)
    std::array<std::int32_t, 6> record{}; // the data point as cnt_GetDataFromBuffer gave it
    std::int32_t bufferIndex = 0;
    std::optional<Vec3> correction; // the correction point (axes position two polls earlier), mm
};

// Probing parameters for mot_CNCProbewith. The touch part of a move runs at touchSpeed; after a touch
// the controller backs off by backOffDistance. overrun + underrun before the target the driver splits a
// touch move into a fast positioning part and the slow touch part (only when underrun is at least the
// driver's minimum underrun, 5 mm by default); with 0 and 0 the whole touch move runs at touch speed.
struct ProbingParameters {
    double touchSpeed = 5.0;
    double backOffDistance = 1.0;
    bool backOffAtTouchSpeed = true; // false: the machine's TouchBackOffSpeed
    double overrun = 0.0;
    double underrun = 0.0;
};

// How probe() moves along the probing direction about the nominal point: positioning to `approach`
// before it, a touch move to `search` beyond it, and afterwards back to `retract` before it.
struct ProbeMotion {
    double approach = 5.0;
    double search = 5.0;
    double retract = 5.0;
};

struct HeadAngles {
    double a = 0.0;
    double b = 0.0;
};

// What the session has seen so far.
struct SessionCounters {
    std::uint64_t polls = 0;                 // host polls (each: cnt_IdleAction + mot_GetAxisStatus)
    std::uint64_t moves = 0;                 // move commands the driver accepted
    std::uint64_t pointsReceived = 0;        // data points fetched
    std::uint64_t correctionPoints = 0;      // correction points fetched
    std::uint64_t learnPoints = 0;           // learn-point announcements
    std::uint64_t statusChangedMessages = 0; // status-changed messages (for information only)
    std::uint64_t mcuEvents = 0;
    std::uint64_t headErrors = 0;
};

class HostWindow;
class DriverLibrary;

class Session {
public:
    // Loads the driver and sets up the window and the box answering. Nothing is called in the driver.
    static Result<std::unique_ptr<Session>> open(SessionOptions options);
    // Shuts down when started, then unloads the driver.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // ---- life ----
    // cnt_InitHardware (its boxes answered by the policy), cnt_InitDataTransfer with the session's
    // window, mot_InitMotors, cnt_GetAxisResol, program operation (joystick off), a first poll.
    // StartUpFailed when cnt_InitHardware fails (e.g. the retry question answered No).
    Result<StartInfo> start();
    // ph9_DeInitialize (with a head), probing off, mot_DeInitMotors, cnt_DeInitDataTransfer,
    // cnt_DeInitHardware. After a failed start() only cnt_DeInitHardware, which releases the server
    // objects the attempt created. Safe to call twice; the destructor calls it.
    Result<void> shutDown();
    bool started() const { return started_; }

    // ---- status ----
    // One host poll; gives the status word.
    Result<std::uint32_t> poll();
    // The word of the last poll.
    std::uint32_t statusWord() const { return statusWord_; }
    // The axes position of the last poll (cnt_ReadData), mm; polls first.
    Result<Vec3> position();
    // Engages the servo motors (mot_EnableAxis), e.g. after an emergency stop was released.
    Result<void> engage();

    // ---- motion (program operation; each waits for the move's end) ----
    // Positioning speed and acceleration of later moves (values that are not positive are ignored).
    void setSpeed(double speed, double acceleration);
    // The longest wait for the end of one move from now on (at least one poll interval).
    void setMoveTimeout(std::uint32_t ms);
    Result<void> moveTo(const Vec3& target);
    Result<void> moveTo(const Vec3& target, double speed);
    // One blended path through the points (up to 9 points per blend sequence; longer paths run as
    // several sequences).
    Result<void> movePath(const std::vector<Vec3>& points);
    Result<void> moveBy(const Vec3& delta);
    // Aborts the motion (mot_StopAxis).
    Result<void> stop();

    // ---- probing ----
    // Sends the parameters (mot_CNCProbewith). The driver ignores a touch speed below 0.1 mm/s or above
    // the machine's MaximumTouchSpeed and keeps its previous one.
    Result<void> setProbing(const ProbingParameters& parameters);
    // The parameters last sent (nothing before the first setProbing of this start-up).
    const std::optional<ProbingParameters>& probing() const { return probing_; }
    // A touch move from where the machine stands to `target`: the measured point, or NoTouch when the
    // move reached the target without a touch, or the error that ended it.
    Result<MeasuredPoint> touch(const Vec3& target);
    // Measures the point `nominal` along the unit `direction` (into the surface): positions to
    // nominal - approach * direction, touches towards nominal + search * direction, then moves to
    // nominal - retract * direction (also after NoTouch, so the machine is left clear of the part).
    // A positioning move that ends in an error stops it there.
    Result<MeasuredPoint> probe(const Vec3& nominal, const Vec3& direction, const ProbeMotion& motion);

    // ---- probe head (PH10) ----
    Result<void> initialiseHead();
    bool headInitialised() const { return headInitialised_; }
    // Turns the head and reads the angles back. HeadError when the move is not done or the head reports
    // an error (head error message).
    Result<HeadAngles> moveHead(double a, double b);
    Result<HeadAngles> headAngles();

    // ---- datum and joystick ----
    // Datum search on all three axes; succeeds when the driver has announced the datum of each axis.
    // On a time-out or fault the search is stopped (cnt_StopSearchDatum).
    Result<void> searchDatum();
    // Joystick (true) or program operation (false). Moves need program operation.
    Result<void> setJoystick(bool on);
    bool joystick() const { return joystick_; }
    // Waits for a point taken by the operator (joystick mode, probing on) or any stray point.
    Result<MeasuredPoint> waitForPoint(std::uint32_t timeoutMs);

    // ---- records ----
    const std::vector<BoxRecord>& boxes() const { return boxes_; }
    // Points that arrived outside a touch, oldest first; taking them empties the list.
    std::vector<MeasuredPoint> takeStrayPoints();
    const SessionCounters& counters() const { return counters_; }
    const StartInfo& startInfo() const { return startInfo_; }
    // The driver's exports, for calls the session does not wrap. Calling a move or poll directly
    // bypasses the session's bookkeeping.
    const DriverApi& driver() const;
    std::uint32_t window() const;

private:
    explicit Session(SessionOptions options);
    int answerBox(const BoxRequest& request);
    void logLine(const std::string& line) const;
    std::uint32_t pollOnce();
    void collectMessages();
    void handleMessage(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam);
    Result<void> readyToMove(bool needProgramMode);
    Result<void> setProbeEnabled(bool on);
    Result<MeasuredPoint> runMove(const std::function<bool()>& command, bool touchMove, const char* what);
    Result<std::uint32_t> waitForMoveEnd(bool servosWereOn, const char* what);
    bool keepWaiting(std::uint32_t word);
    void stopAndSettle();
    void drainAnnouncements();
    Vec3 toMillimetres(const std::int32_t* counts) const;

    SessionOptions options_;
    std::unique_ptr<DriverLibrary> library_;
    std::unique_ptr<HostWindow> window_;
    const DriverApi* api_ = nullptr;
    bool started_ = false;
    bool hardwareCalled_ = false; // cnt_InitHardware was called and cnt_DeInitHardware not since
    bool joystick_ = false;
    bool probeEnabled_ = false;
    bool headInitialised_ = false;
    std::uint32_t statusWord_ = 0;
    StartInfo startInfo_;
    double directionUnit_ = 0.00001;
    std::optional<ProbingParameters> probing_;
    std::vector<BoxRecord> boxes_;
    std::vector<MeasuredPoint> received_; // data points fetched and not yet claimed by a touch
    std::vector<MeasuredPoint> stray_;
    std::uint32_t datumAxesFound_ = 0; // bit per axis whose datum-found message arrived
    bool pointMessageSeen_ = false;    // a point-ready message arrived since the flag was cleared
    bool headErrorSeen_ = false;       // a head error message arrived since the flag was cleared
    SessionCounters counters_;
};

} // namespace zmkhost
