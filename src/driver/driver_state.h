#pragma once
// The driver-wide variables shared by the exported functions. One instance per loaded driver, owned by
// the export layer; everything else receives it explicitly.

#include "config/settings_records.h"
#include "controller/com_ptr.h"
#include "controller/server_interfaces.h"
#include "driver/operator_texts.h"
#include "motion/blend_sequence.h"
#include "platform/platform.h"
#include "status/system_status_record.h"
#include "ui/live_status_view.h"

#include <array>
#include <cstdint>
#include <string>

namespace zmk {

// Values of controllerState.
enum ControllerStateCode : std::uint8_t {
    csCommand = 0,
    asMoving = 1,
    csDatumSearch = 2,
    asReady = 4,
    csError = 5,
    csOff = 6,
};

// Window messages posted to the host.
inline constexpr std::uint32_t wmPointReady = 2028;
inline constexpr std::uint32_t wmDatumFound = 2052;
inline constexpr std::uint32_t wmStatusChanged = 2061;
inline constexpr std::uint32_t wmHeadError = 2064;
inline constexpr std::uint32_t wmMcuEvent = 2274;

struct LanguageSettings {
    std::int32_t country = 0;
    std::wstring degreeSymbol;
    std::string helpFileName;
};

inline constexpr std::size_t PointBufferSize = 60;
using PointRecord = std::array<std::int32_t, 6>;
using Counts = std::array<std::int32_t, 3>;

// Scanning-probe calibration result record as the host receives it (56 bytes).
struct CalibrationResults {
    std::int32_t state = 0;
    std::int32_t padding1 = 0;
    std::array<double, 3> axisResults{};
    double r1 = 0.0;
    double r2 = 0.0;
    std::int32_t r3 = 0;
    std::int32_t padding2 = 0;
};
static_assert(sizeof(CalibrationResults) == 56);

struct ExportInfo;

struct DriverState {
    bool driverInitialised = false;
    bool uccInstalled = false;
    std::uint8_t controllerState = csOff;
    bool joystickMode = true;
    bool datumSearchRequired = false;
    WindowHandle msgReceiverWindow = 0;
    WindowHandle datumWindow = 0;
    bool probeEnabled = false;
    bool datumSearchActive = false;
    std::uint32_t statusFlags = 0;
    std::uint32_t previousStatusFlags = 0;
    bool configureForMetrology = false;
    bool headInitialised = false;
    bool headMoving = false;
    bool moveEndHeld = false;
    WindowHandle headMsgWindow = 0;
    // An idle poll is in progress (a box it shows may let the host re-enter).
    bool pollRunning = false;
    // The exported function the host is in (null outside every export), kept by the export frame: a
    // host call arriving while it runs (from the message loop of a box) is a re-entry.
    const ExportInfo* runningExport = nullptr;
    // A re-entered export that only answers is running inside runningExport.
    bool exportReentered = false;
    // The export refused last while runningExport runs, so that a host timer's repeats log once.
    const ExportInfo* lastRefusedExport = nullptr;

    std::string driverBaseDir;
    // Path the log is bound to; empty until the first start-up or data-transfer start.
    std::string driverLog;

    DriverSettings driverSettings;
    std::string machineSetupFileName;
    OperatorTextReplacements operatorTextReplacements;
    MachineDescription machineDescription;
    MoveLimits moveLimits;
    ServoConfiguration servoConfiguration;

    LanguageSettings language;

    // Controller status records, refreshed by every status read.
    Triple positionMm{};
    std::array<std::uint8_t, 8> extendedStatus{};
    std::uint8_t systemMode = 0;
    std::uint8_t lastTrigger = 0;
    std::uint8_t probeEvent = 0;
    std::uint8_t mcuEvent = 0;
    std::uint32_t lastReportedAxisStatus = 0;
    std::uint32_t lastReportedErrorStatus = 0;
    // The long system status record of the last successful read (all zero before it); kept across
    // setup dialogs and shut-downs.
    SystemStatusRecord systemStatus;

    // Point buffer: the entries after pointReadIndex up to pointWriteIndex wait to be announced.
    std::array<PointRecord, PointBufferSize> pointBuffer{};
    std::int32_t pointWriteIndex = 0;
    std::int32_t pointReadIndex = 0;

    // Count history and direction tracking of the idle poll.
    Counts countsTwoBack{};
    Counts countsPrevious{};
    Counts currentCounts{};
    Counts trackCounts{};
    Counts trackRefCounts{};
    Triple travelDirection{};
    double travelDistance = 0.0;
    std::uint32_t lastDirectionTick = 0;

    // Points collected for a blended path.
    BlendSequence blendSequence;

    // Probe head.
    bool headAutoMode = true;
    std::int32_t headLastError = 0;
    double headLastA = 0.0;
    double headLastB = 0.0;

    // Long-lived controller-server objects, created by the step that first needs them.
    ComPtr<IUccLink> linkObject;
    ComPtr<IUccAxisPositionAndStatus> positionStatusObject;
    ComPtr<IUccMcuAssessor> mcuAssessorObject;
    ComPtr<IUccConfiguration> configurationObject;
    ComPtr<IUccHome> homeObject;
    ComPtr<IHoming> homingObject;
    ComPtr<IUccPh10Commands> headObject;
    ComPtr<IUccScanningProbeCalibration> calibrationObject;
    ComPtr<IUccScanningProbeCalibrationInformation> calibrationInformationObject;

    // The live status window while it exists (owned by the window code).
    LiveStatusView* liveWindow = nullptr;
    std::array<std::int32_t, 2> liveWindowPosition{}; // left and top of the live window when last closed

    // Last values of the seven watched MCU state values, in watch order.
    std::array<std::int32_t, 7> mcuWatchedValues{};

    // Scanning-probe calibration.
    std::array<double, 17> calibrationParameters{};
    CalibrationResults calibrationResults;
    bool calibrationRunning = false;
};

} // namespace zmk
