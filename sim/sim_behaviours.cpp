// The behaviour rows: one per operation that does more than give its scripted answer.

#include "sim_behaviours.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <thread>

namespace uccsim {
namespace {

// The in argument at `index` as a number (0 when it is missing or not a number).
double number(const BehaviourCall& call, std::size_t index) {
    if (index >= call.in.numbers.size() || std::isnan(call.in.numbers[index]))
        return 0.0;
    return call.in.numbers[index];
}

void setPointValues(Outcome& outcome, const Point& point) {
    outcome.values.assign(point.begin(), point.end());
}

// ---- scripted layer ------------------------------------------------------------------------------------

// A scripted text first, then the texts of the model's and the faults' codes, then the default text.
void errorText(BehaviourCall& call) {
    const auto code = static_cast<std::int32_t>(number(call, 0));
    if (controller().scriptedErrorText(code, call.outcome.text))
        return;
    for (const char* known : {modelErrorText(code), faultErrorText(code)}) {
        if (known != nullptr && *known != 0) {
            call.outcome.text = known;
            return;
        }
    }
    call.outcome.text = controller().errorText(code);
}

// ---- machine model: position and status ------------------------------------------------------------

void updateStatus(BehaviourCall& call) {
    call.model->updateStatus();
}

void readPosition(BehaviourCall& call) {
    setPointValues(call.outcome, call.model->lastReport().position);
}

// The model's bytes with what the faults in force show.
void readExtendedStatus(BehaviourCall& call) {
    auto bytes = call.model->lastReport().status;
    controller().faults().overlay(bytes);
    call.outcome.values.assign(bytes.begin(), bytes.end());
}

// ---- machine model: motion ---------------------------------------------------------------------------

// A command the model refused: ok 0 and the model's code, which the object's error query then reports.
void refuseIf(BehaviourCall& call, std::int32_t code) {
    if (code != 0)
        call.outcome.result = {0, code};
}

// A move command: refused while a fault holds the axes, started on the model, then watched by the faults
// planned for the next move.
template <class Start> void move(BehaviourCall& call, double touchSpeed, const Point& target, Start start) {
    SimFaults& faults = controller().faults();
    if (const std::int32_t code = faults.motionRefusal(); code != 0) {
        refuseIf(call, code);
        return;
    }
    faults.beforeMove(*call.model, touchSpeed);
    const std::int32_t code = start();
    refuseIf(call, code);
    if (code == 0)
        faults.moveStarted(*call.model, target);
}

// execute(link, speed, touchSpeed, blendValue, x, y, z)
void blendedMove(BehaviourCall& call) {
    const Point target{number(call, 4), number(call, 5), number(call, 6)};
    move(call, number(call, 2), target,
         [&] { return call.model->startMove({target}, number(call, 1), number(call, 2)); });
}

// executeArray(link, speed, touchSpeed, blendValue, x[], y[], z[], count)
void blendedMoveArray(BehaviourCall& call) {
    const Point target = call.in.path.empty() ? call.model->position() : call.in.path.back();
    move(call, number(call, 2), target,
         [&] { return call.model->startMove(call.in.path, number(call, 1), number(call, 2)); });
}

// Where an arc of `angleDeg` about the axis through `centre` takes `from` (Rodrigues' rotation).
Point arcEnd(const Point& from, const Point& centre, Point axis, double angleDeg) {
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (!(length > 0.0))
        return from;
    for (double& a : axis)
        a /= length;
    const Point v{from[0] - centre[0], from[1] - centre[1], from[2] - centre[2]};
    const double angle = angleDeg * 3.14159265358979323846 / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    const double dot = axis[0] * v[0] + axis[1] * v[1] + axis[2] * v[2];
    const Point cross{axis[1] * v[2] - axis[2] * v[1], axis[2] * v[0] - axis[0] * v[2],
                      axis[0] * v[1] - axis[1] * v[0]};
    Point end{};
    for (std::size_t i = 0; i < 3; ++i)
        end[i] = centre[i] + v[i] * c + cross[i] * s + axis[i] * dot * (1.0 - c);
    return end;
}

// execute(link, angle, speed, centreX, centreY, centreZ, axisI, axisJ, axisK)
void circularMove(BehaviourCall& call) {
    const Point centre{number(call, 3), number(call, 4), number(call, 5)};
    const Point axis{number(call, 6), number(call, 7), number(call, 8)};
    const Point target = arcEnd(call.model->position(), centre, axis, number(call, 1));
    move(call, 0.0, target,
         [&] { return call.model->startArc(centre, axis, number(call, 1), number(call, 2)); });
}

// ---- servos -----------------------------------------------------------------------------------------

void engageServos(BehaviourCall& call) {
    SimFaults& faults = controller().faults();
    const std::int32_t code = faults.engageRefusal();
    refuseIf(call, code);
    if (code == 0)
        faults.setServosEngaged(true);
}

void disengageServos(BehaviourCall&) {
    controller().faults().setServosEngaged(false);
}

// execute(link, backoffSpeed, backoffDistance)
void backOffParameters(BehaviourCall& call) {
    call.model->setBackOff(number(call, 1), number(call, 2));
}

void abortMotion(BehaviourCall& call) {
    call.model->abort();
}

// ---- machine model: datum search -------------------------------------------------------------------

// The search does not start while a fault holds the axes (the homing status then says stopped).
void startHoming(BehaviourCall& call) {
    call.model->startDatumSearch();
    if (controller().faults().motionRefusal() != 0)
        call.model->stopDatumSearch();
}

void stopHoming(BehaviourCall& call) {
    call.model->stopDatumSearch();
}

void homingStatus(BehaviourCall& call) {
    call.outcome.values = {static_cast<double>(call.model->homingStatus())};
}

// ---- machine model: PH10 head ----------------------------------------------------------------------

// moveTo(A, B): the call returns once the head has turned, as the controller's does. With the manual
// clock the turn's time passes on the model's clock; with the real clock the call waits for it.
void headMove(BehaviourCall& call) {
    MachineModel& model = *call.model;
    const std::int32_t code = model.moveHead(number(call, 0), number(call, 1));
    refuseIf(call, code);
    if (code != 0)
        return;
    const double remaining = model.headMoveEndMs() - model.now();
    if (remaining <= 0.0)
        return;
    if (model.config().realClock)
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(std::min(remaining, 60000.0)));
    else
        model.advance(remaining);
}

void headAngles(BehaviourCall& call) {
    const HeadAngles angles = call.model->headAngles();
    call.outcome.values = {angles.a, angles.b};
}

// The head's error query reports the code of its last command (0 after one that succeeded) unless a code
// was scripted for it.
void headError(BehaviourCall& call) {
    if (!call.outcome.resultScripted) {
        call.outcome.result.errorCode = call.model->headError();
        call.outcome.resultScripted = true;
    }
}

// The PHC1050 pre-check and completion queries: a head is there, its set-up completes at once.
void phcReady(BehaviourCall& call) {
    call.outcome.values = {call.model->config().head.fitted ? 1.0 : 0.0};
}

// ---- machine model: scanning-probe calibration ------------------------------------------------------

// A named setting with one value argument: setC1(value) ... (the name is the operation's, less "set").
void calibrationSetting(BehaviourCall& call) {
    call.model->setCalibrationSetting(call.operation + 3, 0, number(call, 0));
}

// An indexed setting: setV2(index, value), setA1(index, value), ...
void calibrationIndexedSetting(BehaviourCall& call) {
    call.model->setCalibrationSetting(call.operation + 3, static_cast<int>(number(call, 0)), number(call, 1));
}

void calibrationPrepare(BehaviourCall& call) {
    if (call.model->prepareCalibration() == 0)
        call.outcome.result = {0, modelError::calibrationProbe};
}

void calibrationStart(BehaviourCall& call) {
    call.model->startCalibration();
}

void calibrationState(BehaviourCall& call) {
    call.outcome.values = {static_cast<double>(call.model->calibrationState())};
}

void calibrationAxisResult(BehaviourCall& call) {
    const auto index = static_cast<std::size_t>(number(call, 0));
    const Point perAxis = call.model->calibrationResults().perAxis;
    call.outcome.values = {index < perAxis.size() ? perAxis[index] : 0.0};
}

void calibrationR1(BehaviourCall& call) {
    call.outcome.values = {call.model->calibrationResults().r1};
}

void calibrationR2(BehaviourCall& call) {
    call.outcome.values = {call.model->calibrationResults().r2};
}

void calibrationR3(BehaviourCall& call) {
    call.outcome.values = {static_cast<double>(call.model->calibrationResults().r3)};
}

// ---- machine model: error map ----------------------------------------------------------------------

void errorMapEnable(BehaviourCall& call) {
    call.model->setErrorMap(number(call, 0) != 0.0);
}

void errorMapState(BehaviourCall& call) {
    call.outcome.values = {call.model->errorMapOn() ? 1.0 : 0.0};
}

// ---- machine model: MCU and joystick -----------------------------------------------------------------

// execute(link, mode, constant)
void mcuSetMode(BehaviourCall& call) {
    refuseIf(call, call.model->setMcuMode(static_cast<std::int32_t>(number(call, 1))));
}

void mcuMode(BehaviourCall& call) {
    call.outcome.values = {static_cast<double>(call.model->mcuMode())};
}

void mcuType(BehaviourCall& call) {
    call.outcome.values = {static_cast<double>(call.model->mcuType())};
}

// execute(link, enable)
void joystickEnable(BehaviourCall& call) {
    call.model->setJoystickEnabled(number(call, 1) != 0.0);
}

void joystickState(BehaviourCall& call) {
    call.outcome.values = {call.model->joystickEnabled() ? 1.0 : 0.0};
}

// mcuValueN of the MCU state object.
void mcuValue(BehaviourCall& call) {
    call.outcome.values = {static_cast<double>(call.model->mcuValue(std::atoi(call.operation + 8)))};
}

// ---- machine model: system status ------------------------------------------------------------------

void datumStatus(BehaviourCall& call) {
    call.outcome.values = {call.model->datumed() ? 1.0 : 0.0};
}

constexpr std::array rows{
    BehaviourRow{"CoUCC_error", "errorText", false, errorText},
    BehaviourRow{"CoUCC_axis_position_and_status", "updateStatus", true, updateStatus},
    BehaviourRow{"CoUCC_axis_position_and_status", "readPosition", true, readPosition},
    BehaviourRow{"CoUCC_axis_position_and_status", "readExtendedStatus", true, readExtendedStatus},
    BehaviourRow{"CoUCC_axis_position_and_status", "phcPreCheck", true, phcReady},
    BehaviourRow{"CoUCC_axis_position_and_status", "phcCompletion", true, phcReady},
    BehaviourRow{"CoUCC_cmd_blended_move", "execute", true, blendedMove},
    BehaviourRow{"CoUCC_cmd_blended_move", "executeArray", true, blendedMoveArray},
    BehaviourRow{"CoUCC_cmd_circular_move", "execute", true, circularMove},
    BehaviourRow{"CoUCC_cmd_enter_backoff_parameters", "execute", true, backOffParameters},
    BehaviourRow{"CoUCC_cmd_abort", "execute", true, abortMotion},
    BehaviourRow{"CoUCC_cmd_engage_servo_motors", "execute", false, engageServos},
    BehaviourRow{"CoUCC_cmd_disengage_servo_motors", "execute", false, disengageServos},
    BehaviourRow{"CoUCC_Home", "startHoming", true, startHoming},
    BehaviourRow{"CoUCC_Home", "stopHoming", true, stopHoming},
    BehaviourRow{"CoUCC_Home", "homingStatus", true, homingStatus},
    BehaviourRow{"CoUCC_PH10Commands", "moveTo", true, headMove},
    BehaviourRow{"CoUCC_PH10Commands", "readAngles", true, headAngles},
    BehaviourRow{"CoUCC_PH10Commands", "errorCode", true, headError},
    BehaviourRow{"CoUCC_scanning_probe_calibration", "prepare", true, calibrationPrepare},
    BehaviourRow{"CoUCC_scanning_probe_calibration", "start", true, calibrationStart},
    BehaviourRow{"CoUCC_scanning_probe_calibration", "readState", true, calibrationState},
    BehaviourRow{"CoUCC_scanning_probe_calibration", "setC1", true, calibrationSetting},
    BehaviourRow{"CoUCC_scanning_probe_calibration", "setC2", true, calibrationSetting},
    BehaviourRow{"CoUCC_scanning_probe_calibration", "setC3", true, calibrationSetting},
    BehaviourRow{"CoUCC_scanning_probe_calibration", "setC4", true, calibrationSetting},
    BehaviourRow{"CoUCC_scanning_probe_calibration", "setC5", true, calibrationSetting},
    BehaviourRow{"CoUCC_scanning_probe_calibration", "setC6", true, calibrationSetting},
    BehaviourRow{"CoUCC_scanning_probe_calibration", "setC7", true, calibrationSetting},
    BehaviourRow{"CoUCC_scanning_probe_calibration", "setC8", true, calibrationSetting},
    BehaviourRow{"CoUCC_scanning_probe_calibration", "setV2", true, calibrationIndexedSetting},
    BehaviourRow{"CoUCC_scanning_probe_calibration_information", "axisResult", true, calibrationAxisResult},
    BehaviourRow{"CoUCC_scanning_probe_calibration_information", "readR1", true, calibrationR1},
    BehaviourRow{"CoUCC_scanning_probe_calibration_information", "readR2", true, calibrationR2},
    BehaviourRow{"CoUCC_scanning_probe_calibration_information", "readR3", true, calibrationR3},
    BehaviourRow{"CoUCC_scanning_probe_calibration_information", "setA1", true, calibrationIndexedSetting},
    BehaviourRow{"CoUCC_scanning_probe_calibration_information", "setV1", true, calibrationIndexedSetting},
    BehaviourRow{"CoUCC_scanning_probe_calibration_information", "setK1", true, calibrationIndexedSetting},
    BehaviourRow{"CoUCC_scanning_probe_calibration_information", "setS1", true, calibrationSetting},
    BehaviourRow{"CoUCC_scanning_probe_calibration_information", "setS2", true, calibrationSetting},
    BehaviourRow{"CoUCC_scanning_probe_calibration_information", "setM1", true, calibrationSetting},
    BehaviourRow{"CoError_corrections", "enable", true, errorMapEnable},
    BehaviourRow{"CoError_corrections", "readState", true, errorMapState},
    BehaviourRow{"CoUCC_cmd_mcu_set_mode", "execute", true, mcuSetMode},
    BehaviourRow{"CoUCC_cmd_mcu_read_status", "mcuMode", true, mcuMode},
    BehaviourRow{"CoUCC_cmd_mcu_read_status", "mcuType", true, mcuType},
    BehaviourRow{"CoUCC_cmd_joystick_enable", "execute", true, joystickEnable},
    BehaviourRow{"CoUCC_cmd_joystick_read_enable_state", "enableState", true, joystickState},
    BehaviourRow{"MCUState", "mcuValue1", true, mcuValue},
    BehaviourRow{"MCUState", "mcuValue3", true, mcuValue},
    BehaviourRow{"MCUState", "mcuValue5", true, mcuValue},
    BehaviourRow{"MCUState", "mcuValue7", true, mcuValue},
    BehaviourRow{"MCUState", "mcuValue21", true, mcuValue},
    BehaviourRow{"MCUState", "mcuValue23", true, mcuValue},
    BehaviourRow{"MCUState", "mcuValue53", true, mcuValue},
    BehaviourRow{"CoUCC_cmd_read_system_status", "readDatumStatus", true, datumStatus},
    BehaviourRow{"CoUCC_cmd_read_system_status", "readErrorCorrections", true, errorMapState},
};

} // namespace

const BehaviourRow* findBehaviour(std::string_view className, std::string_view operation) {
    for (const BehaviourRow& row : rows)
        if (row.operation == operation && row.className == className)
            return &row;
    return nullptr;
}

} // namespace uccsim
