// Every server operation the driver calls must sit in the vtable slot of its position: the server's
// objects are called through these declarations, so an operation declared one place off would call a
// different operation of the real server. The slot of a virtual member function is read from its
// pointer-to-member representation (the Itanium C++ ABI that g++ and MinGW g++ share), so the test checks
// the compiled layout itself, not a second copy of the declarations.

#include "controller/com_ptr.h"
#include "controller/server_classes.h"
#include "controller/server_interfaces.h"
#include "controller/server_objects.h"
#include "platform/latin1_text.h"
#include "fake_platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

namespace zmk {
namespace {

// The vtable slot of a virtual member function, or -1 when it is not virtual.
template <class Method> long slotOf(Method method) {
    // Layout of a pointer to member function in the Itanium C++ ABI, whose bytes are copied out
    // below.
    struct Representation {
        std::uintptr_t pointer; // 1 + byte offset into the vtable for a virtual function
        // This-pointer adjustment; it is not needed to find the slot.
        std::ptrdiff_t adjustment;
    };
    // If the pointer has a different size, the test stops at compile time instead of misreading
    // the bytes.
    static_assert(sizeof(Method) == sizeof(Representation));
    Representation representation{};
    // A pointer to member cannot be cast to an integer, so its bytes are copied instead.
    std::memcpy(&representation, &method, sizeof representation);
    // A clear low bit means the field holds a function address, so the function is not virtual.
    if ((representation.pointer & 1u) == 0)
        return -1;
    // Example on a 64-bit build: AddRef sits at byte offset 8, so the field holds 9, and (9-1)/8
    // gives slot 1.
    return static_cast<long>((representation.pointer - 1) / sizeof(void*));
}

// One row per checked operation, pairing the slot it compiled to with the position it must have.
struct SlotCase {
    const char* operation;
    long slot;
    int position; // among the interface's own operations, counting from 1
};

// This anchors slotOf to the layout every COM object shares: IUnknown's AddRef and Release at 1
// and 2, and IDispatch's four operations at 3 to 6. An interface's own operations therefore start
// at 7, so IUccLink's second (reserved2) is at 8 and IUccCmdBlendedMove's eleventh is at 17.
TEST(ServerInterfaces, SlotReadingMatchesTheStandardSlots) {
    EXPECT_EQ(slotOf(&IUnknown::AddRef), 1);
    EXPECT_EQ(slotOf(&IUnknown::Release), 2);
    EXPECT_EQ(slotOf(&IDispatch::GetTypeInfoCount), 3);
    EXPECT_EQ(slotOf(&IDispatch::GetTypeInfo), 4);
    EXPECT_EQ(slotOf(&IDispatch::GetIDsOfNames), 5);
    EXPECT_EQ(slotOf(&IDispatch::Invoke), 6);
    EXPECT_EQ(slotOf(&IUccLink::reserved2), 8);
    EXPECT_EQ(slotOf(&IUccCmdBlendedMove::reserved11), 17);
}

TEST(ServerInterfaces, EveryUsedOperationSitsAtItsPosition) {
    // The positions skip numbers where the declarations hold placeholders. IUccLink, for example,
    // has reserved2 to reserved4 between Open at 1 and Reset at 5, as CountedObject's overrides
    // show. A wrong count of placeholders moves every later operation.
    const SlotCase cases[] = {
        {"IUccMcuState::mcuValue1", slotOf(&IUccMcuState::mcuValue1), 1},
        {"IUccMcuState::mcuValue3", slotOf(&IUccMcuState::mcuValue3), 3},
        {"IUccMcuState::mcuValue5", slotOf(&IUccMcuState::mcuValue5), 5},
        {"IUccMcuState::mcuValue7", slotOf(&IUccMcuState::mcuValue7), 7},
        {"IUccMcuState::mcuValue21", slotOf(&IUccMcuState::mcuValue21), 21},
        {"IUccMcuState::mcuValue23", slotOf(&IUccMcuState::mcuValue23), 23},
        {"IUccMcuState::mcuValue53", slotOf(&IUccMcuState::mcuValue53), 53},
        {"IUccError::errorText", slotOf(&IUccError::errorText), 1},
        {"IUccLink::Open", slotOf(&IUccLink::Open), 1},
        {"IUccLink::Reset", slotOf(&IUccLink::Reset), 5},
        {"IUccLink::SearchAndSetAddress", slotOf(&IUccLink::SearchAndSetAddress), 7},
        {"IUccLink::lastError", slotOf(&IUccLink::lastError), 9},
        {"IUccMcuAssessor::readMcuState", slotOf(&IUccMcuAssessor::readMcuState), 1},
        {"IUccMcuAssessor::attach", slotOf(&IUccMcuAssessor::attach), 2},
        {"IUccConfiguration::configureController", slotOf(&IUccConfiguration::configureController), 2},
        {"IUccConfiguration::configureForMetrology", slotOf(&IUccConfiguration::configureForMetrology), 3},
        {"IUccConfiguration::lastError", slotOf(&IUccConfiguration::lastError), 5},
        {"IUccConfiguration::initialiseObject", slotOf(&IUccConfiguration::initialiseObject), 8},
        {"IErrorCorrections::initialise", slotOf(&IErrorCorrections::initialise), 1},
        {"IErrorCorrections::readState", slotOf(&IErrorCorrections::readState), 4},
        {"IErrorCorrections::enable", slotOf(&IErrorCorrections::enable), 5},
        {"IHoming::initialise", slotOf(&IHoming::initialise), 1},
        {"IUccAxisPositionAndStatus::lastError", slotOf(&IUccAxisPositionAndStatus::lastError), 1},
        {"IUccAxisPositionAndStatus::updateStatus", slotOf(&IUccAxisPositionAndStatus::updateStatus), 2},
        {"IUccAxisPositionAndStatus::initialise", slotOf(&IUccAxisPositionAndStatus::initialise), 3},
        {"IUccAxisPositionAndStatus::readPosition", slotOf(&IUccAxisPositionAndStatus::readPosition), 4},
        {"IUccAxisPositionAndStatus::phcCompletion", slotOf(&IUccAxisPositionAndStatus::phcCompletion), 15},
        {"IUccAxisPositionAndStatus::phcPreCheck", slotOf(&IUccAxisPositionAndStatus::phcPreCheck), 19},
        {"IUccAxisPositionAndStatus::readExtendedStatus",
         slotOf(&IUccAxisPositionAndStatus::readExtendedStatus), 34},
        {"IUccHome::initialise", slotOf(&IUccHome::initialise), 1},
        {"IUccHome::startHoming", slotOf(&IUccHome::startHoming), 2},
        {"IUccHome::homingStatus", slotOf(&IUccHome::homingStatus), 3},
        {"IUccHome::stopHoming", slotOf(&IUccHome::stopHoming), 4},
        {"IUccPh10Commands::moveTo", slotOf(&IUccPh10Commands::moveTo), 5},
        {"IUccPh10Commands::InitialiseObject", slotOf(&IUccPh10Commands::InitialiseObject), 6},
        {"IUccPh10Commands::setAutoMode", slotOf(&IUccPh10Commands::setAutoMode), 7},
        {"IUccPh10Commands::setManualMode", slotOf(&IUccPh10Commands::setManualMode), 8},
        {"IUccPh10Commands::readAngles", slotOf(&IUccPh10Commands::readAngles), 9},
        {"IUccPh10Commands::setupPhc1050", slotOf(&IUccPh10Commands::setupPhc1050), 10},
        {"IUccPh10Commands::errorCode", slotOf(&IUccPh10Commands::errorCode), 11},
        {"IUccScanningProbeCalibration::prepare", slotOf(&IUccScanningProbeCalibration::prepare), 1},
        {"IUccScanningProbeCalibration::start", slotOf(&IUccScanningProbeCalibration::start), 2},
        {"IUccScanningProbeCalibration::errorCode", slotOf(&IUccScanningProbeCalibration::errorCode), 4},
        {"IUccScanningProbeCalibration::setC1", slotOf(&IUccScanningProbeCalibration::setC1), 6},
        {"IUccScanningProbeCalibration::setC2", slotOf(&IUccScanningProbeCalibration::setC2), 8},
        {"IUccScanningProbeCalibration::setC3", slotOf(&IUccScanningProbeCalibration::setC3), 10},
        {"IUccScanningProbeCalibration::setC4", slotOf(&IUccScanningProbeCalibration::setC4), 12},
        {"IUccScanningProbeCalibration::setC5", slotOf(&IUccScanningProbeCalibration::setC5), 14},
        {"IUccScanningProbeCalibration::setC6", slotOf(&IUccScanningProbeCalibration::setC6), 16},
        {"IUccScanningProbeCalibration::setC7", slotOf(&IUccScanningProbeCalibration::setC7), 18},
        {"IUccScanningProbeCalibration::setV2", slotOf(&IUccScanningProbeCalibration::setV2), 20},
        {"IUccScanningProbeCalibration::setFileName", slotOf(&IUccScanningProbeCalibration::setFileName), 22},
        {"IUccScanningProbeCalibration::readState", slotOf(&IUccScanningProbeCalibration::readState), 23},
        {"IUccScanningProbeCalibration::setC8", slotOf(&IUccScanningProbeCalibration::setC8), 31},
        {"IUccScanningProbeCalibrationInformation::axisResult",
         slotOf(&IUccScanningProbeCalibrationInformation::axisResult), 3},
        {"IUccScanningProbeCalibrationInformation::setA1",
         slotOf(&IUccScanningProbeCalibrationInformation::setA1), 4},
        {"IUccScanningProbeCalibrationInformation::readR1",
         slotOf(&IUccScanningProbeCalibrationInformation::readR1), 5},
        {"IUccScanningProbeCalibrationInformation::setS2",
         slotOf(&IUccScanningProbeCalibrationInformation::setS2), 6},
        {"IUccScanningProbeCalibrationInformation::setV1",
         slotOf(&IUccScanningProbeCalibrationInformation::setV1), 12},
        {"IUccScanningProbeCalibrationInformation::setM1",
         slotOf(&IUccScanningProbeCalibrationInformation::setM1), 14},
        {"IUccScanningProbeCalibrationInformation::setS1",
         slotOf(&IUccScanningProbeCalibrationInformation::setS1), 16},
        {"IUccScanningProbeCalibrationInformation::setK1",
         slotOf(&IUccScanningProbeCalibrationInformation::setK1), 18},
        {"IUccScanningProbeCalibrationInformation::readR3",
         slotOf(&IUccScanningProbeCalibrationInformation::readR3), 23},
        {"IUccScanningProbeCalibrationInformation::readR2",
         slotOf(&IUccScanningProbeCalibrationInformation::readR2), 41},
        {"IUccCmdBlendedMove::execute", slotOf(&IUccCmdBlendedMove::execute), 1},
        {"IUccCmdBlendedMove::errorCode", slotOf(&IUccCmdBlendedMove::errorCode), 2},
        {"IUccCmdBlendedMove::executeArray", slotOf(&IUccCmdBlendedMove::executeArray), 12},
        {"IUccCmdDisengageServoMotors::execute", slotOf(&IUccCmdDisengageServoMotors::execute), 1},
        {"IUccCmdDisengageServoMotors::errorCode", slotOf(&IUccCmdDisengageServoMotors::errorCode), 2},
        {"IUccCmdEngageServoMotors::execute", slotOf(&IUccCmdEngageServoMotors::execute), 1},
        {"IUccCmdEngageServoMotors::errorCode", slotOf(&IUccCmdEngageServoMotors::errorCode), 2},
        {"IUccCmdAbort::execute", slotOf(&IUccCmdAbort::execute), 1},
        {"IUccCmdAbort::errorCode", slotOf(&IUccCmdAbort::errorCode), 2},
        {"IUccCmdSetPartDatum::execute", slotOf(&IUccCmdSetPartDatum::execute), 1},
        {"IUccCmdSetPartDatum::errorCode", slotOf(&IUccCmdSetPartDatum::errorCode), 2},
        {"IUccCmdEnterPositionalTolerance::execute", slotOf(&IUccCmdEnterPositionalTolerance::execute), 1},
        {"IUccCmdEnterPositionalTolerance::errorCode", slotOf(&IUccCmdEnterPositionalTolerance::errorCode),
         2},
        {"IUccCmdJoystickEnable::execute", slotOf(&IUccCmdJoystickEnable::execute), 1},
        {"IUccCmdJoystickEnable::errorCode", slotOf(&IUccCmdJoystickEnable::errorCode), 2},
        {"IUccCmdReadSystemStatus::execute", slotOf(&IUccCmdReadSystemStatus::execute), 1},
        {"IUccCmdReadSystemStatus::errorCode", slotOf(&IUccCmdReadSystemStatus::errorCode), 2},
        {"IUccCmdReadSystemStatus::readSystemUnits", slotOf(&IUccCmdReadSystemStatus::readSystemUnits), 4},
        {"IUccCmdReadSystemStatus::readMachineType", slotOf(&IUccCmdReadSystemStatus::readMachineType), 5},
        {"IUccCmdReadSystemStatus::readProbeType", slotOf(&IUccCmdReadSystemStatus::readProbeType), 6},
        {"IUccCmdReadSystemStatus::readProbeHeadType", slotOf(&IUccCmdReadSystemStatus::readProbeHeadType),
         7},
        {"IUccCmdReadSystemStatus::readAutoChanger", slotOf(&IUccCmdReadSystemStatus::readAutoChanger), 8},
        {"IUccCmdReadSystemStatus::readJoystickType", slotOf(&IUccCmdReadSystemStatus::readJoystickType), 9},
        {"IUccCmdReadSystemStatus::readPencilMode", slotOf(&IUccCmdReadSystemStatus::readPencilMode), 10},
        {"IUccCmdReadSystemStatus::readDatumStatus", slotOf(&IUccCmdReadSystemStatus::readDatumStatus), 11},
        {"IUccCmdReadSystemStatus::readErrorCorrections",
         slotOf(&IUccCmdReadSystemStatus::readErrorCorrections), 12},
        {"IUccCmdReadSystemStatus::readProbeLimitOverride",
         slotOf(&IUccCmdReadSystemStatus::readProbeLimitOverride), 13},
        {"IUccCmdReadSystemStatus::readProbeCalibStatus",
         slotOf(&IUccCmdReadSystemStatus::readProbeCalibStatus), 14},
        {"IUccCmdReadSystemStatus::readDataFiltering", slotOf(&IUccCmdReadSystemStatus::readDataFiltering),
         15},
        {"IUccCmdReadSystemStatus::readXySquareness", slotOf(&IUccCmdReadSystemStatus::readXySquareness), 23},
        {"IUccCmdReadSystemStatus::readYzSquareness", slotOf(&IUccCmdReadSystemStatus::readYzSquareness), 24},
        {"IUccCmdReadSystemStatus::readZxSquareness", slotOf(&IUccCmdReadSystemStatus::readZxSquareness), 25},
        {"IUccCmdReadSystemStatus::readOrthoVectorX0", slotOf(&IUccCmdReadSystemStatus::readOrthoVectorX0),
         26},
        {"IUccCmdReadSystemStatus::readOrthoVectorX1", slotOf(&IUccCmdReadSystemStatus::readOrthoVectorX1),
         27},
        {"IUccCmdReadSystemStatus::readOrthoVectorX2", slotOf(&IUccCmdReadSystemStatus::readOrthoVectorX2),
         28},
        {"IUccCmdReadSystemStatus::readOrthoVectorY0", slotOf(&IUccCmdReadSystemStatus::readOrthoVectorY0),
         29},
        {"IUccCmdReadSystemStatus::readOrthoVectorY1", slotOf(&IUccCmdReadSystemStatus::readOrthoVectorY1),
         30},
        {"IUccCmdReadSystemStatus::readOrthoVectorY2", slotOf(&IUccCmdReadSystemStatus::readOrthoVectorY2),
         31},
        {"IUccCmdReadSystemStatus::readOrthoVectorZ0", slotOf(&IUccCmdReadSystemStatus::readOrthoVectorZ0),
         32},
        {"IUccCmdReadSystemStatus::readOrthoVectorZ1", slotOf(&IUccCmdReadSystemStatus::readOrthoVectorZ1),
         33},
        {"IUccCmdReadSystemStatus::readOrthoVectorZ2", slotOf(&IUccCmdReadSystemStatus::readOrthoVectorZ2),
         34},
        {"IUccCmdReadSystemStatus::readXFilterConstant1",
         slotOf(&IUccCmdReadSystemStatus::readXFilterConstant1), 35},
        {"IUccCmdReadSystemStatus::readXFilterConstant2",
         slotOf(&IUccCmdReadSystemStatus::readXFilterConstant2), 36},
        {"IUccCmdReadSystemStatus::readXFilterConstant3",
         slotOf(&IUccCmdReadSystemStatus::readXFilterConstant3), 37},
        {"IUccCmdReadSystemStatus::readXFilterConstant4",
         slotOf(&IUccCmdReadSystemStatus::readXFilterConstant4), 38},
        {"IUccCmdReadSystemStatus::readYFilterConstant1",
         slotOf(&IUccCmdReadSystemStatus::readYFilterConstant1), 39},
        {"IUccCmdReadSystemStatus::readYFilterConstant2",
         slotOf(&IUccCmdReadSystemStatus::readYFilterConstant2), 40},
        {"IUccCmdReadSystemStatus::readYFilterConstant3",
         slotOf(&IUccCmdReadSystemStatus::readYFilterConstant3), 41},
        {"IUccCmdReadSystemStatus::readYFilterConstant4",
         slotOf(&IUccCmdReadSystemStatus::readYFilterConstant4), 42},
        {"IUccCmdReadSystemStatus::readZFilterConstant1",
         slotOf(&IUccCmdReadSystemStatus::readZFilterConstant1), 43},
        {"IUccCmdReadSystemStatus::readZFilterConstant2",
         slotOf(&IUccCmdReadSystemStatus::readZFilterConstant2), 44},
        {"IUccCmdReadSystemStatus::readZFilterConstant3",
         slotOf(&IUccCmdReadSystemStatus::readZFilterConstant3), 45},
        {"IUccCmdReadSystemStatus::readZFilterConstant4",
         slotOf(&IUccCmdReadSystemStatus::readZFilterConstant4), 46},
        {"IUccCmdReadSystemStatus::readProbeFilterConstant1",
         slotOf(&IUccCmdReadSystemStatus::readProbeFilterConstant1), 47},
        {"IUccCmdReadSystemStatus::readProbeFilterConstant2",
         slotOf(&IUccCmdReadSystemStatus::readProbeFilterConstant2), 48},
        {"IUccCmdReadSystemStatus::readProbeFilterConstant3",
         slotOf(&IUccCmdReadSystemStatus::readProbeFilterConstant3), 49},
        {"IUccCmdReadSystemStatus::readProbeFilterConstant4",
         slotOf(&IUccCmdReadSystemStatus::readProbeFilterConstant4), 50},
        {"IUccCmdReadSystemStatus::readXProportionalGain",
         slotOf(&IUccCmdReadSystemStatus::readXProportionalGain), 51},
        {"IUccCmdReadSystemStatus::readYProportionalGain",
         slotOf(&IUccCmdReadSystemStatus::readYProportionalGain), 52},
        {"IUccCmdReadSystemStatus::readZProportionalGain",
         slotOf(&IUccCmdReadSystemStatus::readZProportionalGain), 53},
        {"IUccCmdReadSystemStatus::readProbeProportionalGain",
         slotOf(&IUccCmdReadSystemStatus::readProbeProportionalGain), 54},
        {"IUccCmdCircularMove::execute", slotOf(&IUccCmdCircularMove::execute), 1},
        {"IUccCmdCircularMove::errorCode", slotOf(&IUccCmdCircularMove::errorCode), 2},
        {"IUccCmdEnterBackoffParameters::execute", slotOf(&IUccCmdEnterBackoffParameters::execute), 1},
        {"IUccCmdEnterBackoffParameters::errorCode", slotOf(&IUccCmdEnterBackoffParameters::errorCode), 2},
        {"IUccCmdMcuReadStatus::execute", slotOf(&IUccCmdMcuReadStatus::execute), 1},
        {"IUccCmdMcuReadStatus::errorCode", slotOf(&IUccCmdMcuReadStatus::errorCode), 2},
        {"IUccCmdMcuReadStatus::mcuMode", slotOf(&IUccCmdMcuReadStatus::mcuMode), 9},
        {"IUccCmdMcuReadStatus::mcuType", slotOf(&IUccCmdMcuReadStatus::mcuType), 11},
        {"IUccCmdMcuSetMode::execute", slotOf(&IUccCmdMcuSetMode::execute), 1},
        {"IUccCmdMcuSetMode::errorCode", slotOf(&IUccCmdMcuSetMode::errorCode), 2},
        {"IUccCmdJoystickReadEnableState::execute", slotOf(&IUccCmdJoystickReadEnableState::execute), 1},
        {"IUccCmdJoystickReadEnableState::errorCode", slotOf(&IUccCmdJoystickReadEnableState::errorCode), 2},
        {"IUccCmdJoystickReadEnableState::enableState", slotOf(&IUccCmdJoystickReadEnableState::enableState),
         3},
    };
    // Seven slots come before an interface's own operations, so position 1 must be slot 7. On
    // failure the message prints the position actually compiled, which is slot minus 6.
    for (const SlotCase& c : cases)
        EXPECT_EQ(c.slot, 6 + c.position) << c.operation << " is declared at position " << c.slot - 6;
}

// A registered server class name with the braced text forms of its class and interface
// identifiers.
struct IdentifierCase {
    const char* name;
    const char* clsid;
    const char* iid;
};

// The expected text forms, written as guidText is expected to print them, one row for each class
// the driver creates.
const IdentifierCase identifierCases[] = {
    {"CoUCC_error", "{1C1B6C1E-4A31-11D7-B397-00500455366B}", "{BBECCBC1-53CF-4F8B-BB8A-E1905152AB25}"},
    {"CoUCC_link", "{4C5CE8B1-E05C-11D2-998F-B11D00E72B08}", "{E00E50FB-3D4A-4490-904D-8C365EEF9CA7}"},
    {"CoUCC_MCUAssessor", "{BCB9BCD4-7167-11D6-9445-00105AA5652E}", "{BCB9BCD3-7167-11D6-9445-00105AA5652E}"},
    {"CoUCC_configuration", "{0447ACBD-908F-11D5-B986-0001031358A4}",
     "{0447ACBC-908F-11D5-B986-0001031358A4}"},
    {"CoError_corrections", "{FE330E79-BE1D-11D5-B9C2-0001031358A4}",
     "{555C9B5B-F2AD-445F-888D-97343769B2FC}"},
    {"CoHoming", "{99BBF334-BEF4-11D5-B9C4-0001031358A4}", "{99BBF333-BEF4-11D5-B9C4-0001031358A4}"},
    {"CoUCC_axis_position_and_status", "{9C8BD4E4-2489-11D6-93E0-00105AA5652E}",
     "{FFA6D677-E768-4238-9438-89A476514218}"},
    {"CoUCC_Home", "{127E5751-04EC-11D6-93C3-00105AA5652E}", "{127E5750-04EC-11D6-93C3-00105AA5652E}"},
    {"CoUCC_PH10Commands", "{907678C5-279A-11D6-93E6-00105AA5652E}",
     "{907678C4-279A-11D6-93E6-00105AA5652E}"},
    {"CoUCC_scanning_probe_calibration", "{7ADCF0ED-8E74-11D6-B322-00500455366B}",
     "{133DAB6C-8E75-11D6-B322-00500455366B}"},
    {"CoUCC_scanning_probe_calibration_information", "{F7FD64DE-8E58-11D6-B322-00500455366B}",
     "{8BFF8157-42F4-42C7-B786-2F1F2D316361}"},
    {"CoUCC_cmd_blended_move", "{DE4235F2-F7BC-11D2-99D4-E55456EEAB08}",
     "{DE4235F1-F7BC-11D2-99D4-E55456EEAB08}"},
    {"CoUCC_cmd_disengage_servo_motors", "{FC54E7C2-F89E-11D2-99D6-992410EFC508}",
     "{FC54E7C1-F89E-11D2-99D6-992410EFC508}"},
    {"CoUCC_cmd_engage_servo_motors", "{AAFCCE81-F8A2-11D2-99D6-992410EFC508}",
     "{AAFCCE80-F8A2-11D2-99D6-992410EFC508}"},
    {"CoUCC_cmd_abort", "{AAFCCE83-F8A2-11D2-99D6-992410EFC508}", "{AAFCCE82-F8A2-11D2-99D6-992410EFC508}"},
    {"CoUCC_cmd_set_part_datum", "{F76788FE-0F4B-11D3-99EE-B3ACA7C4DD08}",
     "{F76788FD-0F4B-11D3-99EE-B3ACA7C4DD08}"},
    {"CoUCC_cmd_enter_positional_tolerance", "{609D8632-1272-11D3-99F2-CC508358C008}",
     "{609D8631-1272-11D3-99F2-CC508358C008}"},
    {"CoUCC_cmd_joystick_enable", "{B67473C2-1737-11D3-99F6-F38BD1C3D408}",
     "{B67473C1-1737-11D3-99F6-F38BD1C3D408}"},
    {"CoUCC_cmd_read_system_status", "{7ADAFF32-17F2-11D3-99F9-C497307FDA08}",
     "{7ADAFF31-17F2-11D3-99F9-C497307FDA08}"},
    {"CoUCC_cmd_circular_move", "{C3A3FDE5-4D8E-11D4-A78B-0050044E33A0}",
     "{C3A3FDE4-4D8E-11D4-A78B-0050044E33A0}"},
    {"CoUCC_cmd_enter_backoff_parameters", "{C12C9CD4-1A10-11D6-A9B6-0050044E33A0}",
     "{C12C9CD3-1A10-11D6-A9B6-0050044E33A0}"},
    {"CoUCC_cmd_mcu_read_status", "{F7E87CF6-2D0B-11D6-93ED-00105AA5652E}",
     "{F7E87CF5-2D0B-11D6-93ED-00105AA5652E}"},
    {"CoUCC_cmd_mcu_set_mode", "{4817BB52-3A49-11D6-93F9-00105AA5652E}",
     "{4817BB51-3A49-11D6-93F9-00105AA5652E}"},
    {"CoUCC_cmd_joystick_read_enable_state", "{4D4445AA-9632-4BA8-B77D-3B0E493DAE25}",
     "{4904249A-7B5D-4CD5-A338-CAD0F455BE6D}"},
};

TEST(ServerClasses, IdentifiersMatchTheirTextForms) {
    // Checking the count first means a class added to the registry without a row here stops the
    // test.
    ASSERT_EQ(serverClasses().size(), std::size(identifierCases));
    for (const IdentifierCase& c : identifierCases) {
        const ServerClass* entry = findServerClass(std::string_view(c.name));
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(guidText(entry->clsid), c.clsid) << c.name;
        EXPECT_EQ(guidText(entry->iid), c.iid) << c.name;
        // A lookup by class identifier must return the same entry as the lookup by name.
        EXPECT_EQ(findServerClass(entry->clsid), entry) << c.name;
    }
}

// Class and interface identifiers share one set, so a class identifier equal to any interface
// identifier also fails.
TEST(ServerClasses, IdentifiersAreDistinct) {
    std::set<std::string> seen;
    for (const ServerClass& entry : serverClasses()) {
        EXPECT_TRUE(seen.insert(guidText(entry.clsid)).second) << entry.name;
        EXPECT_TRUE(seen.insert(guidText(entry.iid)).second) << entry.name;
    }
}

// ServerClassOf gives an interface's class name and identifiers at compile time. IDispatch's
// identifier and an unknown name both return null, because neither is in the registry.
TEST(ServerClasses, InterfacesMapToTheirClasses) {
    EXPECT_STREQ(ServerClassOf<IUccLink>::name, "CoUCC_link");
    EXPECT_EQ(guidText(ServerClassOf<IUccLink>::clsid), "{4C5CE8B1-E05C-11D2-998F-B11D00E72B08}");
    EXPECT_EQ(guidText(ServerClassOf<IUccCmdJoystickReadEnableState>::iid),
              "{4904249A-7B5D-4CD5-A338-CAD0F455BE6D}");
    EXPECT_EQ(guidText(ServerClassOf<IHoming>::clsid), "{99BBF334-BEF4-11D5-B9C4-0001031358A4}");
    EXPECT_EQ(guidText(iidIDispatch), "{00020400-0000-0000-C000-000000000046}");
    EXPECT_EQ(findServerClass(iidIDispatch), nullptr);
    EXPECT_EQ(findServerClass(std::string_view("CoUCC_nothing")), nullptr);
}

// A minimal counted object for the holder and creation tests.
struct CountedObject : IUccLink {
    // Starts at 1, like a freshly created object. AddRef and Release only count and never delete,
    // so the object can live on the stack and be checked after every step.
    int references = 1;
    // Refuses every interface and nulls the output, as QueryInterface must on failure.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }
    // The IDispatch operations are never called by these tests.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }
    // Reports success so the creation test can see a call reach the object through the holder.
    HRESULT STDMETHODCALLTYPE Open(std::int32_t* ok) override {
        *ok = 1;
        return S_OK;
    }
    // The reserved entries fill positions 2, 3, 4, 6 and 8, which keeps Reset, SearchAndSetAddress
    // and lastError at 5, 7 and 9.
    HRESULT STDMETHODCALLTYPE reserved2() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE reserved3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE reserved4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reset(std::int32_t*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE reserved6() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SearchAndSetAddress(std::int16_t*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE reserved8() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE lastError(std::int32_t*) override { return E_NOTIMPL; }
};

TEST(ComPtr, CountsReferences) {
    CountedObject object;
    {
        // Taking a raw pointer adds a reference: 1 becomes 2.
        ComPtr<IUccLink> first(&object);
        EXPECT_EQ(object.references, 2);
        ComPtr<IUccLink> copy = first;
        EXPECT_EQ(object.references, 3);
        // A move takes the reference over without adding one and leaves the source empty.
        ComPtr<IUccLink> moved = std::move(copy);
        EXPECT_EQ(object.references, 3);
        EXPECT_FALSE(copy);
        // Copying into the emptied holder adds a reference: 4.
        copy = moved; // copy-assign into an empty holder
        EXPECT_EQ(object.references, 4);
        // Self-assignment must leave the count at 4; releasing before adding could drop the last
        // reference.
        copy = copy;
        EXPECT_EQ(object.references, 4);
        // reset gives back moved's reference: 3.
        moved.reset();
        EXPECT_EQ(object.references, 3);
        *first.put() = nullptr; // put releases what was held
        EXPECT_EQ(object.references, 2);
    }
    // Leaving the scope releases copy, the only holder still filled, which returns the count to
    // the object's own 1.
    EXPECT_EQ(object.references, 1);
    // adopt takes over an existing reference without adding one, and detach hands it back without
    // releasing, so the count stays 1 throughout.
    auto adopted = ComPtr<IUccLink>::adopt(&object);
    EXPECT_EQ(object.references, 1);
    EXPECT_EQ(adopted.detach(), &object);
    EXPECT_EQ(object.references, 1);
}

TEST(ServerObjects, CreationAsksForTheClassAndItsInterface) {
    test::FakePlatform platform;
    CountedObject object;
    Guid askedClass{};
    Guid askedInterface{};
    // The fake records the identifiers it is asked for and hands out the object without AddRef, as
    // a real creation would hand over its one reference.
    platform.create = [&](const Guid& clsid, const Guid& iid, void** out) {
        askedClass = clsid;
        askedInterface = iid;
        *out = static_cast<IUccLink*>(&object);
        return S_OK;
    };
    {
        ComPtr<IUccLink> link = createLink(platform);
        EXPECT_EQ(link.get(), &object);
        EXPECT_EQ(object.references, 1); // the creation's reference is taken over, not added to
        std::int32_t ok = 0;
        // check throws on a failure status, so reaching the next line means Open succeeded through
        // the holder.
        check(link->Open(&ok), "Open");
        EXPECT_EQ(ok, 1);
        // Detached so the holder's destructor does not release the stack object's only reference.
        link.detach();
    }
    // createLink must ask for the link's class and interface identifiers.
    EXPECT_EQ(askedClass, clsidUccLink);
    EXPECT_EQ(askedInterface, iidUccLink);
}

// The cases are: each failure status passed through, an object handed out alongside a failure that
// must be released (1 to 0), and success without an object reported as E_POINTER.
TEST(ServerObjects, FailedCreationThrowsWithItsStatus) {
    struct Case {
        HRESULT hr;
        bool givesObject;
        HRESULT expected;
    };
    const Case cases[] = {
        {REGDB_E_CLASSNOTREG, false, REGDB_E_CLASSNOTREG},
        {E_NOINTERFACE, false, E_NOINTERFACE},
        {E_FAIL, true, E_FAIL},   // a failure that still hands out an object: the object is released
        {S_OK, false, E_POINTER}, // success without an object
    };
    for (const Case& c : cases) {
        test::FakePlatform platform;
        CountedObject object;
        platform.create = [&](const Guid&, const Guid&, void** out) {
            *out = c.givesObject ? static_cast<IUccLink*>(&object) : nullptr;
            if (c.givesObject)
                object.references = 1;
            return c.hr;
        };
        try {
            createLink(platform);
            // Reached only if createLink returns instead of throwing.
            ADD_FAILURE() << "no exception for " << c.hr;
        } catch (const ServerCallFailed& failure) {
            EXPECT_EQ(failure.hresult(), c.expected);
            // The message must name the class whose creation failed.
            EXPECT_NE(std::string(failure.what()).find("CoUCC_link"), std::string::npos) << failure.what();
        }
        if (c.givesObject) {
            EXPECT_EQ(object.references, 0);
        }
    }
}

// S_FALSE is a success status too, so only negative statuses throw. The message gives the
// operation and the status in hexadecimal, which for E_NOTIMPL is 0x80004001.
TEST(ServerObjects, CheckPassesSuccessStatusesOnly) {
    EXPECT_NO_THROW(check(S_OK, "x"));
    EXPECT_NO_THROW(check(S_FALSE, "x"));
    try {
        check(E_NOTIMPL, "CoUCC_link.Open");
        ADD_FAILURE() << "no exception";
    } catch (const ServerCallFailed& failure) {
        EXPECT_EQ(failure.hresult(), E_NOTIMPL);
        EXPECT_STREQ(failure.what(), "CoUCC_link.Open failed (HRESULT 0x80004001)");
    }
}

TEST(ServerObjects, BstrHoldsTheWideTextAndViewsItBack) {
    // The literal is four UTF-16 units: A, a-umlaut, space and the euro sign, so the length is 4
    // and the terminator sits at index 4.
    Bstr wide(u"A\u00E4 \u20AC");
    ASSERT_NE(wide.get(), nullptr);
    EXPECT_EQ(SysStringLen(wide.get()), 4u);
    EXPECT_EQ(static_cast<std::uint16_t>(wide.get()[1]), 0xE4);
    EXPECT_EQ(static_cast<std::uint16_t>(wide.get()[3]), 0x20AC);
    EXPECT_EQ(static_cast<std::uint16_t>(wide.get()[4]), 0); // terminated
    EXPECT_EQ(wideView(wide.get()), std::u16string_view(u"A\u00E4 \u20AC"));
    // A null string reads as empty.
    EXPECT_TRUE(wideView(nullptr).empty());
    // An empty text still gets a real string of length 0, not null.
    Bstr empty{std::u16string_view()};
    EXPECT_NE(empty.get(), nullptr);
    EXPECT_EQ(SysStringLen(empty.get()), 0u);
}

// The native build's code page: each byte is the Latin-1 character of its number.
TEST(ServerObjects, NativeTextsWidenAndNarrowAsLatin1) {
    // Each byte becomes the code unit of the same number, so 0x80 becomes U+0080 and not the euro
    // sign.
    EXPECT_EQ(latin1ToWide("A\xE4 \x80"), std::u16string(u"A\u00E4 \u0080"));
    // Units above 0xFF become '?', so U+0100 and U+20AC both turn into '?', while U+00FF becomes
    // the byte 0xFF.
    EXPECT_EQ(wideToLatin1(u"A\u0100\u20AC\u00FF"), std::string("A??\xFF"));
    EXPECT_EQ(wideToLatin1(u""), "");
}

} // namespace
} // namespace zmk
