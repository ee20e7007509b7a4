/*
 * Defines each identifier pair as a compile-time Guid constant and, per interface type, a
 * ServerClassOf specialisation binding the type to its class name and to references to those same
 * constants, so code templated on an interface reaches both identifiers without a lookup. The
 * source file's table copies the constants by value and is what serverClasses and both
 * findServerClass overloads search; the specialisations and the table rows appear in the same
 * order and must carry identical names. The last three constants are the system's fixed
 * identifiers and sit outside the table.
 */
#pragma once
// The class and interface identifiers of every UCC server class the driver creates, and a table of them.
// The class identifier is passed to the creation, the interface identifier to the interface query.

#include "controller/server_interfaces.h"
#include "platform/platform.h"

#include <span>
#include <string>

namespace zmk {

// CoUCC_error
inline constexpr Guid clsidUccError{
    0x1C1B6C1E, 0x4A31, 0x11D7, {0xB3, 0x97, 0x00, 0x50, 0x04, 0x55, 0x36, 0x6B}};
// Unrelated to its class identifier, so neither can be worked out from the other.
inline constexpr Guid iidUccError{
    0xBBECCBC1, 0x53CF, 0x4F8B, {0xBB, 0x8A, 0xE1, 0x90, 0x51, 0x52, 0xAB, 0x25}};
// CoUCC_link
inline constexpr Guid clsidUccLink{
    0x4C5CE8B1, 0xE05C, 0x11D2, {0x99, 0x8F, 0xB1, 0x1D, 0x00, 0xE7, 0x2B, 0x08}};
inline constexpr Guid iidUccLink{
    0xE00E50FB, 0x3D4A, 0x4490, {0x90, 0x4D, 0x8C, 0x36, 0x5E, 0xEF, 0x9C, 0xA7}};
// CoUCC_MCUAssessor
inline constexpr Guid clsidUccMcuAssessor{
    0xBCB9BCD4, 0x7167, 0x11D6, {0x94, 0x45, 0x00, 0x10, 0x5A, 0xA5, 0x65, 0x2E}};
// Equal to its class identifier except for the first field, which is one lower: 0xBCB9BCD3 against
// 0xBCB9BCD4.
inline constexpr Guid iidUccMcuAssessor{
    0xBCB9BCD3, 0x7167, 0x11D6, {0x94, 0x45, 0x00, 0x10, 0x5A, 0xA5, 0x65, 0x2E}};
// CoUCC_configuration
inline constexpr Guid clsidUccConfiguration{
    0x0447ACBD, 0x908F, 0x11D5, {0xB9, 0x86, 0x00, 0x01, 0x03, 0x13, 0x58, 0xA4}};
inline constexpr Guid iidUccConfiguration{
    0x0447ACBC, 0x908F, 0x11D5, {0xB9, 0x86, 0x00, 0x01, 0x03, 0x13, 0x58, 0xA4}};
// CoError_corrections
inline constexpr Guid clsidErrorCorrections{
    0xFE330E79, 0xBE1D, 0x11D5, {0xB9, 0xC2, 0x00, 0x01, 0x03, 0x13, 0x58, 0xA4}};
// Shares nothing with clsidErrorCorrections, like the error and link pairs.
inline constexpr Guid iidErrorCorrections{
    0x555C9B5B, 0xF2AD, 0x445F, {0x88, 0x8D, 0x97, 0x34, 0x37, 0x69, 0xB2, 0xFC}};
// CoHoming
inline constexpr Guid clsidHoming{
    0x99BBF334, 0xBEF4, 0x11D5, {0xB9, 0xC4, 0x00, 0x01, 0x03, 0x13, 0x58, 0xA4}};
// One below clsidHoming in the first field; the two differ nowhere else.
inline constexpr Guid iidHoming{0x99BBF333, 0xBEF4, 0x11D5, {0xB9, 0xC4, 0x00, 0x01, 0x03, 0x13, 0x58, 0xA4}};
// CoUCC_axis_position_and_status
inline constexpr Guid clsidUccAxisPositionAndStatus{
    0x9C8BD4E4, 0x2489, 0x11D6, {0x93, 0xE0, 0x00, 0x10, 0x5A, 0xA5, 0x65, 0x2E}};
inline constexpr Guid iidUccAxisPositionAndStatus{
    0xFFA6D677, 0xE768, 0x4238, {0x94, 0x38, 0x89, 0xA4, 0x76, 0x51, 0x42, 0x18}};
// CoUCC_Home
inline constexpr Guid clsidUccHome{
    0x127E5751, 0x04EC, 0x11D6, {0x93, 0xC3, 0x00, 0x10, 0x5A, 0xA5, 0x65, 0x2E}};
inline constexpr Guid iidUccHome{
    0x127E5750, 0x04EC, 0x11D6, {0x93, 0xC3, 0x00, 0x10, 0x5A, 0xA5, 0x65, 0x2E}};
// CoUCC_PH10Commands
inline constexpr Guid clsidUccPh10Commands{
    0x907678C5, 0x279A, 0x11D6, {0x93, 0xE6, 0x00, 0x10, 0x5A, 0xA5, 0x65, 0x2E}};
inline constexpr Guid iidUccPh10Commands{
    0x907678C4, 0x279A, 0x11D6, {0x93, 0xE6, 0x00, 0x10, 0x5A, 0xA5, 0x65, 0x2E}};
// CoUCC_scanning_probe_calibration
inline constexpr Guid clsidUccScanningProbeCalibration{
    0x7ADCF0ED, 0x8E74, 0x11D6, {0xB3, 0x22, 0x00, 0x50, 0x04, 0x55, 0x36, 0x6B}};
// Differs from its class identifier in both the first and second fields, though the last eight
// bytes match.
inline constexpr Guid iidUccScanningProbeCalibration{
    0x133DAB6C, 0x8E75, 0x11D6, {0xB3, 0x22, 0x00, 0x50, 0x04, 0x55, 0x36, 0x6B}};
// CoUCC_scanning_probe_calibration_information
inline constexpr Guid clsidUccScanningProbeCalibrationInformation{
    0xF7FD64DE, 0x8E58, 0x11D6, {0xB3, 0x22, 0x00, 0x50, 0x04, 0x55, 0x36, 0x6B}};
inline constexpr Guid iidUccScanningProbeCalibrationInformation{
    0x8BFF8157, 0x42F4, 0x42C7, {0xB7, 0x86, 0x2F, 0x1F, 0x2D, 0x31, 0x63, 0x61}};
// CoUCC_cmd_blended_move
inline constexpr Guid clsidUccCmdBlendedMove{
    0xDE4235F2, 0xF7BC, 0x11D2, {0x99, 0xD4, 0xE5, 0x54, 0x56, 0xEE, 0xAB, 0x08}};
inline constexpr Guid iidUccCmdBlendedMove{
    0xDE4235F1, 0xF7BC, 0x11D2, {0x99, 0xD4, 0xE5, 0x54, 0x56, 0xEE, 0xAB, 0x08}};
// CoUCC_cmd_disengage_servo_motors
inline constexpr Guid clsidUccCmdDisengageServoMotors{
    0xFC54E7C2, 0xF89E, 0x11D2, {0x99, 0xD6, 0x99, 0x24, 0x10, 0xEF, 0xC5, 0x08}};
inline constexpr Guid iidUccCmdDisengageServoMotors{
    0xFC54E7C1, 0xF89E, 0x11D2, {0x99, 0xD6, 0x99, 0x24, 0x10, 0xEF, 0xC5, 0x08}};
// CoUCC_cmd_engage_servo_motors
inline constexpr Guid clsidUccCmdEngageServoMotors{
    0xAAFCCE81, 0xF8A2, 0x11D2, {0x99, 0xD6, 0x99, 0x24, 0x10, 0xEF, 0xC5, 0x08}};
inline constexpr Guid iidUccCmdEngageServoMotors{
    0xAAFCCE80, 0xF8A2, 0x11D2, {0x99, 0xD6, 0x99, 0x24, 0x10, 0xEF, 0xC5, 0x08}};
// CoUCC_cmd_abort
inline constexpr Guid clsidUccCmdAbort{
    0xAAFCCE83, 0xF8A2, 0x11D2, {0x99, 0xD6, 0x99, 0x24, 0x10, 0xEF, 0xC5, 0x08}};
// Shares all but the first field with the engage_servo_motors identifiers, so only that field
// tells these four apart.
inline constexpr Guid iidUccCmdAbort{
    0xAAFCCE82, 0xF8A2, 0x11D2, {0x99, 0xD6, 0x99, 0x24, 0x10, 0xEF, 0xC5, 0x08}};
// CoUCC_cmd_set_part_datum
inline constexpr Guid clsidUccCmdSetPartDatum{
    0xF76788FE, 0x0F4B, 0x11D3, {0x99, 0xEE, 0xB3, 0xAC, 0xA7, 0xC4, 0xDD, 0x08}};
inline constexpr Guid iidUccCmdSetPartDatum{
    0xF76788FD, 0x0F4B, 0x11D3, {0x99, 0xEE, 0xB3, 0xAC, 0xA7, 0xC4, 0xDD, 0x08}};
// CoUCC_cmd_enter_positional_tolerance
inline constexpr Guid clsidUccCmdEnterPositionalTolerance{
    0x609D8632, 0x1272, 0x11D3, {0x99, 0xF2, 0xCC, 0x50, 0x83, 0x58, 0xC0, 0x08}};
inline constexpr Guid iidUccCmdEnterPositionalTolerance{
    0x609D8631, 0x1272, 0x11D3, {0x99, 0xF2, 0xCC, 0x50, 0x83, 0x58, 0xC0, 0x08}};
// CoUCC_cmd_joystick_enable
inline constexpr Guid clsidUccCmdJoystickEnable{
    0xB67473C2, 0x1737, 0x11D3, {0x99, 0xF6, 0xF3, 0x8B, 0xD1, 0xC3, 0xD4, 0x08}};
inline constexpr Guid iidUccCmdJoystickEnable{
    0xB67473C1, 0x1737, 0x11D3, {0x99, 0xF6, 0xF3, 0x8B, 0xD1, 0xC3, 0xD4, 0x08}};
// CoUCC_cmd_read_system_status
inline constexpr Guid clsidUccCmdReadSystemStatus{
    0x7ADAFF32, 0x17F2, 0x11D3, {0x99, 0xF9, 0xC4, 0x97, 0x30, 0x7F, 0xDA, 0x08}};
inline constexpr Guid iidUccCmdReadSystemStatus{
    0x7ADAFF31, 0x17F2, 0x11D3, {0x99, 0xF9, 0xC4, 0x97, 0x30, 0x7F, 0xDA, 0x08}};
// CoUCC_cmd_circular_move
inline constexpr Guid clsidUccCmdCircularMove{
    0xC3A3FDE5, 0x4D8E, 0x11D4, {0xA7, 0x8B, 0x00, 0x50, 0x04, 0x4E, 0x33, 0xA0}};
inline constexpr Guid iidUccCmdCircularMove{
    0xC3A3FDE4, 0x4D8E, 0x11D4, {0xA7, 0x8B, 0x00, 0x50, 0x04, 0x4E, 0x33, 0xA0}};
// CoUCC_cmd_enter_backoff_parameters
inline constexpr Guid clsidUccCmdEnterBackoffParameters{
    0xC12C9CD4, 0x1A10, 0x11D6, {0xA9, 0xB6, 0x00, 0x50, 0x04, 0x4E, 0x33, 0xA0}};
inline constexpr Guid iidUccCmdEnterBackoffParameters{
    0xC12C9CD3, 0x1A10, 0x11D6, {0xA9, 0xB6, 0x00, 0x50, 0x04, 0x4E, 0x33, 0xA0}};
// CoUCC_cmd_mcu_read_status
inline constexpr Guid clsidUccCmdMcuReadStatus{
    0xF7E87CF6, 0x2D0B, 0x11D6, {0x93, 0xED, 0x00, 0x10, 0x5A, 0xA5, 0x65, 0x2E}};
inline constexpr Guid iidUccCmdMcuReadStatus{
    0xF7E87CF5, 0x2D0B, 0x11D6, {0x93, 0xED, 0x00, 0x10, 0x5A, 0xA5, 0x65, 0x2E}};
// CoUCC_cmd_mcu_set_mode
inline constexpr Guid clsidUccCmdMcuSetMode{
    0x4817BB52, 0x3A49, 0x11D6, {0x93, 0xF9, 0x00, 0x10, 0x5A, 0xA5, 0x65, 0x2E}};
inline constexpr Guid iidUccCmdMcuSetMode{
    0x4817BB51, 0x3A49, 0x11D6, {0x93, 0xF9, 0x00, 0x10, 0x5A, 0xA5, 0x65, 0x2E}};
// CoUCC_cmd_joystick_read_enable_state
inline constexpr Guid clsidUccCmdJoystickReadEnableState{
    0x4D4445AA, 0x9632, 0x4BA8, {0xB7, 0x7D, 0x3B, 0x0E, 0x49, 0x3D, 0xAE, 0x25}};
// Unrelated to its class identifier, like the error and link pairs.
inline constexpr Guid iidUccCmdJoystickReadEnableState{
    0x4904249A, 0x7B5D, 0x4CD5, {0xA3, 0x38, 0xCA, 0xD0, 0xF4, 0x55, 0xBE, 0x6D}};

// The standard identifiers every object answers.
inline constexpr Guid iidIUnknown{
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// The system's IID_IDispatch value.
inline constexpr Guid iidIDispatch{
    0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// The system's IID_IClassFactory value.
inline constexpr Guid iidIClassFactory{
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// One row of the class table: the name and both identifiers, held by value.
struct ServerClass {
    // Points at a string literal with static lifetime; the row neither owns nor frees it.
    const char* name; // the server's class name, e.g. "CoUCC_link"
    // Compared by findServerClass(const Guid&); the interface identifier is never searched.
    Guid clsid;
    Guid iid;
};

// Every class, in a fixed order.
std::span<const ServerClass> serverClasses();
// The class with that class identifier, or null.
const ServerClass* findServerClass(const Guid& clsid);
// The class with that name, or null.
const ServerClass* findServerClass(std::string_view name);

// The registry form of an identifier: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
std::string guidText(const Guid& guid);

// The class of each interface, for the generic creation routine.
template <class I> struct ServerClassOf;
// Mirrors the first table row; all three members must agree with it, since lookups by name or
// identifier go through the table, not through this type.
template <> struct ServerClassOf<IUccError> {
    // Must equal the table's name string, which findServerClass(name) matches exactly.
    static constexpr const char* name = "CoUCC_error";
    // A reference to the namespace constant, usable in constant expressions because that constant
    // has static storage.
    static constexpr const Guid& clsid = clsidUccError;
    static constexpr const Guid& iid = iidUccError;
};
// Mirrors the second row; the name keeps the server's spelling, not the interface's.
template <> struct ServerClassOf<IUccLink> {
    static constexpr const char* name = "CoUCC_link";
    static constexpr const Guid& clsid = clsidUccLink;
    static constexpr const Guid& iid = iidUccLink;
};
// Third row; the name keeps the capitals of "MCUAssessor", which the case-sensitive name lookup
// requires.
template <> struct ServerClassOf<IUccMcuAssessor> {
    static constexpr const char* name = "CoUCC_MCUAssessor";
    static constexpr const Guid& clsid = clsidUccMcuAssessor;
    static constexpr const Guid& iid = iidUccMcuAssessor;
};
// Fourth row, the class of the configuration object the two configure steps share.
template <> struct ServerClassOf<IUccConfiguration> {
    static constexpr const char* name = "CoUCC_configuration";
    static constexpr const Guid& clsid = clsidUccConfiguration;
    static constexpr const Guid& iid = iidUccConfiguration;
};
// Fifth row; this name has no UCC part, so it is "CoError_corrections", not
// "CoUCC_error_corrections".
template <> struct ServerClassOf<IErrorCorrections> {
    static constexpr const char* name = "CoError_corrections";
    static constexpr const Guid& clsid = clsidErrorCorrections;
    static constexpr const Guid& iid = iidErrorCorrections;
};
// Sixth row; CoHoming is a separate class from CoUCC_Home below, with its own identifiers.
template <> struct ServerClassOf<IHoming> {
    static constexpr const char* name = "CoHoming";
    static constexpr const Guid& clsid = clsidHoming;
    static constexpr const Guid& iid = iidHoming;
};
// Seventh row; its interface identifier is unrelated to its class identifier.
template <> struct ServerClassOf<IUccAxisPositionAndStatus> {
    static constexpr const char* name = "CoUCC_axis_position_and_status";
    static constexpr const Guid& clsid = clsidUccAxisPositionAndStatus;
    static constexpr const Guid& iid = iidUccAxisPositionAndStatus;
};
// Eighth row; not to be confused with IHoming above, which maps to CoHoming.
template <> struct ServerClassOf<IUccHome> {
    static constexpr const char* name = "CoUCC_Home";
    static constexpr const Guid& clsid = clsidUccHome;
    static constexpr const Guid& iid = iidUccHome;
};
// Ninth row; "PH10" stays upper-case in the name.
template <> struct ServerClassOf<IUccPh10Commands> {
    static constexpr const char* name = "CoUCC_PH10Commands";
    static constexpr const Guid& clsid = clsidUccPh10Commands;
    static constexpr const Guid& iid = iidUccPh10Commands;
};
// Tenth row; the calibration class, distinct from the information class that follows.
template <> struct ServerClassOf<IUccScanningProbeCalibration> {
    static constexpr const char* name = "CoUCC_scanning_probe_calibration";
    static constexpr const Guid& clsid = clsidUccScanningProbeCalibration;
    static constexpr const Guid& iid = iidUccScanningProbeCalibration;
};
// Eleventh row; its name begins with the whole of the previous class's name, so only the
// full-length exact match keeps the two apart.
template <> struct ServerClassOf<IUccScanningProbeCalibrationInformation> {
    static constexpr const char* name = "CoUCC_scanning_probe_calibration_information";
    static constexpr const Guid& clsid = clsidUccScanningProbeCalibrationInformation;
    static constexpr const Guid& iid = iidUccScanningProbeCalibrationInformation;
};
// Twelfth row, the first of the thirteen command classes whose names start "CoUCC_cmd_".
template <> struct ServerClassOf<IUccCmdBlendedMove> {
    static constexpr const char* name = "CoUCC_cmd_blended_move";
    static constexpr const Guid& clsid = clsidUccCmdBlendedMove;
    static constexpr const Guid& iid = iidUccCmdBlendedMove;
};
// Row thirteen; disengage and engage below are separate classes with separate identifiers.
template <> struct ServerClassOf<IUccCmdDisengageServoMotors> {
    static constexpr const char* name = "CoUCC_cmd_disengage_servo_motors";
    static constexpr const Guid& clsid = clsidUccCmdDisengageServoMotors;
    static constexpr const Guid& iid = iidUccCmdDisengageServoMotors;
};
// Row fourteen; its identifiers differ from the abort pair's only in the first field.
template <> struct ServerClassOf<IUccCmdEngageServoMotors> {
    static constexpr const char* name = "CoUCC_cmd_engage_servo_motors";
    static constexpr const Guid& clsid = clsidUccCmdEngageServoMotors;
    static constexpr const Guid& iid = iidUccCmdEngageServoMotors;
};
// Row fifteen; see the engage entry for how close the two sets of identifiers are.
template <> struct ServerClassOf<IUccCmdAbort> {
    static constexpr const char* name = "CoUCC_cmd_abort";
    static constexpr const Guid& clsid = clsidUccCmdAbort;
    static constexpr const Guid& iid = iidUccCmdAbort;
};
// Row sixteen; member order matches every other specialisation: name, class identifier, interface
// identifier.
template <> struct ServerClassOf<IUccCmdSetPartDatum> {
    static constexpr const char* name = "CoUCC_cmd_set_part_datum";
    static constexpr const Guid& clsid = clsidUccCmdSetPartDatum;
    static constexpr const Guid& iid = iidUccCmdSetPartDatum;
};
// Row seventeen; the interface identifier is one below the class identifier in the first field, as
// for most command classes.
template <> struct ServerClassOf<IUccCmdEnterPositionalTolerance> {
    static constexpr const char* name = "CoUCC_cmd_enter_positional_tolerance";
    static constexpr const Guid& clsid = clsidUccCmdEnterPositionalTolerance;
    static constexpr const Guid& iid = iidUccCmdEnterPositionalTolerance;
};
// Row eighteen; not the same class as CoUCC_cmd_joystick_read_enable_state, the last entry.
template <> struct ServerClassOf<IUccCmdJoystickEnable> {
    static constexpr const char* name = "CoUCC_cmd_joystick_enable";
    static constexpr const Guid& clsid = clsidUccCmdJoystickEnable;
    static constexpr const Guid& iid = iidUccCmdJoystickEnable;
};
// Row nineteen; its name must stay byte-for-byte equal to the table row, including every
// underscore.
template <> struct ServerClassOf<IUccCmdReadSystemStatus> {
    static constexpr const char* name = "CoUCC_cmd_read_system_status";
    static constexpr const Guid& clsid = clsidUccCmdReadSystemStatus;
    static constexpr const Guid& iid = iidUccCmdReadSystemStatus;
};
// Row twenty; the circular move class, separate from the blended move class of row twelve.
template <> struct ServerClassOf<IUccCmdCircularMove> {
    static constexpr const char* name = "CoUCC_cmd_circular_move";
    static constexpr const Guid& clsid = clsidUccCmdCircularMove;
    static constexpr const Guid& iid = iidUccCmdCircularMove;
};
// Row twenty-one; "backoff" is written as one word in both the name and the interface.
template <> struct ServerClassOf<IUccCmdEnterBackoffParameters> {
    static constexpr const char* name = "CoUCC_cmd_enter_backoff_parameters";
    static constexpr const Guid& clsid = clsidUccCmdEnterBackoffParameters;
    static constexpr const Guid& iid = iidUccCmdEnterBackoffParameters;
};
// Row twenty-two; the first of two MCU command classes, the read-status one.
template <> struct ServerClassOf<IUccCmdMcuReadStatus> {
    static constexpr const char* name = "CoUCC_cmd_mcu_read_status";
    static constexpr const Guid& clsid = clsidUccCmdMcuReadStatus;
    static constexpr const Guid& iid = iidUccCmdMcuReadStatus;
};
// Row twenty-three; the set-mode counterpart of the entry above.
template <> struct ServerClassOf<IUccCmdMcuSetMode> {
    static constexpr const char* name = "CoUCC_cmd_mcu_set_mode";
    static constexpr const Guid& clsid = clsidUccCmdMcuSetMode;
    static constexpr const Guid& iid = iidUccCmdMcuSetMode;
};
// Last row, twenty-four; adding a class means a new constant pair, a new table row and a new
// specialisation like this one.
template <> struct ServerClassOf<IUccCmdJoystickReadEnableState> {
    static constexpr const char* name = "CoUCC_cmd_joystick_read_enable_state";
    static constexpr const Guid& clsid = clsidUccCmdJoystickReadEnableState;
    static constexpr const Guid& iid = iidUccCmdJoystickReadEnableState;
};

} // namespace zmk
