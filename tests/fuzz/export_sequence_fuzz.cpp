// Arbitrary sequences of driver API calls with arbitrary arguments (null pointers, NaN, infinities,
// negative and huge counts and indexes, any window handle) against the scripted virtual controller, which
// refuses operations (ok flag 0 with an error code) and fails calls at the interface level (a failing
// HRESULT, a failing object creation) as the input says. Message boxes are answered as the input says and
// may re-enter the driver from inside the box (a host whose message loop keeps running), up to two levels
// deep.
//
// Invariants, after every call: no crash or sanitizer report; nothing but a server call failure leaves an
// API routine (the export layer turns that into the failure value); the point buffer indexes stay in
// 0..59 and the blend count in 0..10; every routine returns one of its documented values.

#include "controller/server_objects.h"
#include "driver/api.h"
#include "driver/driver_context.h"
#include "fake_platform.h"
#include "fuzz_check.h"
#include "sim_controller.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using zmk::DriverContext;
namespace api = zmk::api;

// The buffer size as a signed 32-bit value, so it compares directly with the int32 indexes the API
// takes and the state holds: checkState bounds both indexes by it, and case 14 requires a refusal
// for any index outside 0..bufferSize-1.
constexpr std::int32_t bufferSize = static_cast<std::int32_t>(zmk::PointBufferSize);

// (class, operation) pairs the input may script a refusal or a failure on: every operation the driver
// calls on the simulated server.
struct Operation {
    // Class and operation names exactly as the simulator keys its scripts; scriptFault passes them
    // unchanged to setResult, setHresult and setValues.
    const char* className;
    const char* operation;
};

// Picked uniformly by entry, so a class listed with several operations (the axis position class
// has seven) is scripted more often than a class with one.
constexpr Operation operations[] = {
    {"CoUCC_link", "Open"},
    {"CoUCC_link", "Reset"},
    {"CoUCC_link", "SearchAndSetAddress"},
    {"CoUCC_link", "lastError"},
    {"CoUCC_MCUAssessor", "readMcuState"},
    {"CoUCC_MCUAssessor", "attach"},
    {"MCUState", "mcuValue1"},
    {"MCUState", "mcuValue53"},
    {"CoUCC_configuration", "initialiseObject"},
    {"CoUCC_configuration", "configureController"},
    {"CoUCC_configuration", "configureForMetrology"},
    {"CoUCC_configuration", "lastError"},
    {"CoUCC_axis_position_and_status", "initialise"},
    {"CoUCC_axis_position_and_status", "updateStatus"},
    {"CoUCC_axis_position_and_status", "readPosition"},
    {"CoUCC_axis_position_and_status", "readExtendedStatus"},
    {"CoUCC_axis_position_and_status", "lastError"},
    {"CoUCC_error", "errorText"},
    {"CoError_corrections", "initialise"},
    {"CoError_corrections", "readState"},
    {"CoError_corrections", "enable"},
    {"CoHoming", "initialise"},
    {"CoUCC_Home", "initialise"},
    {"CoUCC_Home", "startHoming"},
    {"CoUCC_Home", "homingStatus"},
    {"CoUCC_Home", "stopHoming"},
    {"CoUCC_axis_position_and_status", "phcCompletion"},
    {"CoUCC_axis_position_and_status", "phcPreCheck"},
    {"CoUCC_cmd_blended_move", "execute"},
    {"CoUCC_cmd_blended_move", "executeArray"},
    {"CoUCC_cmd_blended_move", "errorCode"},
    {"CoUCC_cmd_disengage_servo_motors", "execute"},
    {"CoUCC_cmd_engage_servo_motors", "execute"},
    {"CoUCC_cmd_abort", "execute"},
    {"CoUCC_cmd_set_part_datum", "execute"},
    {"CoUCC_cmd_enter_positional_tolerance", "execute"},
    {"CoUCC_cmd_joystick_enable", "execute"},
    {"CoUCC_cmd_joystick_enable", "errorCode"},
    {"CoUCC_cmd_read_system_status", "execute"},
    {"CoUCC_cmd_read_system_status", "readJoystickType"},
    {"CoUCC_cmd_circular_move", "execute"},
    {"CoUCC_cmd_enter_backoff_parameters", "execute"},
    {"CoUCC_cmd_mcu_read_status", "execute"},
    {"CoUCC_cmd_mcu_read_status", "mcuMode"},
    {"CoUCC_cmd_mcu_set_mode", "execute"},
    {"CoUCC_cmd_joystick_read_enable_state", "execute"},
    {"CoUCC_PH10Commands", "InitialiseObject"},
    {"CoUCC_PH10Commands", "moveTo"},
    {"CoUCC_PH10Commands", "setAutoMode"},
    {"CoUCC_PH10Commands", "readAngles"},
    {"CoUCC_PH10Commands", "errorCode"},
    {"CoUCC_scanning_probe_calibration", "prepare"},
    {"CoUCC_scanning_probe_calibration", "start"},
    {"CoUCC_scanning_probe_calibration", "readState"},
    {"CoUCC_scanning_probe_calibration_information", "axisResult"},
};

// Creation failures are keyed by class alone, so this list is separate from the operations. It
// holds every class named in the operations except MCUState, whose creation is therefore never
// scripted.
constexpr const char* classNames[] = {
    "CoUCC_error",
    "CoUCC_link",
    "CoUCC_MCUAssessor",
    "CoUCC_configuration",
    "CoError_corrections",
    "CoHoming",
    "CoUCC_axis_position_and_status",
    "CoUCC_Home",
    "CoUCC_PH10Commands",
    "CoUCC_scanning_probe_calibration",
    "CoUCC_scanning_probe_calibration_information",
    "CoUCC_cmd_blended_move",
    "CoUCC_cmd_disengage_servo_motors",
    "CoUCC_cmd_engage_servo_motors",
    "CoUCC_cmd_abort",
    "CoUCC_cmd_set_part_datum",
    "CoUCC_cmd_enter_positional_tolerance",
    "CoUCC_cmd_joystick_enable",
    "CoUCC_cmd_read_system_status",
    "CoUCC_cmd_circular_move",
    "CoUCC_cmd_enter_backoff_parameters",
    "CoUCC_cmd_mcu_read_status",
    "CoUCC_cmd_mcu_set_mode",
    "CoUCC_cmd_joystick_read_enable_state",
};

// The selector chooses one of three sources: a listed edge value, a moderate value in -1000..1000,
// or any double the provider builds. With no bytes left the provider returns a range's minimum, so
// exhausted input yields case 0 and the first special value, 0.0.
double realFrom(FuzzedDataProvider& input) {
    static constexpr double special[] = {
        0.0,
        -0.0,
        1.0,
        -1.0,
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::lowest(),
        std::numeric_limits<double>::denorm_min(),
        1e20,
        -1e300,
        2147483.648,
    };
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
        return input.PickValueInArray(special);
    case 1:
        return input.ConsumeFloatingPointInRange(-1000.0, 1000.0);
    default:
        return input.ConsumeFloatingPoint<double>();
    }
}

// Half the time a listed value: 59, 60 and 61 straddle the 60-slot point buffer, 9, 10 and 11 the
// blend limit of 10, and the negatives and the int32 extremes test sign and overflow handling.
// Otherwise any int32.
std::int32_t countFrom(FuzzedDataProvider& input) {
    static constexpr std::int32_t special[] = {0,  1,  2,  3,  5,   9,   10,        11,
                                               -1, 59, 60, 61, 100, -60, INT32_MIN, INT32_MAX};
    return input.ConsumeBool() ? input.PickValueInArray(special) : input.ConsumeIntegral<std::int32_t>();
}

// The fixed handles recur across calls, so a window closed by scriptStatus or named to one routine
// is likely to be named again later; otherwise any 32-bit handle.
zmk::WindowHandle windowFrom(FuzzedDataProvider& input) {
    static constexpr zmk::WindowHandle special[] = {0, 0x1234, 0x5678, 0xFFFFFFFFu};
    return input.ConsumeBool() ? input.PickValueInArray(special) : input.ConsumeIntegral<std::uint32_t>();
}

// Holds references to the provider, fake platform and driver context, all owned by
// LLVMFuzzerTestOneInput and alive for the whole sequence. depth_ is the nesting level of the
// export call that is running, read by onBox.
class Sequence {
public:
    Sequence(FuzzedDataProvider& input, zmk::test::FakePlatform& platform, DriverContext& ctx)
        : input_(input), platform_(platform), ctx_(ctx) {}

    // Four of the six selector values make a top-level export call; the other two change the
    // simulator's scripting or state between calls.
    void step() {
        switch (input_.ConsumeIntegralInRange(0, 5)) {
        case 0:
            scriptFault();
            break;
        case 1:
            scriptStatus();
            break;
        default:
            callExport(0);
            break;
        }
    }

    // A box shown by the driver: maybe re-enter it, then answer.
    void onBox() {
        // Re-entry happens only below depth 2, so with top-level calls at depth 0 the nesting
        // reaches depth 2 at most. The nested call runs before this box is answered, as it would
        // inside a host's running message loop.
        if (depth_ < 2 && input_.ConsumeBool())
            callExport(depth_ + 1);
        // Besides the three named IDs, raw integers are given, including 0 and -1, so the driver
        // also sees box results outside the named IDs.
        static constexpr int answers[] = {zmk::idOk, zmk::idYes, zmk::idNo, 0, 2, -1};
        // Pushed at the front after any nested call has returned, so this box's answer goes ahead
        // of answers queued earlier. With no input left, PickValueInArray would always give idOk;
        // idNo is given instead.
        platform_.boxAnswers.push_front(input_.remaining_bytes() > 0 ? input_.PickValueInArray(answers)
                                                                     : zmk::idNo);
    }

private:
    // Each script stays in the simulator until another script on the same key replaces it or the
    // simulator is reset at the end of the input.
    void scriptFault() {
        auto& sim = uccsim::controller();
        const Operation& op = input_.PickValueInArray(operations);
        switch (input_.ConsumeIntegralInRange(0, 4)) {
        case 0: // refused: the ok flag 0 and an error code
            // The error code is any int16, including 0 and negative codes.
            sim.setResult(op.className, op.operation, 0, input_.ConsumeIntegral<std::int16_t>());
            break;
        case 1: // answered normally again
            // Clears only the result and HRESULT scripts; a creation failure or scripted values on
            // the same key stay in force.
            sim.setResult(op.className, op.operation, 1, 0);
            sim.setHresult(op.className, op.operation, S_OK);
            break;
        case 2: // the call itself fails
            // One of two failing HRESULTs; the ok-flag script for the key is left as it was.
            sim.setHresult(op.className, op.operation,
                           input_.ConsumeBool() ? E_FAIL : static_cast<HRESULT>(0x800706BAu));
            break;
        case 3: // the object cannot be created, or can again
            // Keyed by a class picked independently of op, so the operation chosen above is unused
            // in this case.
            sim.setCreateResult(input_.PickValueInArray(classNames),
                                input_.ConsumeBool() ? S_OK : static_cast<HRESULT>(0x80040154u));
            break;
        default:
            // Four values from realFrom for the key, which may be NaN, infinite or extreme.
            sim.setValues(op.className, op.operation,
                          {realFrom(input_), realFrom(input_), realFrom(input_), realFrom(input_)});
            break;
        }
    }

    // Changes what the controller reports between calls: a new position, all eight extended status
    // bytes, maybe one MCU value, the time, and maybe a closed window.
    void scriptStatus() {
        auto& sim = uccsim::controller();
        sim.setPosition(realFrom(input_), realFrom(input_), realFrom(input_));
        std::uint8_t status[8];
        for (auto& byte : status)
            byte = input_.ConsumeIntegral<std::uint8_t>();
        sim.setExtendedStatus(status);
        static constexpr int mcuPositions[] = {1, 3, 5, 7, 21, 23, 53};
        if (input_.ConsumeBool())
            sim.setMcuValue(input_.PickValueInArray(mcuPositions), input_.ConsumeIntegral<std::int32_t>());
        // Adds up to 65535 ticks in one jump on top of the platform's per-call tickStep, so a wait
        // in progress can see its limit pass at once.
        platform_.ticks += input_.ConsumeIntegral<std::uint16_t>();
        if (input_.ConsumeBool())
            platform_.closedWindows.insert(windowFrom(input_));
    }

    // Runs `body` as the export layer does; only a server call failure may leave it.
    template <typename Body> void guarded(Body&& body) {
        // A ServerCallFailed is swallowed, as the export layer turns it into the routine's failure
        // value. Any other exception fails the check: a negated string literal is always false,
        // and its text appears in the report.
        try {
            body();
        } catch (const zmk::ServerCallFailed&) {
        } catch (...) {
            FUZZ_CHECK(!"an exception other than a server call failure left the driver");
        }
    }

    // Runs after every export call, nested ones included, so a routine that leaves an index out of
    // range is caught before the next call can use it.
    void checkState() const {
        const auto& st = ctx_.state;
        FUZZ_CHECK(st.pointWriteIndex >= 0 && st.pointWriteIndex < bufferSize);
        FUZZ_CHECK(st.pointReadIndex >= 0 && st.pointReadIndex < bufferSize);
        FUZZ_CHECK(st.blendSequence.blendCount >= 0 && st.blendSequence.blendCount <= zmk::MaxBlendPoints);
    }

    void callExport(int depth) {
        // depth_ is set for the call so onBox knows how deep it is; guarded catches every
        // exception, so the restore below is always reached.
        const int outer = depth_;
        depth_ = depth;
        guarded([&] { callOne(); });
        depth_ = outer;
        checkState();
        // The log and the records live in memory: keep them from growing without bound.
        if (!ctx_.state.driverLog.empty() && platform_.files[ctx_.state.driverLog].size() > (1u << 16))
            platform_.files.erase(ctx_.state.driverLog);
        // Message and box records are also dropped past 1000 entries, to bound memory over 299
        // steps and their nested calls.
        if (platform_.messages.size() > 1000)
            platform_.messages.clear();
        if (platform_.boxes.size() > 1000)
            platform_.boxes.clear();
    }

    void callOne() {
        auto& in = input_;
        DriverContext& ctx = ctx_;
        // One selector picks the routine; its arguments are consumed from the same provider right
        // after it. Routines whose return value has a fixed rule are wrapped in FUZZ_CHECK; the
        // others are only run.
        switch (in.ConsumeIntegralInRange(0, 66)) {
        case 0:
            api::cntInitHardware(ctx);
            break;
        case 1:
            FUZZ_CHECK(api::cntInitDataTransfer(ctx, windowFrom(in)));
            break;
        case 2:
            FUZZ_CHECK(api::cntDeInitHardware(ctx));
            break;
        case 3:
            FUZZ_CHECK(api::cntDeInitDataTransfer(ctx));
            break;
        case 4:
            FUZZ_CHECK(api::cntGetNoCoord(ctx) == 3);
            break;
        case 5: {
            const zmk::WindowHandle before = ctx.state.msgReceiverWindow;
            // cntSetMsgReciver must return the receiver window that was set before this call.
            FUZZ_CHECK(api::cntSetMsgReciver(ctx, windowFrom(in)) == before);
            break;
        }
        case 6:
            FUZZ_CHECK(api::motInitMotors(ctx) == ctx.state.driverInitialised);
            break;
        case 7:
            api::motDeInitMotors(ctx);
            break;
        case 8:
            FUZZ_CHECK(api::motGetNoCoord(ctx) == 3);
            break;
        case 9:
            FUZZ_CHECK(api::motMotorsInitialized(ctx) == ctx.state.driverInitialised);
            break;
        case 10:
            FUZZ_CHECK(api::motMotorsInstalled(ctx) == ctx.state.uccInstalled);
            break;
        case 11: {
            // A sentinel that the routine must overwrite with the current receiver window when a
            // pointer is given.
            zmk::WindowHandle window = 0xDEAD;
            const bool withWindow = in.ConsumeBool();
            FUZZ_CHECK(api::cntGetMeasureWindow(ctx, withWindow ? &window : nullptr));
            if (withWindow)
                FUZZ_CHECK(window == ctx.state.msgReceiverWindow);
            break;
        }
        case 12:
            api::cntIdleAction(ctx);
            break;
        case 13: {
            std::array<std::int32_t, 6> values{};
            // Three values are reported even when no buffer is given.
            FUZZ_CHECK(api::cntReadData(ctx, in.ConsumeBool() ? values.data() : nullptr) == 3);
            break;
        }
        case 14: {
            std::array<std::int32_t, 6> values{};
            const std::int32_t index = countFrom(in);
            const bool ok = api::cntGetDataFromBuffer(ctx, index, in.ConsumeBool() ? values.data() : nullptr);
            // Only an out-of-range index has a required result; an in-range result is not checked.
            if (index < 0 || index >= bufferSize)
                FUZZ_CHECK(!ok);
            break;
        }
        case 15:
            api::cntNewProbeData(ctx);
            break;
        case 16:
            api::cntEnableProbe(ctx, countFrom(in));
            break;
        case 17:
            FUZZ_CHECK(api::cntDisableProbe(ctx));
            break;
        case 18: {
            std::int16_t state = 0;
            FUZZ_CHECK(api::cntGetProbeInState(ctx, in.ConsumeBool() ? &state : nullptr));
            break;
        }
        case 19: {
            double resolution = 0.0;
            FUZZ_CHECK(api::cntGetAxisResol(ctx, countFrom(in), in.ConsumeBool() ? &resolution : nullptr));
            break;
        }
        case 20:
            api::cntSetCounterVal(ctx, countFrom(in));
            break;
        case 21:
            // The pacer clock routines always report failure.
            FUZZ_CHECK(!api::cntStartPacerClock(ctx));
            break;
        case 22:
            FUZZ_CHECK(!api::cntStopPacerClock(ctx));
            break;
        case 23:
            api::cntSetScanParameters(ctx);
            break;
        case 24:
            FUZZ_CHECK(!api::motIdleAction(ctx));
            break;
        case 25: {
            std::uint32_t status = 0;
            api::motGetAxisStatus(ctx, in.ConsumeBool() ? &status : nullptr);
            break;
        }
        case 26: {
            std::uint32_t status = 0;
            api::motGetErrorStatus(ctx, in.ConsumeBool() ? &status : nullptr);
            break;
        }
        case 27: {
            // Axis flags are arbitrary bytes, not just 0 and 1.
            std::array<std::uint8_t, 3> axes{in.ConsumeIntegral<std::uint8_t>(),
                                             in.ConsumeIntegral<std::uint8_t>(),
                                             in.ConsumeIntegral<std::uint8_t>()};
            FUZZ_CHECK(
                api::cntStartSearchDatum(ctx, windowFrom(in), in.ConsumeBool() ? axes.data() : nullptr));
            break;
        }
        case 28:
            api::cntStopSearchDatum(ctx);
            break;
        case 29:
            FUZZ_CHECK(!api::motStartSearchDatum(ctx));
            break;
        case 30:
            FUZZ_CHECK(!api::motStopSearchDatum(ctx));
            break;
        case 31: {
            // The host gives as many points as it says, or none; a huge count comes with no points.
            const std::int32_t count = countFrom(in);
            // For example, count 4 with points gives 12 reals; count 20 gives none and a null
            // pointer; count -1 without points gives null as well.
            std::vector<double> points;
            const bool withPoints = in.ConsumeBool();
            if (withPoints && count > 0 && count <= 16)
                for (std::int32_t i = 0; i < 3 * count; ++i)
                    points.push_back(realFrom(in));
            const double* pointer = points.empty() ? nullptr : points.data();
            if (pointer == nullptr && withPoints && count <= 0) {
                points.assign(6, 0.0); // a count of 0 or less with a real array
                pointer = points.data();
            }
            // The first countFrom here is a separate argument, drawn apart from count.
            api::motMoveXYZAbs(ctx, countFrom(in), count, pointer, realFrom(in), realFrom(in), realFrom(in));
            break;
        }
        case 32:
            api::motCanAddBlendMove(ctx);
            break;
        case 33: {
            const std::array<double, 3> vector{realFrom(in), realFrom(in), realFrom(in)};
            api::motMoveXYZRel(ctx, in.ConsumeBool() ? vector.data() : nullptr, realFrom(in), realFrom(in));
            break;
        }
        case 34:
            FUZZ_CHECK(!api::motMoveAxisRel(ctx));
            break;
        case 35: {
            const std::array<double, 3> axis{realFrom(in), realFrom(in), realFrom(in)};
            const std::array<double, 3> centre{realFrom(in), realFrom(in), realFrom(in)};
            api::motMoveArcAbs(ctx, in.ConsumeBool() ? axis.data() : nullptr, realFrom(in), realFrom(in),
                               in.ConsumeBool() ? centre.data() : nullptr, realFrom(in));
            break;
        }
        case 36:
            api::motMoveArcImplemented(ctx);
            break;
        case 37:
            FUZZ_CHECK(api::motSetAxisSpeed(ctx, realFrom(in)));
            break;
        case 38:
            api::motSetAxisAccel(ctx, realFrom(in));
            break;
        case 39: {
            // Both are preset to 7.0 so the checks below prove that 0.0 was written through each
            // pointer given.
            double low = 7.0, high = 7.0;
            const bool withLow = in.ConsumeBool(), withHigh = in.ConsumeBool();
            FUZZ_CHECK(!api::motGetAxisLimits(ctx, withLow ? &low : nullptr, withHigh ? &high : nullptr));
            FUZZ_CHECK(!withLow || low == 0.0);
            FUZZ_CHECK(!withHigh || high == 0.0);
            break;
        }
        case 40:
            api::motEnableAxis(ctx);
            break;
        case 41:
            // motDisableAxis must return the driver's initialised flag.
            FUZZ_CHECK(api::motDisableAxis(ctx) == ctx.state.driverInitialised);
            break;
        case 42:
            api::motStopAxis(ctx);
            break;
        case 43:
            api::motSetJoystickMode(ctx, in.ConsumeBool());
            break;
        case 44:
            api::motJoystickInstalled(ctx);
            break;
        case 45:
            FUZZ_CHECK(!api::motGetJoystickMode(ctx));
            break;
        case 46:
            api::motSetMotionMode(ctx, countFrom(in));
            break;
        case 47: {
            // As many value pointers as the count says (each maybe null), or none.
            const std::int32_t count = countFrom(in);
            // For example, count 3 gives three values, each pointer null or not; count 0 with
            // values gives an array holding one null pointer; count 17 gives a null array.
            std::vector<double> values;
            std::vector<double*> pointers;
            const bool withValues = in.ConsumeBool();
            if (withValues && count > 0 && count <= 16) {
                values.resize(static_cast<std::size_t>(count));
                for (std::int32_t i = 0; i < count; ++i) {
                    values[static_cast<std::size_t>(i)] = realFrom(in);
                    pointers.push_back(in.ConsumeBool() ? &values[static_cast<std::size_t>(i)] : nullptr);
                }
            } else if (withValues && count <= 0) {
                pointers.push_back(nullptr);
            }
            // Passes null when no pointers were built, including every count above 16.
            api::motCNCProbewith(ctx, count, pointers.empty() ? nullptr : pointers.data());
            break;
        }
        case 48:
            FUZZ_CHECK(!api::motEnableProbe(ctx));
            break;
        case 49:
            FUZZ_CHECK(!api::motDisableProbe(ctx));
            break;
        case 50:
            FUZZ_CHECK(!api::motContour(ctx));
            break;
        case 51:
            api::ph9Initialize(ctx, windowFrom(in));
            break;
        case 52:
            FUZZ_CHECK(api::ph9DeInitialize(ctx));
            break;
        case 53:
            // ph9Initialized must report the state's head-initialised flag.
            FUZZ_CHECK(api::ph9Initialized(ctx) == ctx.state.headInitialised);
            break;
        case 54: {
            std::int32_t status = 0;
            FUZZ_CHECK(!api::ph9GetStatus(ctx, in.ConsumeBool() ? &status : nullptr));
            break;
        }
        case 55:
            api::ph9MoveTo(ctx, realFrom(in), realFrom(in));
            break;
        case 56: {
            double a = 0.0, b = 0.0;
            api::ph9ReadPos(ctx, in.ConsumeBool() ? &a : nullptr, in.ConsumeBool() ? &b : nullptr);
            break;
        }
        case 57:
            api::ph9SetAutoMode(ctx, in.ConsumeBool());
            break;
        case 58:
            // ph9SetMsgWindow returns 0 for any window.
            FUZZ_CHECK(api::ph9SetMsgWindow(ctx, windowFrom(in)) == 0);
            break;
        case 59:
            FUZZ_CHECK(!api::ph9Setup(ctx));
            break;
        case 60:
            FUZZ_CHECK(!api::ph9IdleAction(ctx));
            break;
        case 61: {
            // A 136-byte calibration record filled from input, given or replaced by null.
            std::array<std::uint8_t, 136> record{};
            for (auto& byte : record)
                byte = in.ConsumeIntegral<std::uint8_t>();
            api::probStartCalibrate(ctx, in.ConsumeBool() ? record.data() : nullptr);
            break;
        }
        case 62: {
            std::array<std::uint8_t, 56> results{};
            const bool given = in.ConsumeBool();
            // Results are reported exactly when a results buffer is given.
            FUZZ_CHECK(api::probCalibGetResults(ctx, given ? results.data() : nullptr) == given);
            break;
        }
        case 63: {
            // Read before the call, since the call may change it; an uninitialised driver must
            // return 0.
            const bool initialised = ctx.state.driverInitialised;
            const std::int32_t result = api::calErrorMap(ctx, countFrom(in));
            if (!initialised)
                FUZZ_CHECK(result == 0);
            break;
        }
        case 64:
            FUZZ_CHECK(!api::cntSetup(ctx));
            break;
        case 65:
            FUZZ_CHECK(!api::motSetup(ctx));
            break;
        default:
            // Taken for selector value 66.
            api::motDriverLive(ctx, windowFrom(in));
            break;
        }
    }

    FuzzedDataProvider& input_;
    zmk::test::FakePlatform& platform_;
    DriverContext& ctx_;
    int depth_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The simulator is shared by the process, so it is reset before and after each input and no
    // script leaks into the next run.
    auto& sim = uccsim::controller();
    sim.reset();
    {
        zmk::test::FakePlatform platform;
        // Object creation goes to the simulator, so setCreateResult scripts apply to every object
        // the driver creates.
        platform.create = [](const zmk::Guid& clsid, const zmk::Guid& iid, void** out) {
            return uccsim::createObject(clsid, iid, out);
        };
        // The system tick count always advances: the driver's bounded waits (the pauses of the joystick
        // switch, the probe head's completion wait) end on it.
        platform.tickStep = input.ConsumeIntegralInRange<std::uint32_t>(1, 64);
        // The context takes the platform, so the platform is declared first and outlives it; both
        // end at this block's close, before the final reset.
        DriverContext ctx(platform);
        api::onLoad(ctx);
        // The settings path is built from driverBaseDir after onLoad; the settings mark the
        // controller installed and name the machine file.
        platform.files[ctx.state.driverBaseDir + "INI\\vav1_drv.ini"] =
            "[Setup]\r\nInstalled=1\r\nMachineSetupFile=C:\\CMM\\machine.ini\r\n";
        // The machine file is written only on some inputs, so initialisation runs both with and
        // without it.
        if (input.ConsumeBool())
            platform.files["C:\\CMM\\machine.ini"] = "[MoveConfiguration]\r\nMaximumTouchSpeed=20\r\n";
        const std::uint8_t ready[8] = {0x40, 0x00, 0x02, 0x02, 0, 0, 0, 0};
        // Scripted before any call, so the first extended status read sees these bytes.
        sim.setExtendedStatus(ready);

        Sequence sequence(input, platform, ctx);
        // Boxes shown while the sequence runs may re-enter the driver and take their answers from
        // the input.
        platform.onBox = [&sequence] { sequence.onBox(); };
        // Most sequences start the driver first, as a host does.
        if (input.ConsumeIntegralInRange(0, 3) != 0) {
            // Only a server call failure is caught; any other exception leaves the fuzzer entry
            // point and is reported as a crash.
            try {
                api::cntInitHardware(ctx);
            } catch (const zmk::ServerCallFailed&) {
            }
        }
        int calls = 0;
        // At most 299 top-level steps; nested calls from boxes are not counted.
        while (input.remaining_bytes() > 0 && ++calls < 300)
            sequence.step();
        // Cleared before unload, so boxes shown while unloading neither consume input nor re-enter
        // the driver.
        platform.onBox = nullptr;
        try {
            // Unload may also make server calls, so a ServerCallFailed is caught here as for
            // startup.
            api::onUnload(ctx);
        } catch (const zmk::ServerCallFailed&) {
        }
    }
    // Clears every script this input set, ready for the next input.
    sim.reset();
    return 0;
}
