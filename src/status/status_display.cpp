/*
 * Turns the driver state into texts for a status display. Each code maps to a fixed text, and a
 * value outside the known range becomes "-" or "not recognised". describeStatus reads its probe,
 * data, fault and servo texts from bits of extendedStatus[0], and the rest from the driver's own
 * fields.
 */
#include "status/status_display.h"

#include "driver/log.h"
#include "support/machine_modes.h"

namespace zmk {

std::string controllerStateText(std::uint8_t state) {
    switch (state) {
    case csCommand:
        return "Command";
    case asMoving:
        return "Moving";
    case csDatumSearch:
        return "Datum Search";
    case asReady:
        return "Ready";
    case csError:
        return "Error";
    case csOff:
        return "Off";
    default:
        return "not recognised";
    }
}

std::string mcuTypeText(std::int32_t type) {
    // Type 2 gives "MCU 2:", while 4 or -1 gives "-".
    static const char* const texts[] = {"NoMCU:", "MCU 1:", "MCU 2:", "rsrvd:"};
    return type >= 0 && type <= 3 ? texts[type] : "-";
}

std::string mcuModeText(std::int32_t mode) {
    static const char* const texts[] = {"STARTUP", "AUTO",         "JOYSTICK", "HEAD",
                                        "MOUSE",   "ROTARY TABLE", "USER",     "MENU"};
    return mode >= 0 && mode <= 7 ? texts[mode] : "-";
}

std::string joystickEnableText(std::int32_t state) {
    if (state == 0)
        return "OFF";
    if (state == 1)
        return "ON";
    return "-";
}

StatusDisplay describeStatus(const DriverState& st) {
    const auto& ext = st.extendedStatus;
    StatusDisplay d;
    d.system = std::string(machineModeName(st.systemMode));
    // A set 0x40 bit means the probe is not deflected. A set 0x80 bit is the same bit the idle
    // poll takes as a touch trigger.
    d.probe = (ext[0] & 0x40u) != 0 ? "not Deflected" : "Deflected";
    d.data = (ext[0] & 0x80u) != 0 ? "probed point" : "current CMM";
    // The low four bits are fatal faults, each listed in bit order: 0x05 lists the emergency stop
    // and the low air pressure.
    const unsigned faults = ext[0] & 0x0Fu;
    if (faults != 0) {
        d.faults = "Fatal error";
        static const char* const rows[] = {"Emergency Stop active", "Crash Switch active", "Air pressure low",
                                           "Scales Error"};
        for (unsigned bit = 0; bit < 4; ++bit)
            if ((faults & (1u << bit)) != 0)
                d.faultList.emplace_back(rows[bit]);
    } else {
        d.faults = "no Fatal";
        static const char* const triggers[] = {nullptr, "Last Trigger was:  Touch Point",
                                               "Last Trigger was:  Datum Point",
                                               "Last Trigger was:  Learn Point"};
        // The trigger row is shown only when no fault is set; the check skips the null entry for
        // 0.
        if (st.lastTrigger >= 1 && st.lastTrigger <= 3)
            d.faultList.emplace_back(triggers[st.lastTrigger]);
    }
    // A set 0x10 bit means the servo motors are disengaged.
    d.servo = (ext[0] & 0x10u) != 0 ? "Disengaged" : "Engaged";
    d.axisStatus = hexText(st.statusFlags);
    d.state = controllerStateText(st.controllerState);
    d.probing = st.probeEnabled ? "ON" : "OFF";
    d.operation = st.joystickMode ? "Joystick" : "CNC operation";
    return d;
}

} // namespace zmk
