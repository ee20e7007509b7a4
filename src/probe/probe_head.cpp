// The motorised probe head: a PH10 with its PHC1050 head controller, driven through the server's PH10
// command object. Angles pass through unchanged; the driver keeps the last angles and the last error,
// sets the PHC1050 up at initialisation and marks head moves so that the idle poll drops their triggers.

#include "controller/command_messages.h"
#include "controller/server_objects.h"
#include "controller/servo_commands.h"
#include "driver/api.h"
#include "driver/log.h"
#include "driver/operator_messages.h"

namespace zmk::api {
namespace {

// The motion-error bits that a move end may set; a head move leaves none of them standing.
inline constexpr std::uint32_t headMoveClearedBits = 0x4000u | 0x20000u;
inline constexpr std::uint32_t headErrorLParam = 128;
inline constexpr std::int32_t manualModeStatus = 16;
// How long the PHC1050 set-up may take before the initialisation goes on regardless.
inline constexpr std::uint32_t phcSetupWaitMs = 1000;
// The angles the live window is given when they could not be read (it shows them as "-").
inline constexpr double unknownAngle = -1.0;

// Sets the PHC1050 up when the controller reports it ready for it, waits for the set-up to complete
// (at most phcSetupWaitMs, busy polling) and engages the servo motors, which the set-up leaves off.
void setUpPhc1050(DriverContext& ctx) {
    DriverState& st = ctx.state;
    IUccAxisPositionAndStatus* positionStatus = st.positionStatusObject.get();
    std::int32_t ready = 0;
    check(positionStatus->phcPreCheck(&ready), "UCC_axis_position_and_status.phcPreCheck");
    if (ready <= 0)
        return;
    check(st.headObject->setupPhc1050(0, st.driverSettings.phc1050ProbeTriggerEnabled,
                                      st.driverSettings.phc1050DampingEnabled),
          "UCC_PH10Commands.setupPhc1050");
    const std::uint32_t start = ctx.platform.tickCount();
    while (ctx.platform.tickCount() - start < phcSetupWaitMs) {
        std::int32_t complete = 0;
        check(positionStatus->phcCompletion(&complete), "UCC_axis_position_and_status.phcCompletion");
        if (complete != 0)
            break;
    }
    engageServo(ctx); // a refusal has shown its warning; the initialisation goes on either way
}

// Creates a fresh head object and attaches it to the link; true when the link reports no error.
bool initialiseHead(DriverContext& ctx) {
    DriverState& st = ctx.state;
    if (!st.linkObject)
        throw ServerCallFailed(E_POINTER, "probe head initialisation without a controller link");
    st.headObject = createPh10Commands(ctx.platform);
    if (!st.positionStatusObject)
        st.positionStatusObject = createAxisPositionAndStatus(ctx.platform);
    check(st.headObject->InitialiseObject(st.linkObject.get(), st.positionStatusObject.get()),
          "UCC_PH10Commands.InitialiseObject");
    if (st.driverSettings.phc1050Initialize > 0)
        setUpPhc1050(ctx);
    std::int32_t code = 0;
    check(st.linkObject->lastError(&code), "UCC_link.lastError");
    st.headLastError = code;
    if (code != 0)
        showWarning(ctx, textMessage(ctx, "nelm_UCC_ph10.InitialiseObject:    ", code));
    return code == 0;
}

// The head's angles; false when they are not valid or there is no head object.
bool readHeadAngles(DriverContext& ctx, double& a, double& b) {
    if (!ctx.state.headObject)
        return false;
    std::int32_t ok = 0;
    check(ctx.state.headObject->readAngles(&a, &b, &ok), "UCC_PH10Commands.readAngles");
    return ok != 0;
}

// Shows the last error and the head's current angles in the live window (when it exists); angles that
// could be read become the last angles.
void refreshHeadWindow(DriverContext& ctx) {
    DriverState& st = ctx.state;
    if (st.liveWindow == nullptr)
        return;
    st.liveWindow->showHeadError(st.headLastError);
    double a = 0.0;
    double b = 0.0;
    const bool valid = st.headInitialised && readHeadAngles(ctx, a, b);
    if (valid) {
        st.headLastA = a;
        st.headLastB = b;
    }
    // The read is a blocking server call; the window is looked up again afterwards.
    if (st.liveWindow == nullptr)
        return;
    if (valid)
        st.liveWindow->showHeadAngles(a, b);
    else
        st.liveWindow->showHeadAngles(unknownAngle, unknownAngle);
}

// The move call, with headMoving set exactly while it runs (also when it fails).
bool moveHead(DriverContext& ctx, double a, double b) {
    DriverState& st = ctx.state;
    if (!st.headObject)
        return false;
    struct MovingFlag {
        bool& flag;
        explicit MovingFlag(bool& f) : flag(f) { flag = true; }
        ~MovingFlag() { flag = false; }
        MovingFlag(const MovingFlag&) = delete;
        MovingFlag& operator=(const MovingFlag&) = delete;
    } moving(st.headMoving);
    std::int32_t ok = 0;
    check(st.headObject->moveTo(a, b, &ok), "UCC_PH10Commands.moveTo");
    return ok != 0;
}

// Logs the head's error code after a move, keeps it and signals it to the host when asked to.
void reportHeadError(DriverContext& ctx) {
    DriverState& st = ctx.state;
    std::int32_t code = 0;
    check(st.headObject->errorCode(&code), "UCC_PH10Commands.errorCode");
    logLine(ctx, "   PH10 ERROR : " + hexText(static_cast<std::uint32_t>(code)) + "  " +
                     errorText(ctx.platform, code));
    st.headLastError = code;
    if (code != 0 && st.driverSettings.phc1050CheckStatus == 1)
        ctx.platform.postMessage(st.headMsgWindow, wmHeadError, 0, headErrorLParam);
}

} // namespace

bool ph9Initialize(DriverContext& ctx, WindowHandle window) {
    DriverState& st = ctx.state;
    bool result = false;
    if (st.driverInitialised) {
        // A shut-down releases the head object but keeps the flag; a head without its object cannot
        // move, so it is initialised again rather than reported ready.
        if (!st.headInitialised || !st.headObject)
            st.headInitialised = initialiseHead(ctx);
        result = st.headInitialised;
        st.headMsgWindow = window;
    } else {
        st.headInitialised = false;
    }
    st.headMoving = false;
    refreshHeadWindow(ctx);
    return result;
}

bool ph9DeInitialize(DriverContext& ctx) {
    ctx.state.headMsgWindow = 0;
    ctx.state.headMoving = false;
    return true;
}

bool ph9Initialized(DriverContext& ctx) {
    return ctx.state.headInitialised;
}

bool ph9GetStatus(DriverContext& ctx, std::int32_t* status) {
    if (status != nullptr)
        *status = ctx.state.headAutoMode ? 0 : manualModeStatus;
    return false;
}

bool ph9MoveTo(DriverContext& ctx, double a, double b) {
    DriverState& st = ctx.state;
    bool done = false;
    if (!st.headInitialised) {
        st.headLastError = 0;
    } else {
        done = moveHead(ctx, a, b);
        logLine(ctx, ">  ph9_MoveTo " + fixedText(a, 6, 1) + fixedText(b, 6, 1));
        if (done) {
            st.headLastA = a;
            st.headLastB = b;
        }
        if (st.headObject)
            reportHeadError(ctx);
    }
    refreshHeadWindow(ctx);
    st.statusFlags &= ~headMoveClearedBits;
    return done;
}

bool ph9ReadPos(DriverContext& ctx, double* a, double* b) {
    DriverState& st = ctx.state;
    if (!st.headInitialised || !st.headObject)
        return false;
    // The host may pass only one of the two places (or none); the other angle is read and dropped.
    double angleA = a != nullptr ? *a : 0.0;
    double angleB = b != nullptr ? *b : 0.0;
    const bool valid = readHeadAngles(ctx, angleA, angleB);
    if (a != nullptr)
        *a = angleA;
    if (b != nullptr)
        *b = angleB;
    return valid;
}

bool ph9SetAutoMode(DriverContext& ctx, bool on) {
    DriverState& st = ctx.state;
    st.headAutoMode = on;
    bool result = false;
    if (st.headInitialised && st.headObject) {
        std::int32_t ok = 0;
        if (on)
            check(st.headObject->setAutoMode(&ok), "UCC_PH10Commands.setAutoMode");
        else
            check(st.headObject->setManualMode(&ok), "UCC_PH10Commands.setManualMode");
        result = ok != 0;
    }
    if (st.liveWindow != nullptr)
        st.liveWindow->showHeadMode(st.headAutoMode);
    return result;
}

std::int32_t ph9SetMsgWindow(DriverContext& ctx, WindowHandle window) {
    ctx.state.headMsgWindow = window;
    return 0;
}

bool ph9Setup(DriverContext&) {
    return false;
}
bool ph9IdleAction(DriverContext&) {
    return false;
}

} // namespace zmk::api
