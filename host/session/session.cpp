/*
 * Drives a three-axis machine with a touch probe through the loaded driver library. open() loads
 * the driver and creates the host window whose messages and dialog boxes the session handles.
 * start() brings up the controller and switches to program operation, and the move, probe, head
 * and datum methods then issue driver commands and wait on them. Every wait goes through
 * pollOnce(), which idles the driver, reads the axis status word and dispatches posted messages;
 * handleMessage() turns point announcements into measured points in received_. runMove() gives the
 * first point of a good touch move to the caller and moves all others to stray_, which
 * takeStrayPoints() and waitForPoint() hand out.
 */
#include "session/session.h"

#include "session/driver_library.h"
#include "session/host_window.h"
#include "session/status_bits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zmkhost {
namespace {

// Entries in the driver's point buffer: an announced index outside 0..59 is logged and dropped,
// and drainAnnouncements polls at most this many plus four times.
constexpr std::int32_t pointBufferSize = 60;
constexpr std::uint32_t correctionKind = 1; // high word of lParam of a correction point's announcement
// A path of up to this many points is one blend sequence (the driver holds ten, one is kept spare).
constexpr std::size_t pointsPerBlend = 9;

// NaN or infinity in any coordinate rejects a target before any command reaches the driver.
bool finite(const Vec3& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

std::string millimetres(const Vec3& v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.4f, %.4f, %.4f)", v[0], v[1], v[2]);
    return text;
}

// Replaces each line break with " | " so a box text fits on one log line; a CR LF pair counts as
// one break, so "a\r\nb\nc" becomes "a | b | c".
std::string oneLine(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n')
                ++i;
            out += " | ";
        } else {
            out += text[i];
        }
    }
    return out;
}

// Formats milliseconds as seconds with %g: 30000 gives "30 s" and 1500 gives "1.5 s".
std::string seconds(std::uint32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", ms / 1000.0);
    return text;
}

// Only the message is prefixed; the kind and status word stay, so callers can still test the kind.
Error withContext(Error error, const std::string& context) {
    error.message = context + ": " + error.message;
    return error;
}

} // namespace

// ---- life -------------------------------------------------------------------------------------------------

Session::Session(SessionOptions options) : options_(std::move(options)) {}

Result<std::unique_ptr<Session>> Session::open(SessionOptions options) {
    if (!options.clock)
        options.clock = systemClock();
    if (!options.boxPolicy)
        options.boxPolicy = answerSafely();
    if (options.pollIntervalMs == 0)
        options.pollIntervalMs = 1; // waiting must let time pass, also on a manual clock
    // The negated comparisons also reject NaN, since NaN fails every comparison.
    if (!(options.speed > 0.0) || !std::isfinite(options.speed) || !(options.acceleration > 0.0) ||
        !std::isfinite(options.acceleration))
        return makeError(ErrorKind::InvalidArgument, "Speed and acceleration must be positive numbers.");

    auto library = DriverLibrary::load(options.driverPath);
    if (!library)
        return library.error();
    std::unique_ptr<Session> session(new Session(std::move(options)));
    session->library_ = std::move(library).value();
    session->api_ = &session->library_->api();
    // A raw pointer is captured for the box callback because the unique_ptr itself is moved out on
    // return; the heap object it owns does not move.
    Session* self = session.get();
    auto window = HostWindow::create(*session->library_, session->options_.nativeWindow,
                                     [self](const BoxRequest& request) { return self->answerBox(request); });
    if (!window)
        return window.error();
    session->window_ = std::move(window).value();
    session->logLine("driver loaded: " + session->library_->path());
    return session;
}

// shutDown() runs first, while the driver and window still exist, since it calls into the driver
// and collects messages from the window.
Session::~Session() {
    (void)shutDown();
    if (window_)
        window_->detachFromDriver();
    // The driver goes first: unloading it releases its server objects, which needs COM (Windows), and
    // COM goes with the window.
    library_.reset();
    window_.reset();
}

const DriverApi& Session::driver() const {
    return *api_;
}

std::uint32_t Session::window() const {
    return window_->handle();
}

Result<StartInfo> Session::start() {
    // A second call after success returns the cached StartInfo without touching the driver.
    if (started_)
        return startInfo_;
    logLine("start-up: cnt_InitHardware");
    // Boxes answered from here on were raised by this start-up; their texts become the reason in
    // the error.
    const std::size_t boxesBefore = boxes_.size();
    // Set before the call so that shutDown() knows to release what a failed start-up may have
    // created.
    hardwareCalled_ = true;
    if (api_->cnt_InitHardware() == 0) {
        collectMessages();
        std::string why;
        // Two boxes with texts "A" and "B" give the reason " (A / B)." appended to the message.
        for (std::size_t i = boxesBefore; i < boxes_.size(); ++i)
            why += (why.empty() ? "" : " / ") + oneLine(boxes_[i].request.text);
        Error error =
            makeError(ErrorKind::StartUpFailed, "The driver could not start the controller" +
                                                    (why.empty() ? std::string(".") : " (" + why + ")."));
        logLine(describe(error));
        return error;
    }
    started_ = true;
    probing_.reset(); // the start-up reset the driver's probing parameters
    api_->cnt_InitDataTransfer(window_->handle());
    // Cleared so that the first touch move calls cnt_EnableProbe again instead of relying on an
    // earlier state.
    probeEnabled_ = false;
    api_->mot_InitMotors(0);
    // Counts-to-millimetre factors for X, Y and Z; toMillimetres multiplies raw counts by them.
    for (int axis = 0; axis < 3; ++axis) {
        double resolution = 0.0;
        api_->cnt_GetAxisResol(axis, &resolution);
        startInfo_.resolution[static_cast<std::size_t>(axis)] = resolution;
    }
    double directionUnit = 0.0;
    // Index 3 yields the unit for a point record's direction entries; a zero, negative or
    // non-finite value keeps the previous unit.
    api_->cnt_GetAxisResol(3, &directionUnit);
    if (directionUnit > 0.0 && std::isfinite(directionUnit))
        directionUnit_ = directionUnit;
    // cnt_InitDataTransfer switched joystick operation on; the session measures in program operation.
    joystick_ = true;
    // Because joystick_ was just set, this is a real switch. A failure is only logged and start-up
    // still succeeds, with joystick_ now false.
    if (auto program = setJoystick(false); !program)
        logLine("program operation: " + describe(program.error()));
    startInfo_.statusWord = pollOnce();
    // The first status word decides whether a datum search is needed before measuring.
    startInfo_.datumRequired = (startInfo_.statusWord & status::datumRequired) != 0;
    logLine("started: resolution " + millimetres(startInfo_.resolution) + " mm per count, status word " +
            status::hex(startInfo_.statusWord) + (startInfo_.datumRequired ? ", datum search required" : ""));
    return startInfo_;
}

// Releases in the reverse order of start-up. Points still in received_ move to stray_ so
// takeStrayPoints() can return them afterwards.
Result<void> Session::shutDown() {
    if (!started_) {
        // A failed start-up may have created server objects: cnt_DeInitHardware releases them.
        if (hardwareCalled_) {
            hardwareCalled_ = false;
            logLine("shut-down after a failed start-up: cnt_DeInitHardware");
            api_->cnt_DeInitHardware();
            collectMessages();
        }
        return {};
    }
    logLine("shut-down");
    if (headInitialised_)
        api_->ph9_DeInitialize();
    headInitialised_ = false;
    if (probeEnabled_)
        api_->cnt_DisableProbe();
    probeEnabled_ = false;
    api_->mot_DeInitMotors();
    api_->cnt_DeInitDataTransfer();
    api_->cnt_DeInitHardware();
    started_ = false;
    hardwareCalled_ = false;
    collectMessages();
    for (auto& point : received_)
        stray_.push_back(point);
    received_.clear();
    return {};
}

// ---- boxes and log ----------------------------------------------------------------------------------------

int Session::answerBox(const BoxRequest& request) {
    // Starts from the safe answer, so a policy that throws or picks a button the box lacks still
    // yields a valid reply.
    BoxAnswer answer = safeAnswer(request.buttons);
    try {
        answer = options_.boxPolicy(request);
    } catch (...) {
        answer = safeAnswer(request.buttons);
    }
    if (!boxHasButton(request.buttons, answer))
        answer = safeAnswer(request.buttons);
    boxes_.push_back({request, answer});
    logLine("box [" + request.caption + "] " + oneLine(request.text) + " -> " + answerName(answer));
    return static_cast<int>(answer);
}

void Session::logLine(const std::string& line) const {
    if (!options_.log)
        return;
    // Exceptions from the log sink are swallowed so logging can never interrupt a sequence of
    // driver calls.
    try {
        options_.log(line);
    } catch (...) {
    }
}

// ---- polling and messages ---------------------------------------------------------------------------------

std::uint32_t Session::pollOnce() {
    api_->cnt_IdleAction();
    // Messages are collected after each driver call, since either may post some that must be
    // handled before the status word is used.
    collectMessages();
    std::uint32_t word = 0;
    api_->mot_GetAxisStatus(0, &word);
    collectMessages();
    const std::uint32_t previous = statusWord_;
    statusWord_ = word;
    ++counters_.polls;
    // The observer sees only changes, with the old and new word; its exceptions are swallowed like
    // the log's.
    if (word != previous && options_.onStatusChange) {
        try {
            options_.onStatusChange(previous, word);
        } catch (...) {
        }
    }
    return word;
}

Result<std::uint32_t> Session::poll() {
    if (!started_)
        return makeError(ErrorKind::NotStarted, "The session has not been started.");
    return pollOnce();
}

void Session::collectMessages() {
    std::vector<HostMessage> messages;
    window_->collect(messages);
    for (const auto& m : messages)
        handleMessage(m.message, m.wParam, m.lParam);
}

Vec3 Session::toMillimetres(const std::int32_t* counts) const {
    return {counts[0] * startInfo_.resolution[0], counts[1] * startInfo_.resolution[1],
            counts[2] * startInfo_.resolution[2]};
}

void Session::handleMessage(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam) {
    switch (message) {
    case ZMK_WM_POINT_READY: {
        // Every announcement sets this, even a learn point or a refused index; drainAnnouncements
        // relies on it to tell that the buffer is not yet empty.
        pointMessageSeen_ = true;
        if (wParam == ZMK_LEARN_POINT_WPARAM) {
            ++counters_.learnPoints;
            logLine("learn point announced");
            return;
        }
        const auto index = static_cast<std::int32_t>(wParam);
        if (index < 0 || index >= pointBufferSize) {
            logLine("point-ready message with buffer index " + std::to_string(index) + " ignored");
            return;
        }
        std::array<std::int32_t, 6> record{};
        if (api_->cnt_GetDataFromBuffer(index, record.data()) == 0) {
            logLine("cnt_GetDataFromBuffer refused index " + std::to_string(index));
            return;
        }
        // A correction point attaches to the latest point still without one, first in received_,
        // then in stray_; otherwise it is only logged.
        if ((lParam >> 16) == correctionKind) {
            ++counters_.correctionPoints;
            const Vec3 position = toMillimetres(record.data());
            if (!received_.empty() && !received_.back().correction)
                received_.back().correction = position;
            else if (!stray_.empty() && !stray_.back().correction)
                stray_.back().correction = position;
            else
                logLine("correction point " + millimetres(position) + " without its data point");
            return;
        }
        ++counters_.pointsReceived;
        MeasuredPoint point;
        point.record = record;
        point.bufferIndex = index;
        point.position = toMillimetres(record.data());
        // Entries 3 to 5 scaled by the direction unit. A vector longer than 0.5 is normalised, so
        // (0, 0, 2) becomes (0, 0, 1); a shorter one, including zero, stays as read.
        Vec3 direction{record[3] * directionUnit_, record[4] * directionUnit_, record[5] * directionUnit_};
        const double length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                        direction[2] * direction[2]);
        if (length > 0.5)
            for (auto& c : direction)
                c /= length;
        point.direction = direction;
        received_.push_back(point);
        return;
    }
    case ZMK_WM_STATUS_CHANGED:
        ++counters_.statusChangedMessages;
        return;
    case ZMK_WM_DATUM_FOUND: {
        // A low word of 1 sets the bit of the axis in the high word, and axes 3 and up are
        // ignored. searchDatum waits for 0x7, meaning X, Y and Z.
        const std::uint32_t axis = lParam >> 16;
        if ((lParam & 0xFFFFu) == 1 && axis < 3)
            datumAxesFound_ |= 1u << axis;
        return;
    }
    case ZMK_WM_HEAD_ERROR:
        ++counters_.headErrors;
        headErrorSeen_ = true;
        logLine("probe head error message");
        return;
    case ZMK_WM_MCU_EVENT:
        ++counters_.mcuEvents;
        logLine("MCU event " + std::to_string(wParam) + ", " + std::to_string(lParam));
        return;
    default:
        return;
    }
}

// Hands over and empties both queues, older stray points first, so the caller gets every point not
// yet given out.
std::vector<MeasuredPoint> Session::takeStrayPoints() {
    // Points fetched by polls outside any move are stray as well.
    stray_.insert(stray_.end(), received_.begin(), received_.end());
    received_.clear();
    std::vector<MeasuredPoint> points;
    points.swap(stray_);
    return points;
}

Result<Vec3> Session::position() {
    if (!started_)
        return makeError(ErrorKind::NotStarted, "The session has not been started.");
    // Polls first so pending messages are handled, then converts the raw counts read from the
    // driver.
    pollOnce();
    std::int32_t values[6] = {};
    api_->cnt_ReadData(values);
    return toMillimetres(values);
}

Result<void> Session::engage() {
    if (!started_)
        return makeError(ErrorKind::NotStarted, "The session has not been started.");
    if (api_->mot_EnableAxis(0) == 0)
        return makeError(ErrorKind::CommandRefused, "The servo motors could not be engaged.", statusWord_);
    pollOnce();
    return {};
}

// ---- moving -----------------------------------------------------------------------------------------------

Result<void> Session::readyToMove(bool needProgramMode) {
    if (!started_)
        return makeError(ErrorKind::NotStarted, "The session has not been started.");
    // Head moves pass false and may run in joystick operation.
    if (needProgramMode && joystick_)
        return makeError(ErrorKind::InvalidState,
                         "The machine is in joystick operation; switch to program operation to move it.");
    // Each call reads a fresh status word; a fault is reported before disengaged servos.
    const std::uint32_t word = pollOnce();
    if (auto fault = status::faultIn(word))
        return *fault;
    if ((word & status::servosEngaged) == 0)
        return makeError(ErrorKind::MachineFault, "The servo motors are disengaged; engage them to move.",
                         word);
    return {};
}

Result<void> Session::setProbeEnabled(bool on) {
    // Repeating the current state makes no driver call; a refused switch-on leaves probeEnabled_
    // unchanged.
    if (on == probeEnabled_)
        return {};
    if (on) {
        // Probe type 4: a touch-trigger probe.
        if (api_->cnt_EnableProbe(4, 0.0) == 0)
            return makeError(ErrorKind::CommandRefused, "The driver refused to switch probing on.");
    } else {
        api_->cnt_DisableProbe();
    }
    probeEnabled_ = on;
    return {};
}

Result<std::uint32_t> Session::waitForMoveEnd(bool servosWereOn, const char* what) {
    // The clock is read before the first pause, so pause time counts toward the limit. In each
    // word the stopped bit is tested first, then faults, lost servos, the observer and the
    // time-out. The last two stop the axes before returning.
    const std::uint64_t start = options_.clock->nowMs();
    for (;;) {
        options_.clock->pause(options_.pollIntervalMs);
        const std::uint32_t word = pollOnce();
        if ((word & status::stopped) != 0)
            return word;
        if (auto fault = status::faultIn(word))
            return withContext(*fault, std::string("During the ") + what);
        if (servosWereOn && (word & status::servosEngaged) == 0)
            return makeError(ErrorKind::MachineFault,
                             std::string("The servo motors were disengaged during the ") + what + ".", word);
        if (!keepWaiting(word)) {
            stopAndSettle();
            return makeError(ErrorKind::Aborted,
                             std::string("The ") + what + " was aborted; the axes were stopped.", word);
        }
        if (options_.clock->nowMs() - start >= options_.moveTimeoutMs) {
            stopAndSettle();
            return makeError(ErrorKind::Timeout,
                             std::string("The ") + what + " did not end within " +
                                 seconds(options_.moveTimeoutMs) + "; the axes were stopped.",
                             word);
        }
    }
}

bool Session::keepWaiting(std::uint32_t word) {
    // With no observer the wait goes on; otherwise the observer gets the status word and the
    // current position in millimetres.
    if (!options_.whileWaiting)
        return true;
    std::int32_t counts[6] = {};
    api_->cnt_ReadData(counts);
    try {
        return options_.whileWaiting(word, toMillimetres(counts));
    } catch (...) {
        return false; // an observer that fails cannot be trusted to have wanted the machine to go on
    }
}

void Session::stopAndSettle() {
    // Polls up to 50 intervals for the stopped bit and returns even if it never appears.
    api_->mot_StopAxis(0, 0);
    // Let the machine come to rest and read what the stop left.
    for (int i = 0; i < 50; ++i) {
        options_.clock->pause(options_.pollIntervalMs);
        if ((pollOnce() & status::stopped) != 0)
            break;
    }
    std::uint32_t errorWord = 0;
    api_->mot_GetErrorStatus(0, &errorWord);
}

void Session::drainAnnouncements() {
    // One entry is announced per driver poll; a poll that announces nothing has emptied the buffer.
    for (int i = 0; i < pointBufferSize + 4; ++i) {
        // Cleared before each poll, so only a message from that poll keeps the loop going.
        pointMessageSeen_ = false;
        pollOnce();
        if (!pointMessageSeen_)
            return;
    }
}

Result<MeasuredPoint> Session::runMove(const std::function<bool()>& command, bool touchMove,
                                       const char* what) {
    // Points fetched before this move belong to no touch of it.
    for (auto& point : received_) {
        logLine("stray point " + millimetres(point.position) + " kept");
        stray_.push_back(point);
    }
    received_.clear();
    // Sampled before the command, so servos lost during the move can be told apart from servos
    // that were already off.
    const bool servosWereOn = (statusWord_ & status::servosEngaged) != 0;
    if (!command()) {
        collectMessages();
        Error error = makeError(ErrorKind::CommandRefused,
                                std::string("The driver refused the ") + what + ".", statusWord_);
        logLine(describe(error));
        return error;
    }
    ++counters_.moves;

    auto end = waitForMoveEnd(servosWereOn, what);
    std::optional<Error> error;
    if (end) {
        // After a normal end, the remaining announcements are fetched so points posted at the end
        // count when the end is classified.
        drainAnnouncements();
        status::MoveEnd moveEnd;
        moveEnd.word = end.value();
        api_->mot_GetErrorStatus(0, &moveEnd.errorWord);
        moveEnd.touchMove = touchMove;
        moveEnd.pointReceived = !received_.empty();
        moveEnd.servosLost = servosWereOn && (moveEnd.word & status::servosEngaged) == 0;
        error = status::classifyMoveEnd(moveEnd);
    } else {
        error = end.error();
    }

    MeasuredPoint point;
    std::size_t firstStray = 0;
    // Only a touch move that ended without error returns a point, the first received; every other
    // point, and every point of a failed or non-touch move, goes to stray_.
    if (!error && touchMove) {
        point = received_.front();
        firstStray = 1;
    }
    for (std::size_t i = firstStray; i < received_.size(); ++i) {
        logLine("point " + millimetres(received_[i].position) + " received during the " + what +
                " kept as stray");
        stray_.push_back(received_[i]);
    }
    received_.clear();
    if (error) {
        logLine(describe(*error));
        return *error;
    }
    return point;
}

void Session::setSpeed(double speed, double acceleration) {
    // Each invalid value is ignored on its own, so setSpeed(NaN, 500) changes only the
    // acceleration.
    if (speed > 0.0 && std::isfinite(speed))
        options_.speed = speed;
    if (acceleration > 0.0 && std::isfinite(acceleration))
        options_.acceleration = acceleration;
}

void Session::setMoveTimeout(std::uint32_t ms) {
    // Never below the poll interval: with a 5 ms interval, setMoveTimeout(0) gives 5 ms.
    options_.moveTimeoutMs = std::max(ms, options_.pollIntervalMs);
}

Result<void> Session::moveTo(const Vec3& target) {
    return moveTo(target, options_.speed);
}

Result<void> Session::moveTo(const Vec3& target, double speed) {
    if (!finite(target) || !(speed > 0.0) || !std::isfinite(speed))
        return makeError(ErrorKind::InvalidArgument, "A move needs a finite target and a positive speed.");
    if (auto ready = readyToMove(true); !ready)
        return ready.error();
    if (auto off = setProbeEnabled(false); !off)
        return off.error();
    // Copied into a plain array for the driver; the lambda captures it by reference and runs only
    // inside runMove.
    double point[3] = {target[0], target[1], target[2]};
    auto moved =
        runMove([&] { return api_->mot_MoveXYZAbs(0, 1, point, speed, options_.acceleration, 0.0) != 0; },
                false, "positioning move");
    if (!moved)
        return moved.error();
    return {};
}

Result<void> Session::movePath(const std::vector<Vec3>& points) {
    // Every point is checked before any move, so a bad point late in the list leaves the machine
    // where it is.
    for (const auto& p : points)
        if (!finite(p))
            return makeError(ErrorKind::InvalidArgument, "A path point is not a finite position.");
    if (points.empty())
        return {};
    if (auto ready = readyToMove(true); !ready)
        return ready.error();
    if (auto off = setProbeEnabled(false); !off)
        return off.error();
    std::size_t next = 0;
    // Each pass sends one blend sequence and waits for its end. If the driver always accepts more,
    // 20 points go as 9, 9 and 2.
    while (next < points.size()) {
        std::size_t sent = 0;
        auto moved = runMove(
            [&] {
                for (;;) {
                    const std::size_t i = next + sent;
                    // The first argument is 1 while more points follow and 0 for the closing
                    // point. A sequence closes at the path's end, at nine points, or when the
                    // driver can take no more.
                    const bool last = i + 1 == points.size() || sent + 1 == pointsPerBlend ||
                                      api_->mot_CanAddBlendMove() == 0;
                    double point[3] = {points[i][0], points[i][1], points[i][2]};
                    const bool ok = api_->mot_MoveXYZAbs(last ? 0 : 1, 1, point, options_.speed,
                                                         options_.acceleration, 0.0) != 0;
                    ++sent;
                    // A refused point ends the sequence; runMove then reports the path move as
                    // refused and the rest of the path is not sent.
                    if (last || !ok)
                        return ok && last;
                }
            },
            false, "path move");
        if (!moved)
            return moved.error();
        next += sent;
    }
    return {};
}

Result<void> Session::moveBy(const Vec3& delta) {
    if (!finite(delta))
        return makeError(ErrorKind::InvalidArgument, "A relative move needs a finite vector.");
    if (auto ready = readyToMove(true); !ready)
        return ready.error();
    if (auto off = setProbeEnabled(false); !off)
        return off.error();
    double vector[3] = {delta[0], delta[1], delta[2]};
    auto moved =
        runMove([&] { return api_->mot_MoveXYZRel(vector, options_.speed, options_.acceleration) != 0; },
                false, "relative move");
    if (!moved)
        return moved.error();
    return {};
}

Result<void> Session::stop() {
    if (!started_)
        return makeError(ErrorKind::NotStarted, "The session has not been started.");
    // Unlike the moves, stopping needs neither program operation nor engaged servos.
    if (api_->mot_StopAxis(0, 0) == 0)
        return makeError(ErrorKind::CommandRefused, "The driver refused to stop the axes.", statusWord_);
    pollOnce();
    return {};
}

// ---- probing ----------------------------------------------------------------------------------------------

Result<void> Session::setProbing(const ProbingParameters& p) {
    // Refused before start-up, because start() resets probing_.
    if (!started_)
        return makeError(ErrorKind::NotStarted,
                         "Probing parameters are sent after start-up (the start-up resets them).");
    if (!(p.touchSpeed > 0.0) || !std::isfinite(p.touchSpeed) || !(p.backOffDistance >= 0.0) ||
        !std::isfinite(p.backOffDistance) || !(p.overrun >= 0.0) || !std::isfinite(p.overrun) ||
        !(p.underrun >= 0.0) || !std::isfinite(p.underrun))
        return makeError(ErrorKind::InvalidArgument,
                         "Probing parameters: the touch speed must be positive, the distances not negative.");
    // Sent in this order: back-off distance, touch speed, back-off flag as 1.0 or 0.0, overrun,
    // underrun, as an array of pointers.
    double values[5] = {p.backOffDistance, p.touchSpeed, p.backOffAtTouchSpeed ? 1.0 : 0.0, p.overrun,
                        p.underrun};
    double* pointers[5] = {&values[0], &values[1], &values[2], &values[3], &values[4]};
    api_->mot_CNCProbewith(0, 5, pointers);
    collectMessages();
    probing_ = p;
    return {};
}

Result<MeasuredPoint> Session::touch(const Vec3& target) {
    if (!finite(target))
        return makeError(ErrorKind::InvalidArgument, "A touch move needs a finite target.");
    if (auto ready = readyToMove(true); !ready)
        return ready.error();
    // Probing is switched on only here; each positioning move switches it off first.
    if (auto on = setProbeEnabled(true); !on)
        return on.error();
    double point[3] = {target[0], target[1], target[2]};
    return runMove(
        [&] { return api_->mot_MoveXYZAbs(0, 1, point, options_.speed, options_.acceleration, 0.0) != 0; },
        true, "touch move");
}

// Approaches to nominal minus approach along the unit direction, touches toward nominal plus
// search, then retracts to nominal minus retract. With nominal (0,0,0), direction (0,0,-2),
// approach 5, search 3 and retract 2, it goes to (0,0,5), touches toward (0,0,-3) and retracts to
// (0,0,2).
Result<MeasuredPoint> Session::probe(const Vec3& nominal, const Vec3& direction, const ProbeMotion& motion) {
    const double length =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    if (!finite(nominal) || !finite(direction) || !(length > 1e-9) || !(motion.approach >= 0.0) ||
        !(motion.search > 0.0) || !(motion.retract >= 0.0) || !std::isfinite(motion.approach) ||
        !std::isfinite(motion.search) || !std::isfinite(motion.retract))
        return makeError(ErrorKind::InvalidArgument,
                         "Probing needs a finite nominal point, a direction, a positive search distance and "
                         "approach and retract distances that are not negative.");
    const Vec3 d{direction[0] / length, direction[1] / length, direction[2] / length};
    auto along = [&](double t) {
        return Vec3{nominal[0] + t * d[0], nominal[1] + t * d[1], nominal[2] + t * d[2]};
    };
    if (auto approached = moveTo(along(-motion.approach)); !approached)
        return withContext(approached.error(), "Approach to " + millimetres(nominal));
    auto touched = touch(along(motion.search));
    // A NoTouch result still retracts before it is returned; any other failure returns at once,
    // with no retract.
    if (!touched && touched.error().kind != ErrorKind::NoTouch)
        return touched;
    if (motion.retract > 0.0) {
        if (auto retracted = moveTo(along(-motion.retract)); !retracted) {
            // A point measured before a failed retract goes to stray_, and the retract error is
            // returned.
            if (touched) {
                logLine("measured point " + millimetres(touched->position) +
                        " kept as stray: the retract failed");
                stray_.push_back(touched.value());
            }
            return withContext(retracted.error(), "Retract from " + millimetres(nominal));
        }
    }
    return touched;
}

// ---- probe head -------------------------------------------------------------------------------------------

Result<void> Session::initialiseHead() {
    if (!started_)
        return makeError(ErrorKind::NotStarted, "The session has not been started.");
    const std::uint32_t handle = window_->handle();
    const bool ok = api_->ph9_Initialize(handle) != 0;
    collectMessages();
    if (!ok)
        return makeError(ErrorKind::HeadError, "The probe head could not be initialised.");
    // The message window is set only after a successful initialisation.
    api_->ph9_SetMsgWindow(handle);
    headInitialised_ = true;
    logLine("probe head initialised");
    return {};
}

Result<HeadAngles> Session::headAngles() {
    if (!headInitialised_)
        return makeError(ErrorKind::InvalidState, "The probe head has not been initialised.");
    HeadAngles angles;
    if (api_->ph9_ReadPos(&angles.a, &angles.b) == 0)
        return makeError(ErrorKind::HeadError, "The probe head angles could not be read.");
    return angles;
}

Result<HeadAngles> Session::moveHead(double a, double b) {
    if (!started_)
        return makeError(ErrorKind::NotStarted, "The session has not been started.");
    if (!headInitialised_)
        return makeError(ErrorKind::InvalidState, "The probe head has not been initialised.");
    if (!std::isfinite(a) || !std::isfinite(b))
        return makeError(ErrorKind::InvalidArgument, "Head angles must be finite numbers.");
    if (auto ready = readyToMove(false); !ready)
        return ready.error();
    char angles[64];
    // Formatted once for both error messages, with one decimal: "A 90.0, B -45.0".
    std::snprintf(angles, sizeof angles, "A %.1f, B %.1f", a, b);
    headErrorSeen_ = false;
    const bool done = api_->ph9_MoveTo(a, b) != 0;
    pollOnce(); // the head error message, if any, is posted by the move
    // A reported head error takes precedence over a plain refusal; on success, the angles are read
    // back from the head.
    if (headErrorSeen_) {
        Error error = makeError(ErrorKind::HeadError,
                                std::string("The probe head reported an error moving to ") + angles + ".");
        logLine(describe(error));
        return error;
    }
    if (!done) {
        Error error =
            makeError(ErrorKind::HeadError, std::string("The probe head did not move to ") + angles + ".");
        logLine(describe(error));
        return error;
    }
    return headAngles();
}

// ---- datum and joystick -----------------------------------------------------------------------------------

Result<void> Session::searchDatum() {
    if (auto ready = readyToMove(true); !ready)
        return ready.error();
    logLine("datum search");
    // Starts from no axes found. Each poll may add axes, and success is checked before the fault
    // check, so a word that completes all three axes succeeds.
    datumAxesFound_ = 0;
    std::uint8_t axes[3] = {1, 1, 1};
    api_->cnt_StartSearchDatum(window_->handle(), axes);
    const std::uint64_t start = options_.clock->nowMs();
    for (;;) {
        options_.clock->pause(options_.pollIntervalMs);
        const std::uint32_t word = pollOnce();
        if (datumAxesFound_ == 0x7u) {
            logLine("datum found on X, Y and Z");
            // The datum-required flag is refreshed from the word of the successful poll.
            startInfo_.datumRequired = (word & status::datumRequired) != 0;
            return {};
        }
        std::optional<Error> error = status::faultIn(word);
        // A fault comes first, then the observer, then the time-out; any of them stops the search
        // and polls once more.
        if (!error && !keepWaiting(word))
            error = makeError(ErrorKind::Aborted, "The datum search was aborted; it was stopped.", word);
        if (!error && options_.clock->nowMs() - start >= options_.datumTimeoutMs)
            error = makeError(ErrorKind::Timeout,
                              "The datum search did not finish within " + seconds(options_.datumTimeoutMs) +
                                  "; it was stopped.",
                              word);
        if (error) {
            api_->cnt_StopSearchDatum();
            pollOnce();
            Error e = withContext(*error, "Datum search");
            logLine(describe(e));
            return e;
        }
    }
}

Result<void> Session::setJoystick(bool on) {
    if (!started_)
        return makeError(ErrorKind::NotStarted, "The session has not been started.");
    const bool accepted = api_->mot_SetJoystickMode(on ? 1 : 0) != 0;
    // The driver takes the mode whether or not the controller accepted every command.
    joystick_ = on;
    // Messages posted by the switch are handled before the result is reported.
    collectMessages();
    if (!accepted)
        return makeError(ErrorKind::CommandRefused, std::string("The controller refused the switch to ") +
                                                        (on ? "joystick" : "program") + " operation.");
    logLine(on ? "joystick operation" : "program operation");
    return {};
}

// Hands out stray_ first, oldest first, then received_. Otherwise it polls each interval until a
// point arrives, the time-out passes or the observer aborts. The time-out is checked before the
// pause, so a timeout of 0 with nothing queued returns Timeout at once.
Result<MeasuredPoint> Session::waitForPoint(std::uint32_t timeoutMs) {
    if (!started_)
        return makeError(ErrorKind::NotStarted, "The session has not been started.");
    const std::uint64_t start = options_.clock->nowMs();
    for (;;) {
        if (!stray_.empty()) {
            MeasuredPoint point = stray_.front();
            stray_.erase(stray_.begin());
            return point;
        }
        if (!received_.empty()) {
            // Its correction point is announced by the next poll.
            drainAnnouncements();
            MeasuredPoint point = received_.front();
            received_.erase(received_.begin());
            return point;
        }
        if (options_.clock->nowMs() - start >= timeoutMs)
            return makeError(ErrorKind::Timeout, "No point was taken within " + seconds(timeoutMs) + ".");
        options_.clock->pause(options_.pollIntervalMs);
        const std::uint32_t word = pollOnce();
        // The observer is asked only when the poll brought no point, so a point that has arrived
        // is returned even if the observer wants to stop.
        if (received_.empty() && !keepWaiting(word))
            return makeError(ErrorKind::Aborted, "The wait for a point was aborted.", word);
    }
}

} // namespace zmkhost
