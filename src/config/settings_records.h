/*
 * Plain aggregates with no behaviour: every number defaults to zero and every flag to false, so a
 * field that is never set reads as zero. Three-element arrays are indexed X, Y, Z as 0, 1, 2, and
 * the servo filter table is a fixed three-by-four grid.
 */
#pragma once
// The records filled from the driver settings file and the machine setup file.

#include <array>
#include <cstdint>
#include <string>

namespace zmk {

// Settings from "INI\vav1_drv.ini" together with the current motion parameters.
struct DriverSettings {
    double currentSpeed = 0.0;
    double currentAccel = 0.0;
    double touchSpeed = 0.0;
    double backOffSpeed = 0.0;
    double backOffDistance = 0.0;
    double touchOverrun = 0.0;
    double touchUnderrun = 0.0;
    std::int32_t motionMode = 0;
    double minimumUnderrun = 0.0;
    double minimumSplitDistance = 0.0;
    double shortMoveLength = 0.0;
    double shortMoveSpeed = 0.0;
    double shortMoveAccel = 0.0;
    bool noDPError = false;
    // These four switches are 32-bit integers, not bool, so they can hold any 32-bit value rather
    // than only true or false.
    std::int32_t phc1050ProbeTriggerEnabled = 0;
    std::int32_t phc1050DampingEnabled = 0;
    std::int32_t phc1050Initialize = 0;
    std::int32_t phc1050CheckStatus = 0;
    bool use397JoystickCmd = false;
    std::int32_t joystickCmdDelay = 0;
    bool useArcMove = false;
    // Direction tracking of the idle poll.
    std::int32_t dirTrackingMs = 0;
    double dirTrackingDn = 0.0;
};

using Triple = std::array<double, 3>;

struct MachineDescription {
    std::string description;
    // The units and the four type fields are one-byte codes, so each holds 0 to 255.
    std::uint8_t measuringUnits = 0;
    std::uint8_t machineType = 0;
    std::uint8_t probeType = 0;
    std::uint8_t joystickType = 0;
    std::uint8_t probeHeadType = 0;
    bool autochanger = false;
    Triple axisResolution{}; // mm per scale count, X Y Z
    Triple travel{};
    double analogueProbeSensitivity = 0.0;
    double probeTriggerLevel = 0.0;
};

struct MoveLimits {
    double overspeedFactor = 0.0;
    double maximumMoveSpeed = 0.0;
    double maximumMoveAcceleration = 0.0;
    double maximumTouchSpeed = 0.0;
    double maximumTouchAcceleration = 0.0;
    double touchBackOffSpeed = 0.0;
    double touchBackOffDistance = 0.0;
    double markerHitBackOffSpeed = 0.0;
    double markerHitBackOffDistance = 0.0;
    double limitSwitchBackOffSpeed = 0.0;
    double limitSwitchBackOffDistance = 0.0;
    double joystickMaxFastSpeed = 0.0;
    double joystickMaxFastAcceleration = 0.0;
    double joystickMaxTouchSpeed = 0.0;
    double joystickMaxTouchAcceleration = 0.0;
};

struct ServoConfiguration {
    Triple proportionalGain{};                              // X Y Z
    // The row index is the axis, 0 for X to 2 for Z; column 0 holds constant 1, so constant 4 of Z
    // is filterConstants[2][3].
    std::array<std::array<double, 4>, 3> filterConstants{}; // [axis][constant 1..4]
    double probeProportionalGain = 0.0;
    // A single row of four for the probe, laid out like one row of filterConstants.
    std::array<double, 4> probeFilterConstants{};
    Triple accelerationFeedbackGain{}; // kaX kaY kaZ
    Triple dynamicFeedbackGain{};      // kdiX kdiY kdiZ
    bool integrationFunctionEnabled = false;
    double accuratePositionalTolerance = 0.0;
    double approximatePositionalTolerance = 0.0;
    double standardBeepTime = 0.0;
    double nullWaitTime = 0.0;
    // One-byte fields like the machine codes above, so each holds 0 to 255.
    std::uint8_t deflectionScaleFactor = 0;
    std::uint8_t remeasureMode = 0;
};

} // namespace zmk
