// The exact type of every controller-server operation the driver calls, written down apart from the
// interface declarations. The virtual controller implements those same declarations, so a wrong width
// there (a 16-bit result declared 32-bit, a byte argument declared int, a missing out value) would pass
// every behavioural test while the real server reads a different stack frame. Each line names the
// driver command that issues the operation. This file only compiles: a mismatch fails the build.

#include "controller/server_interfaces.h"

#include <cstdint>
#include <type_traits>

namespace {

using namespace zmk;
using std::int16_t;
using std::int32_t;
using std::uint8_t;

// The member-function type of an operation of interface C taking the arguments A..., with the calling
// convention of a COM method.
template <class C, class... A> using Op = HRESULT (STDMETHODCALLTYPE C::*)(A...);

template <auto member, class Expected> constexpr bool is = std::is_same_v<decltype(member), Expected>;

using Link = IUccLink*;
using Position = IUccAxisPositionAndStatus*;

// CoUCC_error
static_assert(
    is<&IUccError::errorText, Op<IUccError, int32_t, BSTR*>>); // every refused command: its error text

// CoUCC_link
static_assert(is<&IUccLink::Open, Op<IUccLink, int32_t*>>);                // cnt_InitHardware, link step
static_assert(is<&IUccLink::Reset, Op<IUccLink, int32_t*>>);               // cnt_InitHardware, link step
static_assert(is<&IUccLink::SearchAndSetAddress, Op<IUccLink, int16_t*>>); // cnt_InitHardware, link step
static_assert(is<&IUccLink::lastError, Op<IUccLink, int32_t*>>);           // cnt_InitHardware, ph9_Initialize

// CoUCC_MCUAssessor and the MCU state object it returns
static_assert(is<&IUccMcuAssessor::attach, Op<IUccMcuAssessor, Link>>); // cnt_InitHardware, status objects
static_assert(
    is<&IUccMcuAssessor::readMcuState, Op<IUccMcuAssessor, IUccMcuState**, int32_t*>>); // cnt_IdleAction
static_assert(is<&IUccMcuState::mcuValue1, Op<IUccMcuState, int32_t*>>);  // cnt_IdleAction, MCU events
static_assert(is<&IUccMcuState::mcuValue3, Op<IUccMcuState, int32_t*>>);  // cnt_IdleAction, MCU events
static_assert(is<&IUccMcuState::mcuValue5, Op<IUccMcuState, int32_t*>>);  // cnt_IdleAction, MCU events
static_assert(is<&IUccMcuState::mcuValue7, Op<IUccMcuState, int32_t*>>);  // cnt_IdleAction, MCU events
static_assert(is<&IUccMcuState::mcuValue21, Op<IUccMcuState, int32_t*>>); // cnt_IdleAction, MCU events
static_assert(is<&IUccMcuState::mcuValue23, Op<IUccMcuState, int32_t*>>); // cnt_IdleAction, MCU events
static_assert(is<&IUccMcuState::mcuValue53, Op<IUccMcuState, int32_t*>>); // cnt_IdleAction, MCU events

// CoUCC_configuration
static_assert(
    is<&IUccConfiguration::initialiseObject,
       Op<IUccConfiguration, Link, BSTR, int32_t, int32_t, int32_t*>>); // cnt_InitHardware, configuration
static_assert(
    is<&IUccConfiguration::configureController, Op<IUccConfiguration, int32_t*>>); // cnt_InitHardware
static_assert(is<&IUccConfiguration::configureForMetrology,
                 Op<IUccConfiguration, int32_t*>>); // cnt_InitHardware, cnt_IdleAction
static_assert(
    is<&IUccConfiguration::lastError, Op<IUccConfiguration, int32_t*>>); // cnt_InitHardware, cnt_IdleAction

// CoUCC_axis_position_and_status
static_assert(
    is<&IUccAxisPositionAndStatus::lastError, Op<IUccAxisPositionAndStatus, int32_t*>>); // cnt_IdleAction
static_assert(
    is<&IUccAxisPositionAndStatus::updateStatus, Op<IUccAxisPositionAndStatus, int32_t*>>); // cnt_IdleAction
static_assert(is<&IUccAxisPositionAndStatus::initialise,
                 Op<IUccAxisPositionAndStatus, Link, int32_t*>>); // cnt_InitHardware, status objects
static_assert(is<&IUccAxisPositionAndStatus::readPosition,
                 Op<IUccAxisPositionAndStatus, double*, double*, double*, int32_t*>>); // cnt_IdleAction
static_assert(is<&IUccAxisPositionAndStatus::readExtendedStatus,
                 Op<IUccAxisPositionAndStatus, uint8_t*, int32_t*>>); // cnt_IdleAction, eight bytes
static_assert(
    is<&IUccAxisPositionAndStatus::phcCompletion, Op<IUccAxisPositionAndStatus, int32_t*>>); // ph9_Initialize
static_assert(
    is<&IUccAxisPositionAndStatus::phcPreCheck, Op<IUccAxisPositionAndStatus, int32_t*>>); // ph9_Initialize

// CoHoming and CoUCC_Home
static_assert(is<&IHoming::initialise, Op<IHoming, BSTR, int32_t*>>);             // cnt_StartSearchDatum
static_assert(is<&IUccHome::initialise, Op<IUccHome, Link, Position, IHoming*>>); // cnt_StartSearchDatum
static_assert(is<&IUccHome::startHoming, Op<IUccHome, int32_t*, int32_t*>>);      // cnt_StartSearchDatum
static_assert(is<&IUccHome::homingStatus, Op<IUccHome, int32_t*>>); // cnt_IdleAction, datum poll
static_assert(is<&IUccHome::stopHoming, Op<IUccHome>>);             // cnt_StopSearchDatum

// CoError_corrections
static_assert(is<&IErrorCorrections::initialise, Op<IErrorCorrections, BSTR, int32_t*>>); // cal_ErrorMap
static_assert(is<&IErrorCorrections::readState, Op<IErrorCorrections, int32_t*>>);        // cal_ErrorMap
static_assert(is<&IErrorCorrections::enable, Op<IErrorCorrections, int32_t>>);            // cal_ErrorMap

// CoUCC_PH10Commands
static_assert(is<&IUccPh10Commands::moveTo, Op<IUccPh10Commands, double, double, int32_t*>>); // ph9_MoveTo
static_assert(
    is<&IUccPh10Commands::InitialiseObject, Op<IUccPh10Commands, Link, Position>>);  // ph9_Initialize
static_assert(is<&IUccPh10Commands::setAutoMode, Op<IUccPh10Commands, int32_t*>>);   // ph9_SetAutoMode
static_assert(is<&IUccPh10Commands::setManualMode, Op<IUccPh10Commands, int32_t*>>); // ph9_SetAutoMode
static_assert(
    is<&IUccPh10Commands::readAngles, Op<IUccPh10Commands, double*, double*, int32_t*>>); // ph9_ReadPos
static_assert(
    is<&IUccPh10Commands::setupPhc1050, Op<IUccPh10Commands, int32_t, int32_t, int32_t>>); // ph9_Initialize
static_assert(is<&IUccPh10Commands::errorCode, Op<IUccPh10Commands, int32_t*>>); // ph9_MoveTo, ph9_Initialize

// CoUCC_scanning_probe_calibration
using Calibration = IUccScanningProbeCalibration;
using CalibrationInformation = IUccScanningProbeCalibrationInformation;
static_assert(is<&Calibration::prepare,
                 Op<Calibration, Link, Position, CalibrationInformation*, int32_t*>>); // prob_StartCalibrate
static_assert(is<&Calibration::start, Op<Calibration>>);                               // prob_StartCalibrate
static_assert(is<&Calibration::errorCode, Op<Calibration, int32_t*>>);                 // prob_StartCalibrate
static_assert(is<&Calibration::setC1, Op<Calibration, double>>);                       // prob_StartCalibrate
static_assert(is<&Calibration::setC2, Op<Calibration, double>>);                       // prob_StartCalibrate
static_assert(is<&Calibration::setC3, Op<Calibration, double>>);                       // prob_StartCalibrate
static_assert(is<&Calibration::setC4, Op<Calibration, double>>);                       // prob_StartCalibrate
static_assert(is<&Calibration::setC5, Op<Calibration, double>>);                       // prob_StartCalibrate
static_assert(is<&Calibration::setC6, Op<Calibration, double>>);                       // prob_StartCalibrate
static_assert(is<&Calibration::setC7, Op<Calibration, double>>);                       // prob_StartCalibrate
static_assert(is<&Calibration::setC8, Op<Calibration, double>>);                       // prob_StartCalibrate
static_assert(is<&Calibration::setV2, Op<Calibration, int32_t, double>>);              // prob_StartCalibrate
static_assert(is<&Calibration::setFileName, Op<Calibration, BSTR>>);                   // prob_StartCalibrate
static_assert(is<&Calibration::readState, Op<Calibration, int32_t*>>); // cnt_IdleAction, calibration poll

// CoUCC_scanning_probe_calibration_information
static_assert(is<&CalibrationInformation::axisResult,
                 Op<CalibrationInformation, uint8_t, double*>>); // cnt_IdleAction, calibration poll
static_assert(
    is<&CalibrationInformation::setA1, Op<CalibrationInformation, uint8_t, double>>); // prob_StartCalibrate
static_assert(is<&CalibrationInformation::readR1, Op<CalibrationInformation, double*>>); // cnt_IdleAction
static_assert(is<&CalibrationInformation::setS2, Op<CalibrationInformation, double>>); // prob_StartCalibrate
static_assert(
    is<&CalibrationInformation::setV1, Op<CalibrationInformation, int32_t, double>>);   // prob_StartCalibrate
static_assert(is<&CalibrationInformation::setM1, Op<CalibrationInformation, int32_t>>); // prob_StartCalibrate
static_assert(is<&CalibrationInformation::setS1, Op<CalibrationInformation, double>>);  // prob_StartCalibrate
static_assert(
    is<&CalibrationInformation::setK1, Op<CalibrationInformation, int32_t, double>>); // prob_StartCalibrate
static_assert(is<&CalibrationInformation::readR3, Op<CalibrationInformation, int32_t*>>); // cnt_IdleAction
static_assert(is<&CalibrationInformation::readR2, Op<CalibrationInformation, double*>>);  // cnt_IdleAction

// CoUCC_cmd_blended_move
static_assert(is<&IUccCmdBlendedMove::execute, Op<IUccCmdBlendedMove, Link, double, double, double, double,
                                                  double, double, int32_t*>>); // mot_MoveXYZRel
static_assert(is<&IUccCmdBlendedMove::executeArray,
                 Op<IUccCmdBlendedMove, Link, double, double, double, const double*, const double*,
                    const double*, int32_t, int32_t*>>); // mot_MoveXYZAbs, mot_MoveXYZRel
static_assert(
    is<&IUccCmdBlendedMove::errorCode, Op<IUccCmdBlendedMove, int32_t*>>); // mot_MoveXYZAbs, mot_MoveXYZRel

// CoUCC_cmd_circular_move: angle, speed, centre X Y Z, axis i j k
static_assert(is<&IUccCmdCircularMove::execute,
                 Op<IUccCmdCircularMove, Link, double, double, double, double, double, double, double, double,
                    int32_t*>>);                                                       // Mot_MoveArcAbs
static_assert(is<&IUccCmdCircularMove::errorCode, Op<IUccCmdCircularMove, int32_t*>>); // Mot_MoveArcAbs

// The servo, tolerance and datum commands
static_assert(is<&IUccCmdDisengageServoMotors::execute,
                 Op<IUccCmdDisengageServoMotors, Link, int32_t*>>); // cnt_DeInitHardware
static_assert(is<&IUccCmdDisengageServoMotors::errorCode,
                 Op<IUccCmdDisengageServoMotors, int32_t*>>); // cnt_DeInitHardware
static_assert(
    is<&IUccCmdEngageServoMotors::execute, Op<IUccCmdEngageServoMotors, Link, int32_t*>>); // mot_EnableAxis
static_assert(
    is<&IUccCmdEngageServoMotors::errorCode, Op<IUccCmdEngageServoMotors, int32_t*>>); // mot_EnableAxis
static_assert(is<&IUccCmdAbort::execute, Op<IUccCmdAbort, Link, int32_t*>>);           // mot_StopAxis
static_assert(is<&IUccCmdAbort::errorCode, Op<IUccCmdAbort, int32_t*>>);               // mot_StopAxis
static_assert(is<&IUccCmdSetPartDatum::execute,
                 Op<IUccCmdSetPartDatum, Link, uint8_t, double, int32_t*>>);           // cnt_SetCounterVal
static_assert(is<&IUccCmdSetPartDatum::errorCode, Op<IUccCmdSetPartDatum, int32_t*>>); // cnt_SetCounterVal
static_assert(is<&IUccCmdEnterPositionalTolerance::execute,
                 Op<IUccCmdEnterPositionalTolerance, Link, double, int32_t*>>); // mot_SetMotionMode
static_assert(is<&IUccCmdEnterPositionalTolerance::errorCode,
                 Op<IUccCmdEnterPositionalTolerance, int32_t*>>); // mot_SetMotionMode
static_assert(is<&IUccCmdEnterBackoffParameters::execute,
                 Op<IUccCmdEnterBackoffParameters, Link, double, double, int32_t*>>); // mot_CNCProbewith:
                                                                                      // speed, distance
static_assert(is<&IUccCmdEnterBackoffParameters::errorCode,
                 Op<IUccCmdEnterBackoffParameters, int32_t*>>); // mot_CNCProbewith

// Joystick and MCU mode
static_assert(is<&IUccCmdMcuSetMode::execute,
                 Op<IUccCmdMcuSetMode, Link, uint8_t, int32_t, int32_t*>>);        // mot_SetJoystickMode
static_assert(is<&IUccCmdMcuSetMode::errorCode, Op<IUccCmdMcuSetMode, int32_t*>>); // mot_SetJoystickMode
static_assert(is<&IUccCmdJoystickEnable::execute,
                 Op<IUccCmdJoystickEnable, Link, uint8_t, int32_t*>>); // mot_SetJoystickMode
static_assert(
    is<&IUccCmdJoystickEnable::errorCode, Op<IUccCmdJoystickEnable, int32_t*>>); // mot_SetJoystickMode
static_assert(is<&IUccCmdMcuReadStatus::execute,
                 Op<IUccCmdMcuReadStatus, Link, int32_t*>>); // mot_SetJoystickMode, live window refresh
static_assert(is<&IUccCmdMcuReadStatus::mcuMode,
                 Op<IUccCmdMcuReadStatus, int32_t*>>); // mot_SetJoystickMode, live window refresh
static_assert(is<&IUccCmdMcuReadStatus::mcuType,
                 Op<IUccCmdMcuReadStatus, int32_t*>>); // mot_SetJoystickMode, live window refresh
static_assert(is<&IUccCmdJoystickReadEnableState::execute,
                 Op<IUccCmdJoystickReadEnableState, Link, int32_t*>>); // live window refresh
static_assert(is<&IUccCmdJoystickReadEnableState::enableState,
                 Op<IUccCmdJoystickReadEnableState, uint8_t*>>); // live window refresh

// CoUCC_cmd_read_system_status: twelve bytes, then thirty-two reals
using SystemStatus = IUccCmdReadSystemStatus;
using ReadByte = Op<SystemStatus, uint8_t*>;
using ReadReal = Op<SystemStatus, double*>;
static_assert(is<&SystemStatus::execute, Op<SystemStatus, Link, int32_t*>>); // cnt_Setup, status page
static_assert(is<&SystemStatus::errorCode, Op<SystemStatus, int32_t*>>);     // cnt_Setup
static_assert(is<&SystemStatus::readSystemUnits, ReadByte>);                 // cnt_Setup
static_assert(is<&SystemStatus::readMachineType, ReadByte>);                 // cnt_Setup
static_assert(is<&SystemStatus::readProbeType, ReadByte>);                   // cnt_Setup
static_assert(is<&SystemStatus::readProbeHeadType, ReadByte>);               // cnt_Setup
static_assert(is<&SystemStatus::readAutoChanger, ReadByte>);                 // cnt_Setup
static_assert(is<&SystemStatus::readJoystickType, ReadByte>);                // cnt_Setup
static_assert(is<&SystemStatus::readPencilMode, ReadByte>);                  // cnt_Setup
static_assert(is<&SystemStatus::readDatumStatus, ReadByte>);                 // cnt_Setup
static_assert(is<&SystemStatus::readErrorCorrections, ReadByte>);            // cnt_Setup
static_assert(is<&SystemStatus::readProbeLimitOverride, ReadByte>);          // cnt_Setup
static_assert(is<&SystemStatus::readProbeCalibStatus, ReadByte>);            // cnt_Setup
static_assert(is<&SystemStatus::readDataFiltering, ReadByte>);               // cnt_Setup
static_assert(is<&SystemStatus::readXySquareness, ReadReal>);                // cnt_Setup
static_assert(is<&SystemStatus::readYzSquareness, ReadReal>);                // cnt_Setup
static_assert(is<&SystemStatus::readZxSquareness, ReadReal>);                // cnt_Setup
static_assert(is<&SystemStatus::readOrthoVectorX0, ReadReal>);               // cnt_Setup
static_assert(is<&SystemStatus::readOrthoVectorX1, ReadReal>);               // cnt_Setup
static_assert(is<&SystemStatus::readOrthoVectorX2, ReadReal>);               // cnt_Setup
static_assert(is<&SystemStatus::readOrthoVectorY0, ReadReal>);               // cnt_Setup
static_assert(is<&SystemStatus::readOrthoVectorY1, ReadReal>);               // cnt_Setup
static_assert(is<&SystemStatus::readOrthoVectorY2, ReadReal>);               // cnt_Setup
static_assert(is<&SystemStatus::readOrthoVectorZ0, ReadReal>);               // cnt_Setup
static_assert(is<&SystemStatus::readOrthoVectorZ1, ReadReal>);               // cnt_Setup
static_assert(is<&SystemStatus::readOrthoVectorZ2, ReadReal>);               // cnt_Setup
static_assert(is<&SystemStatus::readXFilterConstant1, ReadReal>);            // cnt_Setup
static_assert(is<&SystemStatus::readXFilterConstant2, ReadReal>);            // cnt_Setup
static_assert(is<&SystemStatus::readXFilterConstant3, ReadReal>);            // cnt_Setup
static_assert(is<&SystemStatus::readXFilterConstant4, ReadReal>);            // cnt_Setup
static_assert(is<&SystemStatus::readYFilterConstant1, ReadReal>);            // cnt_Setup
static_assert(is<&SystemStatus::readYFilterConstant2, ReadReal>);            // cnt_Setup
static_assert(is<&SystemStatus::readYFilterConstant3, ReadReal>);            // cnt_Setup
static_assert(is<&SystemStatus::readYFilterConstant4, ReadReal>);            // cnt_Setup
static_assert(is<&SystemStatus::readZFilterConstant1, ReadReal>);            // cnt_Setup
static_assert(is<&SystemStatus::readZFilterConstant2, ReadReal>);            // cnt_Setup
static_assert(is<&SystemStatus::readZFilterConstant3, ReadReal>);            // cnt_Setup
static_assert(is<&SystemStatus::readZFilterConstant4, ReadReal>);            // cnt_Setup
static_assert(is<&SystemStatus::readProbeFilterConstant1, ReadReal>);        // cnt_Setup
static_assert(is<&SystemStatus::readProbeFilterConstant2, ReadReal>);        // cnt_Setup
static_assert(is<&SystemStatus::readProbeFilterConstant3, ReadReal>);        // cnt_Setup
static_assert(is<&SystemStatus::readProbeFilterConstant4, ReadReal>);        // cnt_Setup
static_assert(is<&SystemStatus::readXProportionalGain, ReadReal>);           // cnt_Setup
static_assert(is<&SystemStatus::readYProportionalGain, ReadReal>);           // cnt_Setup
static_assert(is<&SystemStatus::readZProportionalGain, ReadReal>);           // cnt_Setup
static_assert(is<&SystemStatus::readProbeProportionalGain, ReadReal>);       // cnt_Setup

// The check itself must be able to fail: a byte argument is not an int, a 16-bit out value not a 32-bit one.
static_assert(!is<&IUccCmdJoystickEnable::execute, Op<IUccCmdJoystickEnable, Link, int32_t, int32_t*>>);
static_assert(!is<&IUccLink::SearchAndSetAddress, Op<IUccLink, int32_t*>>);

} // namespace
