/*
 * Loads the machine configuration in two steps: the driver settings file first, which names the
 * machine setup file, then that file through one IniReader. Three readers each fill one part of
 * DriverState: the description, the move limits and the servo keys. All of them run after
 * loadDriverSettings, because it sets machineSetupFileName and the positional tolerances that
 * readServoConfiguration leaves in place. Short-move speed and acceleration that are still 0 then
 * take the touch limits just read.
 */
#include "config/machine_setup.h"

#include "config/ini_values.h"

namespace zmk {
namespace {

void readMachineDescription(const IniReader& ini, MachineDescription& m) {
    m.description = ini.text("MachineDescription", "Description", "Machine");
    constexpr std::string_view sec = "MachineConfiguration";
    m.measuringUnits = ini.byte(sec, "MeasuringUnits", 0);
    // Read as text so only the first character matters: "3 axis" gives 3, while an empty value or
    // one starting with a letter gives 2.
    m.machineType = machineTypeFromText(ini.text(sec, "MachineType", "2"));
    m.probeType = ini.byte(sec, "ProbeType", 1);
    m.joystickType = ini.byte(sec, "JoystickType", 1);
    m.probeHeadType = ini.byte(sec, "ProbeHeadType", 0);
    m.autochanger = ini.boolean(sec, "Autochanger", true);
    m.axisResolution[0] = ini.real(sec, "XScaleIncrement", 0.001);
    m.axisResolution[1] = ini.real(sec, "YScaleIncrement", 0.001);
    m.axisResolution[2] = ini.real(sec, "ZScaleIncrement", 0.001);
    m.travel[0] = ini.real(sec, "XTravel", 110.0);
    m.travel[1] = ini.real(sec, "YTravel", 120.0);
    m.travel[2] = ini.real(sec, "ZTravel", 130.0);
    // Both probe values come from the "SP600" section, not from "MachineConfiguration".
    m.analogueProbeSensitivity = ini.real("SP600", "AnalogueProbeSensitivity", 5.0);
    m.probeTriggerLevel = ini.real("SP600", "ProbeTriggerLevel", 0.1);
}

void readMoveLimits(const IniReader& ini, MoveLimits& l) {
    constexpr std::string_view move = "MoveConfiguration";
    constexpr std::string_view touch = "TouchTrigger";
    constexpr std::string_view joystick = "JoystickConfiguration";
    l.overspeedFactor = ini.real(move, "OverspeedFactor", 1.2);
    l.maximumMoveSpeed = ini.real(move, "MaximumMoveSpeed", 50.0);
    l.maximumMoveAcceleration = ini.real(move, "MaximumMoveAcceleration", 50.0);
    l.maximumTouchSpeed = ini.real(move, "MaximumTouchSpeed", 10.0);
    l.maximumTouchAcceleration = ini.real(move, "MaximumTouchAcceleration", 10.0);
    // The touch back-off keys live in "TouchTrigger", while the marker and limit-switch back-off
    // keys stay in "MoveConfiguration".
    l.touchBackOffSpeed = ini.real(touch, "TouchBackOffSpeed", 10.0);
    l.touchBackOffDistance = ini.real(touch, "TouchBackOffDistance", 1.5);
    l.markerHitBackOffSpeed = ini.real(move, "MarkerHitBackOffSpeed", 5.0);
    l.markerHitBackOffDistance = ini.real(move, "MarkerHitBackOffDistance", 2.0);
    l.limitSwitchBackOffSpeed = ini.real(move, "LimitSwitchBackOffSpeed", 10.0);
    l.limitSwitchBackOffDistance = ini.real(move, "LimitSwitchBackOffDistance", 2.0);
    l.joystickMaxFastSpeed = ini.real(joystick, "JoystickMaxFastSpeed", 10.0);
    l.joystickMaxFastAcceleration = ini.real(joystick, "JoystickMaxFastAcceleration", 2.0);
    l.joystickMaxTouchSpeed = ini.real(joystick, "JoystickMaxTouchSpeed", 10.0);
    l.joystickMaxTouchAcceleration = ini.real(joystick, "JoystickMaxTouchAcceleration", 2.0);
}

// The servo keys; the positional tolerances come from the driver settings file and are left alone.
void readServoConfiguration(const IniReader& ini, char separator, ServoConfiguration& c) {
    constexpr std::string_view sec = "ServoConfiguration";
    constexpr std::string_view probe = "Probe";
    constexpr std::string_view joystick = "JoystickConfiguration";
    c.proportionalGain[0] = ini.real(sec, "XAxisProportionalGain", 1.0);
    c.proportionalGain[1] = ini.real(sec, "YAxisProportionalGain", 1.0);
    c.proportionalGain[2] = ini.real(sec, "ZAxisProportionalGain", 1.0);
    // The Z axis's second constant follows the pattern of all the others: "ZFilterConstant2".
    static constexpr const char* filterKeys[3][4] = {
        {"XFilterConstant1", "XFilterConstant2", "XFilterConstant3", "XFilterConstant4"},
        {"YFilterConstant1", "YFilterConstant2", "YFilterConstant3", "YFilterConstant4"},
        {"ZFilterConstant1", "ZFilterConstant2", "ZFilterConstant3", "ZFilterConstant4"},
    };
    // Twelve separate keys fill filterConstants one row per axis ([0] X, [1] Y, [2] Z), each
    // defaulting to 0 when missing or malformed.
    for (std::size_t axis = 0; axis < 3; ++axis)
        for (std::size_t i = 0; i < 4; ++i)
            c.filterConstants[axis][i] = ini.real(sec, filterKeys[axis][i], 0.0);
    c.probeProportionalGain = ini.real(probe, "Proportional Gain", 1.0);
    // The default "0,0,0,0" gives four zeros. A written list of only three values such as "1,2,3"
    // also gives four zeros, while "1,2,3,4,5" keeps 1 to 4.
    c.probeFilterConstants =
        filterConstantsFromList(ini.text(probe, "Filter Constants", "0,0,0,0"), separator);
    c.accelerationFeedbackGain[0] = ini.real(sec, "kaX", 0.0);
    c.accelerationFeedbackGain[1] = ini.real(sec, "kaY", 0.0);
    c.accelerationFeedbackGain[2] = ini.real(sec, "kaZ", 0.0);
    c.dynamicFeedbackGain[0] = ini.real(sec, "kdiX", 0.0);
    c.dynamicFeedbackGain[1] = ini.real(sec, "kdiY", 0.0);
    c.dynamicFeedbackGain[2] = ini.real(sec, "kdiZ", 0.0);
    c.integrationFunctionEnabled = ini.boolean(sec, "EnableIntegrationFunction", false);
    c.standardBeepTime = ini.real(joystick, "StandardBeepTime", 0.2);
    c.nullWaitTime = ini.real(joystick, "NullWaitTime", 0.05);
    // Byte keys keep only the low 8 bits, so 257 is held as 1.
    c.deflectionScaleFactor = ini.byte(joystick, "DeflectionScaleFactor", 1);
    c.remeasureMode = ini.byte(joystick, "RemeasureMode", 0);
}

} // namespace

void loadMachineSetup(DriverContext& ctx) {
    loadDriverSettings(ctx);
    DriverState& st = ctx.state;
    // The path is used as written; the INI services resolve a bare name against the Windows directory.
    const IniReader ini(ctx.platform, st.machineSetupFileName);
    readMachineDescription(ini, st.machineDescription);
    readMoveLimits(ini, st.moveLimits);
    readServoConfiguration(ini, ctx.platform.decimalSeparator(), st.servoConfiguration);

    DriverSettings& s = st.driverSettings;
    // Only exactly 0.0 is replaced, so a missing ShortMoveSpeed takes MaximumTouchSpeed (10 by
    // default), while a negative value is kept as read.
    if (s.shortMoveSpeed == 0.0)
        s.shortMoveSpeed = st.moveLimits.maximumTouchSpeed;
    if (s.shortMoveAccel == 0.0)
        s.shortMoveAccel = st.moveLimits.maximumTouchAcceleration;
}

} // namespace zmk
