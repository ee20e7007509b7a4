/*
 * Holds the single table of UCC server classes and answers lookups by class identifier or by name
 * with a linear scan, plus the text form of an identifier.
 */
#include "controller/server_classes.h"

#include <cstdio>

namespace zmk {
namespace {

// Each row copies its two identifiers by value from the header constants; its name must match the
// interface's ServerClassOf name for the two routes to agree.
constexpr ServerClass classTable[] = {
    {"CoUCC_error", clsidUccError, iidUccError},
    {"CoUCC_link", clsidUccLink, iidUccLink},
    {"CoUCC_MCUAssessor", clsidUccMcuAssessor, iidUccMcuAssessor},
    {"CoUCC_configuration", clsidUccConfiguration, iidUccConfiguration},
    {"CoError_corrections", clsidErrorCorrections, iidErrorCorrections},
    {"CoHoming", clsidHoming, iidHoming},
    {"CoUCC_axis_position_and_status", clsidUccAxisPositionAndStatus, iidUccAxisPositionAndStatus},
    {"CoUCC_Home", clsidUccHome, iidUccHome},
    {"CoUCC_PH10Commands", clsidUccPh10Commands, iidUccPh10Commands},
    {"CoUCC_scanning_probe_calibration", clsidUccScanningProbeCalibration, iidUccScanningProbeCalibration},
    {"CoUCC_scanning_probe_calibration_information", clsidUccScanningProbeCalibrationInformation,
     iidUccScanningProbeCalibrationInformation},
    {"CoUCC_cmd_blended_move", clsidUccCmdBlendedMove, iidUccCmdBlendedMove},
    {"CoUCC_cmd_disengage_servo_motors", clsidUccCmdDisengageServoMotors, iidUccCmdDisengageServoMotors},
    {"CoUCC_cmd_engage_servo_motors", clsidUccCmdEngageServoMotors, iidUccCmdEngageServoMotors},
    {"CoUCC_cmd_abort", clsidUccCmdAbort, iidUccCmdAbort},
    {"CoUCC_cmd_set_part_datum", clsidUccCmdSetPartDatum, iidUccCmdSetPartDatum},
    {"CoUCC_cmd_enter_positional_tolerance", clsidUccCmdEnterPositionalTolerance,
     iidUccCmdEnterPositionalTolerance},
    {"CoUCC_cmd_joystick_enable", clsidUccCmdJoystickEnable, iidUccCmdJoystickEnable},
    {"CoUCC_cmd_read_system_status", clsidUccCmdReadSystemStatus, iidUccCmdReadSystemStatus},
    {"CoUCC_cmd_circular_move", clsidUccCmdCircularMove, iidUccCmdCircularMove},
    {"CoUCC_cmd_enter_backoff_parameters", clsidUccCmdEnterBackoffParameters,
     iidUccCmdEnterBackoffParameters},
    {"CoUCC_cmd_mcu_read_status", clsidUccCmdMcuReadStatus, iidUccCmdMcuReadStatus},
    {"CoUCC_cmd_mcu_set_mode", clsidUccCmdMcuSetMode, iidUccCmdMcuSetMode},
    {"CoUCC_cmd_joystick_read_enable_state", clsidUccCmdJoystickReadEnableState,
     iidUccCmdJoystickReadEnableState},
};

} // namespace

std::span<const ServerClass> serverClasses() {
    // The span views the static array, so it stays valid for the whole program.
    return classTable;
}

const ServerClass* findServerClass(const Guid& clsid) {
    // The first row whose class identifier compares equal is returned, so of two rows with the
    // same identifier only the earlier is ever found.
    for (const ServerClass& entry : classTable)
        if (entry.clsid == clsid)
            return &entry;
    return nullptr;
}

const ServerClass* findServerClass(std::string_view name) {
    for (const ServerClass& entry : classTable)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

std::string guidText(const Guid& guid) {
    // The result is 38 characters (32 hexadecimal digits, four hyphens and two braces), so 40
    // leaves room for the terminator.
    char text[40];
    // The eight data4 bytes split two then six, so clsidUccLink prints as
    // {4C5CE8B1-E05C-11D2-998F-B11D00E72B08}.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.data1), static_cast<unsigned>(guid.data2),
                  static_cast<unsigned>(guid.data3), guid.data4[0], guid.data4[1], guid.data4[2],
                  guid.data4[3], guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
    return text;
}

} // namespace zmk
