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

void errorText(BehaviourCall& call) {
    call.outcome.text = controller().errorText(static_cast<std::int32_t>(number(call, 0)));
}

// ---- machine model: position and status ------------------------------------------------------------

void updateStatus(BehaviourCall& call) {
    call.model->updateStatus();
}

void readPosition(BehaviourCall& call) {
    setPointValues(call.outcome, call.model->lastReport().position);
}

void readExtendedStatus(BehaviourCall& call) {
    const auto bytes = call.model->lastReport().status;
    call.outcome.values.assign(bytes.begin(), bytes.end());
}

// ---- machine model: motion ---------------------------------------------------------------------------

// A command the model refused: ok 0 and the model's code, which the object's error query then reports.
void refuseIf(BehaviourCall& call, std::int32_t code) {
    if (code != 0)
        call.outcome.result = {0, code};
}

// execute(link, speed, touchSpeed, blendValue, x, y, z)
void blendedMove(BehaviourCall& call) {
    refuseIf(call, call.model->startMove({Point{number(call, 4), number(call, 5), number(call, 6)}},
                                         number(call, 1), number(call, 2)));
}

// executeArray(link, speed, touchSpeed, blendValue, x[], y[], z[], count)
void blendedMoveArray(BehaviourCall& call) {
    refuseIf(call, call.model->startMove(call.in.path, number(call, 1), number(call, 2)));
}

// execute(link, angle, speed, centreX, centreY, centreZ, axisI, axisJ, axisK)
void circularMove(BehaviourCall& call) {
    refuseIf(call, call.model->startArc({number(call, 3), number(call, 4), number(call, 5)},
                                        {number(call, 6), number(call, 7), number(call, 8)}, number(call, 1),
                                        number(call, 2)));
}

// execute(link, backoffSpeed, backoffDistance)
void backOffParameters(BehaviourCall& call) {
    call.model->setBackOff(number(call, 1), number(call, 2));
}

void abortMotion(BehaviourCall& call) {
    call.model->abort();
}

// ---- machine model: datum search -------------------------------------------------------------------

void startHoming(BehaviourCall& call) {
    call.model->startDatumSearch();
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
