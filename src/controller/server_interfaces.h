/*
 * Declares the UCC server's objects as pure abstract structs over IDispatch, so the driver can
 * reach each operation through its vtable. No data or code lives here, and the order of
 * declarations inside each struct is the binary contract. IUccLink is the hub: 19 of the other 24
 * interfaces take an IUccLink* in an attach, initialise, prepare or execute call. Some objects are
 * also handed to others: the axis position and status object goes to the home, PH10 and
 * calibration objects, and the calibration information object goes to the calibration's prepare.
 * Most operations report failure on two channels: the HRESULT for the call itself, and an ok out
 * value for the server's own outcome, whose number then comes from lastError or errorCode.
 */
#pragma once
// The UCC server's interfaces as the driver calls them. Each interface is the one dual interface of its
// class: the three IUnknown and four IDispatch slots first, then the interface's own operations in the
// server's order. Operations the driver never calls are kept as placeholders (reservedN, N being the
// operation's position) so that every operation it does call sits in its own vtable slot: position N is
// vtable slot 6 + N. The virtual controller implements these very declarations.
//
// Conventions: an "ok" out value is non-zero on success; a "code" out value is a server error number;
// wide texts are BSTRs owned by the caller after the call (free with SysFreeString); object arguments are
// the server's own objects as the driver holds them.

#include "controller/com_types.h"

#include <cstdint>

namespace zmk {

// These are declared up front because some signatures name an interface before its definition. For
// example, IUccScanningProbeCalibration::prepare takes IUccScanningProbeCalibrationInformation,
// which is defined only after it.
struct IUccMcuState;
struct IUccError;
struct IUccLink;
struct IUccMcuAssessor;
struct IUccConfiguration;
struct IErrorCorrections;
struct IHoming;
struct IUccAxisPositionAndStatus;
struct IUccHome;
struct IUccPh10Commands;
struct IUccScanningProbeCalibration;
struct IUccScanningProbeCalibrationInformation;
struct IUccCmdBlendedMove;
struct IUccCmdDisengageServoMotors;
struct IUccCmdEngageServoMotors;
struct IUccCmdAbort;
struct IUccCmdSetPartDatum;
struct IUccCmdEnterPositionalTolerance;
struct IUccCmdJoystickEnable;
struct IUccCmdReadSystemStatus;
struct IUccCmdCircularMove;
struct IUccCmdEnterBackoffParameters;
struct IUccCmdMcuReadStatus;
struct IUccCmdMcuSetMode;
struct IUccCmdJoystickReadEnableState;

// The MCU state object returned by the MCU assessor's readMcuState; its seven watched values are
// compared between polls to detect MCU events.
struct IUccMcuState : IDispatch {
    // Only the seven mcuValue reads are named. Between position 1 and mcuValue53 (vtable slot 59)
    // the struct holds 46 reserved entries. Each must stay where it is, or the later reads would
    // land on other server operations.
    virtual HRESULT STDMETHODCALLTYPE mcuValue1(std::int32_t* value) = 0; // 1
    virtual HRESULT STDMETHODCALLTYPE reserved2() = 0;
    virtual HRESULT STDMETHODCALLTYPE mcuValue3(std::int32_t* value) = 0; // 3
    virtual HRESULT STDMETHODCALLTYPE reserved4() = 0;
    virtual HRESULT STDMETHODCALLTYPE mcuValue5(std::int32_t* value) = 0; // 5
    virtual HRESULT STDMETHODCALLTYPE reserved6() = 0;
    virtual HRESULT STDMETHODCALLTYPE mcuValue7(std::int32_t* value) = 0; // 7
    virtual HRESULT STDMETHODCALLTYPE reserved8() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved9() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved15() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved16() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved17() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved19() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved20() = 0;
    virtual HRESULT STDMETHODCALLTYPE mcuValue21(std::int32_t* value) = 0; // 21
    virtual HRESULT STDMETHODCALLTYPE reserved22() = 0;
    virtual HRESULT STDMETHODCALLTYPE mcuValue23(std::int32_t* value) = 0; // 23
    virtual HRESULT STDMETHODCALLTYPE reserved24() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved25() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved26() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved27() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved28() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved29() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved30() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved31() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved32() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved33() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved34() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved35() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved36() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved37() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved38() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved39() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved40() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved41() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved42() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved43() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved44() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved45() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved46() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved47() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved48() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved49() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved50() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved51() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved52() = 0;
    virtual HRESULT STDMETHODCALLTYPE mcuValue53(std::int32_t* value) = 0; // 53

protected:
    // The destructor is protected, so no caller can delete a server object through this pointer.
    // Its lifetime is governed by IUnknown's reference count, through AddRef and Release. This
    // pattern repeats in every interface below.
    ~IUccMcuState() = default;
};

// CoUCC_error
struct IUccError : IDispatch {
    // Takes the server error numbers that the lastError and errorCode operations of the other
    // interfaces report, and returns their text.
    virtual HRESULT STDMETHODCALLTYPE errorText(std::int32_t code, BSTR* text) = 0; // 1

protected:
    ~IUccError() = default;
};

// CoUCC_link
struct IUccLink : IDispatch {
    // Its ok value reports the server's result, while a failed HRESULT means the call itself did
    // not go through. Callers need to look at both.
    virtual HRESULT STDMETHODCALLTYPE Open(std::int32_t* ok) = 0; // 1
    virtual HRESULT STDMETHODCALLTYPE reserved2() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved3() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved4() = 0;
    // Worked example of the layout rule: Reset is position 5, so it sits in slot 11. Dropping any
    // of reserved2 to reserved4 would move Reset into slot 10, and the driver would then call the
    // server's fourth operation instead.
    virtual HRESULT STDMETHODCALLTYPE Reset(std::int32_t* ok) = 0; // 5
    virtual HRESULT STDMETHODCALLTYPE reserved6() = 0;
    // Unlike the 32-bit ok values elsewhere, this out value is 16 bits wide, so the caller must
    // pass a std::int16_t. A wider variable would leave its upper bytes unwritten.
    virtual HRESULT STDMETHODCALLTYPE SearchAndSetAddress(std::int16_t* result) = 0; // 7
    virtual HRESULT STDMETHODCALLTYPE reserved8() = 0;
    // Gives the server error number behind a zero ok from Open or Reset. In IUccLink it is
    // position 9 (slot 15), while IUccConfiguration and IUccAxisPositionAndStatus each place their
    // own lastError elsewhere.
    virtual HRESULT STDMETHODCALLTYPE lastError(std::int32_t* code) = 0; // 9

protected:
    ~IUccLink() = default;
};

// CoUCC_MCUAssessor
struct IUccMcuAssessor : IDispatch {
    // By COM convention the returned IUccMcuState carries a reference that the caller owns and
    // must release. The separate ok reports whether the server could read the state at all.
    virtual HRESULT STDMETHODCALLTYPE readMcuState(IUccMcuState** state, std::int32_t* ok) = 0; // 1
    // Binds the assessor to a link. With no ok out value, the HRESULT is the only failure signal.
    virtual HRESULT STDMETHODCALLTYPE attach(IUccLink* link) = 0;                               // 2

protected:
    ~IUccMcuAssessor() = default;
};

// CoUCC_configuration
struct IUccConfiguration : IDispatch {
    // Position 1 is skipped, so configureController is the first called operation, in slot 8.
    virtual HRESULT STDMETHODCALLTYPE reserved1() = 0;
    virtual HRESULT STDMETHODCALLTYPE configureController(std::int32_t* ok) = 0;   // 2
    virtual HRESULT STDMETHODCALLTYPE configureForMetrology(std::int32_t* ok) = 0; // 3
    virtual HRESULT STDMETHODCALLTYPE reserved4() = 0;
    virtual HRESULT STDMETHODCALLTYPE lastError(std::int32_t* code) = 0; // 5
    virtual HRESULT STDMETHODCALLTYPE reserved6() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved7() = 0;
    // setupFile is an in-parameter, so under COM rules the caller keeps ownership of the BSTR and
    // frees it after the call. The two options are passed by value as 32-bit integers.
    virtual HRESULT STDMETHODCALLTYPE initialiseObject(IUccLink* link, BSTR setupFile,
                                                       std::int32_t firstOption, std::int32_t secondOption,
                                                       std::int32_t* ok) = 0; // 8

protected:
    ~IUccConfiguration() = default;
};

// CoError_corrections
struct IErrorCorrections : IDispatch {
    // Like IHoming::initialise, this takes a setup file path as a caller-owned BSTR.
    virtual HRESULT STDMETHODCALLTYPE initialise(BSTR setupFile, std::int32_t* ok) = 0; // 1
    virtual HRESULT STDMETHODCALLTYPE reserved2() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved3() = 0;
    // readState and enable sit next to each other at slots 10 and 11. enable takes its switch by
    // value as a 32-bit integer and has no ok, so only its HRESULT reports failure.
    virtual HRESULT STDMETHODCALLTYPE readState(std::int32_t* state) = 0; // 4
    virtual HRESULT STDMETHODCALLTYPE enable(std::int32_t on) = 0;        // 5

protected:
    ~IErrorCorrections() = default;
};

// CoHoming
struct IHoming : IDispatch {
    // The out value here is named result, not ok, so the non-zero-on-success convention is not
    // asserted for it.
    virtual HRESULT STDMETHODCALLTYPE initialise(BSTR setupFile, std::int32_t* result) = 0; // 1

protected:
    ~IHoming() = default;
};

// CoUCC_axis_position_and_status
struct IUccAxisPositionAndStatus : IDispatch {
    // This interface puts lastError first (slot 7), ahead of the operations whose failures it
    // explains.
    virtual HRESULT STDMETHODCALLTYPE lastError(std::int32_t* code) = 0;                // 1
    // The position reads below take no link argument; the link is supplied once, through
    // initialise at position 3.
    virtual HRESULT STDMETHODCALLTYPE updateStatus(std::int32_t* ok) = 0;               // 2
    virtual HRESULT STDMETHODCALLTYPE initialise(IUccLink* link, std::int32_t* ok) = 0; // 3
    // Returns all three axis coordinates in one call. The ok value is separate from the HRESULT,
    // so a zero ok with S_OK still means the doubles are not to be used.
    virtual HRESULT STDMETHODCALLTYPE readPosition(double* x, double* y, double* z,
                                                   std::int32_t* ok) = 0; // 4
    virtual HRESULT STDMETHODCALLTYPE reserved5() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved6() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved7() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved8() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved9() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved14() = 0;
    // phcCompletion at position 15 and phcPreCheck at position 19 land in slots 21 and 25. The
    // three reserved entries between them hold the gap.
    virtual HRESULT STDMETHODCALLTYPE phcCompletion(std::int32_t* value) = 0; // 15
    virtual HRESULT STDMETHODCALLTYPE reserved16() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved17() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE phcPreCheck(std::int32_t* value) = 0; // 19
    virtual HRESULT STDMETHODCALLTYPE reserved20() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved21() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved22() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved23() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved24() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved25() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved26() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved27() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved28() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved29() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved30() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved31() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved32() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved33() = 0;
    // Its worked slot number is 6 + 34 = 40, the last entry of this vtable. status is a pointer to
    // unsigned bytes, unlike the 32-bit out values used elsewhere in this interface.
    virtual HRESULT STDMETHODCALLTYPE readExtendedStatus(std::uint8_t* status, std::int32_t* ok) = 0; // 34

protected:
    ~IUccAxisPositionAndStatus() = default;
};

// CoUCC_Home
struct IUccHome : IDispatch {
    // Receives the three objects it works with: the link, a position and status object and an
    // IHoming object. It has no ok or result out value, so only its HRESULT reports failure.
    virtual HRESULT STDMETHODCALLTYPE initialise(IUccLink* link, IUccAxisPositionAndStatus* positionStatus,
                                                 IHoming* homing) = 0;                            // 1
    // startHoming fills two 32-bit out values. homingStatus reports through one out value, and
    // stopHoming takes no arguments at all.
    virtual HRESULT STDMETHODCALLTYPE startHoming(std::int32_t* first, std::int32_t* second) = 0; // 2
    virtual HRESULT STDMETHODCALLTYPE homingStatus(std::int32_t* status) = 0;                     // 3
    virtual HRESULT STDMETHODCALLTYPE stopHoming() = 0;                                           // 4

protected:
    ~IUccHome() = default;
};

// CoUCC_PH10Commands
struct IUccPh10Commands : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE reserved1() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved2() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved3() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved4() = 0;
    // The first four positions are reserved, so moveTo is slot 11. It takes the two head angles by
    // value as doubles and reports the outcome through ok.
    virtual HRESULT STDMETHODCALLTYPE moveTo(double angleA, double angleB, std::int32_t* ok) = 0; // 5
    // Like IUccHome::initialise, this takes the link and the position and status object. It has no
    // ok, so its HRESULT is the only failure signal.
    virtual HRESULT STDMETHODCALLTYPE InitialiseObject(IUccLink* link,
                                                       IUccAxisPositionAndStatus* positionStatus) = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE setAutoMode(std::int32_t* ok) = 0;                                // 7
    virtual HRESULT STDMETHODCALLTYPE setManualMode(std::int32_t* ok) = 0;                              // 8
    // readAngles mirrors moveTo: the same two angles, returned by pointer, plus ok.
    virtual HRESULT STDMETHODCALLTYPE readAngles(double* angleA, double* angleB, std::int32_t* ok) = 0; // 9
    // All three arguments are 32-bit integers passed by value, and there is no ok. Any server-side
    // failure is reported only through errorCode at position 11.
    virtual HRESULT STDMETHODCALLTYPE setupPhc1050(std::int32_t first, std::int32_t probeTriggerEnable,
                                                   std::int32_t dampingEnable) = 0; // 10
    virtual HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) = 0;            // 11

protected:
    ~IUccPh10Commands() = default;
};

// CoUCC_scanning_probe_calibration
struct IUccScanningProbeCalibration : IDispatch {
    // prepare wires three other server objects into the calibration: the link, the position and
    // status object and an IUccScanningProbeCalibrationInformation. Each must already exist when
    // it is called.
    virtual HRESULT STDMETHODCALLTYPE prepare(IUccLink* link, IUccAxisPositionAndStatus* positionStatus,
                                              IUccScanningProbeCalibrationInformation* information,
                                              std::int32_t* ok) = 0; // 1
    virtual HRESULT STDMETHODCALLTYPE start() = 0;                   // 2
    virtual HRESULT STDMETHODCALLTYPE reserved3() = 0;
    virtual HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) = 0; // 4
    virtual HRESULT STDMETHODCALLTYPE reserved5() = 0;
    // The setters setC1 to setC7 sit on the even positions 6 to 18, with a reserved entry after
    // each. So setC1 is slot 12 and setC7 is slot 24, while setC8 stands apart at position 31,
    // slot 37.
    virtual HRESULT STDMETHODCALLTYPE setC1(double value) = 0; // 6
    virtual HRESULT STDMETHODCALLTYPE reserved7() = 0;
    virtual HRESULT STDMETHODCALLTYPE setC2(double value) = 0; // 8
    virtual HRESULT STDMETHODCALLTYPE reserved9() = 0;
    virtual HRESULT STDMETHODCALLTYPE setC3(double value) = 0; // 10
    virtual HRESULT STDMETHODCALLTYPE reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE setC4(double value) = 0; // 12
    virtual HRESULT STDMETHODCALLTYPE reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE setC5(double value) = 0; // 14
    virtual HRESULT STDMETHODCALLTYPE reserved15() = 0;
    virtual HRESULT STDMETHODCALLTYPE setC6(double value) = 0; // 16
    virtual HRESULT STDMETHODCALLTYPE reserved17() = 0;
    virtual HRESULT STDMETHODCALLTYPE setC7(double value) = 0; // 18
    virtual HRESULT STDMETHODCALLTYPE reserved19() = 0;
    // The index is a 32-bit integer here, while
    // IUccScanningProbeCalibrationInformation::axisResult and setA1 take an 8-bit index. Each call
    // must pass the width its own declaration names.
    virtual HRESULT STDMETHODCALLTYPE setV2(std::int32_t index, double value) = 0; // 20
    virtual HRESULT STDMETHODCALLTYPE reserved21() = 0;
    // Under COM rules the caller keeps ownership of this BSTR and frees it after the call.
    virtual HRESULT STDMETHODCALLTYPE setFileName(BSTR setupFile) = 0;    // 22
    virtual HRESULT STDMETHODCALLTYPE readState(std::int32_t* state) = 0; // 23
    virtual HRESULT STDMETHODCALLTYPE reserved24() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved25() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved26() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved27() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved28() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved29() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved30() = 0;
    virtual HRESULT STDMETHODCALLTYPE setC8(double value) = 0; // 31

protected:
    ~IUccScanningProbeCalibration() = default;
};

// CoUCC_scanning_probe_calibration_information
struct IUccScanningProbeCalibrationInformation : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE reserved1() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved2() = 0;
    // axisResult and setA1 take an unsigned 8-bit index, unlike setV1 and setK1 below, which take
    // a 32-bit index.
    virtual HRESULT STDMETHODCALLTYPE axisResult(std::uint8_t index, double* value) = 0; // 3
    virtual HRESULT STDMETHODCALLTYPE setA1(std::uint8_t index, double value) = 0;       // 4
    virtual HRESULT STDMETHODCALLTYPE readR1(double* value) = 0;                         // 5
    virtual HRESULT STDMETHODCALLTYPE setS2(double value) = 0;                           // 6
    virtual HRESULT STDMETHODCALLTYPE reserved7() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved8() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved9() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE setV1(std::int32_t index, double value) = 0; // 12
    virtual HRESULT STDMETHODCALLTYPE reserved13() = 0;
    // setM1 is the only setter here that takes a 32-bit integer rather than a double. Likewise,
    // readR3 at position 23 is the only reader that returns one.
    virtual HRESULT STDMETHODCALLTYPE setM1(std::int32_t value) = 0; // 14
    virtual HRESULT STDMETHODCALLTYPE reserved15() = 0;
    virtual HRESULT STDMETHODCALLTYPE setS1(double value) = 0; // 16
    virtual HRESULT STDMETHODCALLTYPE reserved17() = 0;
    virtual HRESULT STDMETHODCALLTYPE setK1(std::int32_t index, double value) = 0; // 18
    virtual HRESULT STDMETHODCALLTYPE reserved19() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved20() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved21() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved22() = 0;
    virtual HRESULT STDMETHODCALLTYPE readR3(std::int32_t* value) = 0; // 23
    virtual HRESULT STDMETHODCALLTYPE reserved24() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved25() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved26() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved27() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved28() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved29() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved30() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved31() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved32() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved33() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved34() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved35() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved36() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved37() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved38() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved39() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved40() = 0;
    // readR2 is position 41, which makes it slot 47. It is preceded by 18 reserved entries,
    // positions 23 through 40 except readR3 at 23.
    virtual HRESULT STDMETHODCALLTYPE readR2(double* value) = 0; // 41

protected:
    ~IUccScanningProbeCalibrationInformation() = default;
};

// CoUCC_cmd_blended_move
struct IUccCmdBlendedMove : IDispatch {
    // Moves to a single target point (x, y, z) using the given speed, touch speed and blend value.
    // Its failure number comes from errorCode at position 2.
    virtual HRESULT STDMETHODCALLTYPE execute(IUccLink* link, double speed, double touchSpeed,
                                              double blendValue, double x, double y, double z,
                                              std::int32_t* ok) = 0;     // 1
    virtual HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) = 0; // 2
    virtual HRESULT STDMETHODCALLTYPE reserved3() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved4() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved5() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved6() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved7() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved8() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved9() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved11() = 0;
    // This is the multi-point form at position 12 (slot 18). Its coordinates come as three
    // separate arrays that share the single count, so each of x, y and z must hold at least count
    // values.
    virtual HRESULT STDMETHODCALLTYPE executeArray(IUccLink* link, double speed, double touchSpeed,
                                                   double blendValue, const double* x, const double* y,
                                                   const double* z, std::int32_t count,
                                                   std::int32_t* ok) = 0; // 12

protected:
    ~IUccCmdBlendedMove() = default;
};

// CoUCC_cmd_disengage_servo_motors
struct IUccCmdDisengageServoMotors : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE execute(IUccLink* link, std::int32_t* ok) = 0; // 1
    virtual HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) = 0;             // 2

protected:
    ~IUccCmdDisengageServoMotors() = default;
};

// CoUCC_cmd_engage_servo_motors
struct IUccCmdEngageServoMotors : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE execute(IUccLink* link, std::int32_t* ok) = 0; // 1
    virtual HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) = 0;             // 2

protected:
    ~IUccCmdEngageServoMotors() = default;
};

// CoUCC_cmd_abort
struct IUccCmdAbort : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE execute(IUccLink* link, std::int32_t* ok) = 0; // 1
    virtual HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) = 0;             // 2

protected:
    ~IUccCmdAbort() = default;
};

// CoUCC_cmd_set_part_datum
struct IUccCmdSetPartDatum : IDispatch {
    // The axis is selected by an unsigned 8-bit value, and the datum value is passed as a double.
    virtual HRESULT STDMETHODCALLTYPE execute(IUccLink* link, std::uint8_t axis, double value,
                                              std::int32_t* ok) = 0;     // 1
    virtual HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) = 0; // 2

protected:
    ~IUccCmdSetPartDatum() = default;
};

// CoUCC_cmd_enter_positional_tolerance
struct IUccCmdEnterPositionalTolerance : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE execute(IUccLink* link, double tolerance, std::int32_t* ok) = 0; // 1
    virtual HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) = 0;                               // 2

protected:
    ~IUccCmdEnterPositionalTolerance() = default;
};

// CoUCC_cmd_joystick_enable
struct IUccCmdJoystickEnable : IDispatch {
    // The enable switch is an unsigned byte here, while IErrorCorrections::enable takes a 32-bit
    // integer. Callers must convert to the width each declaration names.
    virtual HRESULT STDMETHODCALLTYPE execute(IUccLink* link, std::uint8_t enable, std::int32_t* ok) = 0; // 1
    virtual HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) = 0;                                  // 2

protected:
    ~IUccCmdJoystickEnable() = default;
};

// CoUCC_cmd_read_system_status
struct IUccCmdReadSystemStatus : IDispatch {
    // After execute and errorCode, the readers take no link argument. Flags come back as single
    // bytes at positions 4 to 15, and machine values come back as doubles at positions 23 to 54;
    // for example, readXySquareness is slot 29 and readProbeProportionalGain is slot 60.
    virtual HRESULT STDMETHODCALLTYPE execute(IUccLink* link, std::int32_t* ok) = 0; // 1
    virtual HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) = 0;             // 2
    virtual HRESULT STDMETHODCALLTYPE reserved3() = 0;
    virtual HRESULT STDMETHODCALLTYPE readSystemUnits(std::uint8_t* value) = 0;        // 4
    virtual HRESULT STDMETHODCALLTYPE readMachineType(std::uint8_t* value) = 0;        // 5
    virtual HRESULT STDMETHODCALLTYPE readProbeType(std::uint8_t* value) = 0;          // 6
    virtual HRESULT STDMETHODCALLTYPE readProbeHeadType(std::uint8_t* value) = 0;      // 7
    virtual HRESULT STDMETHODCALLTYPE readAutoChanger(std::uint8_t* value) = 0;        // 8
    virtual HRESULT STDMETHODCALLTYPE readJoystickType(std::uint8_t* value) = 0;       // 9
    virtual HRESULT STDMETHODCALLTYPE readPencilMode(std::uint8_t* value) = 0;         // 10
    virtual HRESULT STDMETHODCALLTYPE readDatumStatus(std::uint8_t* value) = 0;        // 11
    virtual HRESULT STDMETHODCALLTYPE readErrorCorrections(std::uint8_t* value) = 0;   // 12
    virtual HRESULT STDMETHODCALLTYPE readProbeLimitOverride(std::uint8_t* value) = 0; // 13
    virtual HRESULT STDMETHODCALLTYPE readProbeCalibStatus(std::uint8_t* value) = 0;   // 14
    virtual HRESULT STDMETHODCALLTYPE readDataFiltering(std::uint8_t* value) = 0;      // 15
    virtual HRESULT STDMETHODCALLTYPE reserved16() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved17() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved19() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved20() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved21() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved22() = 0;
    virtual HRESULT STDMETHODCALLTYPE readXySquareness(double* value) = 0;          // 23
    virtual HRESULT STDMETHODCALLTYPE readYzSquareness(double* value) = 0;          // 24
    virtual HRESULT STDMETHODCALLTYPE readZxSquareness(double* value) = 0;          // 25
    virtual HRESULT STDMETHODCALLTYPE readOrthoVectorX0(double* value) = 0;         // 26
    virtual HRESULT STDMETHODCALLTYPE readOrthoVectorX1(double* value) = 0;         // 27
    virtual HRESULT STDMETHODCALLTYPE readOrthoVectorX2(double* value) = 0;         // 28
    virtual HRESULT STDMETHODCALLTYPE readOrthoVectorY0(double* value) = 0;         // 29
    virtual HRESULT STDMETHODCALLTYPE readOrthoVectorY1(double* value) = 0;         // 30
    virtual HRESULT STDMETHODCALLTYPE readOrthoVectorY2(double* value) = 0;         // 31
    virtual HRESULT STDMETHODCALLTYPE readOrthoVectorZ0(double* value) = 0;         // 32
    virtual HRESULT STDMETHODCALLTYPE readOrthoVectorZ1(double* value) = 0;         // 33
    virtual HRESULT STDMETHODCALLTYPE readOrthoVectorZ2(double* value) = 0;         // 34
    virtual HRESULT STDMETHODCALLTYPE readXFilterConstant1(double* value) = 0;      // 35
    virtual HRESULT STDMETHODCALLTYPE readXFilterConstant2(double* value) = 0;      // 36
    virtual HRESULT STDMETHODCALLTYPE readXFilterConstant3(double* value) = 0;      // 37
    virtual HRESULT STDMETHODCALLTYPE readXFilterConstant4(double* value) = 0;      // 38
    virtual HRESULT STDMETHODCALLTYPE readYFilterConstant1(double* value) = 0;      // 39
    virtual HRESULT STDMETHODCALLTYPE readYFilterConstant2(double* value) = 0;      // 40
    virtual HRESULT STDMETHODCALLTYPE readYFilterConstant3(double* value) = 0;      // 41
    virtual HRESULT STDMETHODCALLTYPE readYFilterConstant4(double* value) = 0;      // 42
    virtual HRESULT STDMETHODCALLTYPE readZFilterConstant1(double* value) = 0;      // 43
    virtual HRESULT STDMETHODCALLTYPE readZFilterConstant2(double* value) = 0;      // 44
    virtual HRESULT STDMETHODCALLTYPE readZFilterConstant3(double* value) = 0;      // 45
    virtual HRESULT STDMETHODCALLTYPE readZFilterConstant4(double* value) = 0;      // 46
    virtual HRESULT STDMETHODCALLTYPE readProbeFilterConstant1(double* value) = 0;  // 47
    virtual HRESULT STDMETHODCALLTYPE readProbeFilterConstant2(double* value) = 0;  // 48
    virtual HRESULT STDMETHODCALLTYPE readProbeFilterConstant3(double* value) = 0;  // 49
    virtual HRESULT STDMETHODCALLTYPE readProbeFilterConstant4(double* value) = 0;  // 50
    virtual HRESULT STDMETHODCALLTYPE readXProportionalGain(double* value) = 0;     // 51
    virtual HRESULT STDMETHODCALLTYPE readYProportionalGain(double* value) = 0;     // 52
    virtual HRESULT STDMETHODCALLTYPE readZProportionalGain(double* value) = 0;     // 53
    virtual HRESULT STDMETHODCALLTYPE readProbeProportionalGain(double* value) = 0; // 54

protected:
    ~IUccCmdReadSystemStatus() = default;
};

// CoUCC_cmd_circular_move
struct IUccCmdCircularMove : IDispatch {
    // Takes the sweep angle and speed, the circle centre as three doubles, and the axis direction
    // as three doubles (I, J, K). All are passed by value, before the ok out value.
    virtual HRESULT STDMETHODCALLTYPE execute(IUccLink* link, double angle, double speed, double centreX,
                                              double centreY, double centreZ, double axisI, double axisJ,
                                              double axisK, std::int32_t* ok) = 0; // 1
    virtual HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) = 0;           // 2

protected:
    ~IUccCmdCircularMove() = default;
};

// CoUCC_cmd_enter_backoff_parameters
struct IUccCmdEnterBackoffParameters : IDispatch {
    // Backoff speed and distance are both doubles passed by value.
    virtual HRESULT STDMETHODCALLTYPE execute(IUccLink* link, double backoffSpeed, double backoffDistance,
                                              std::int32_t* ok) = 0;     // 1
    virtual HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) = 0; // 2

protected:
    ~IUccCmdEnterBackoffParameters() = default;
};

// CoUCC_cmd_mcu_read_status
struct IUccCmdMcuReadStatus : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE execute(IUccLink* link, std::int32_t* ok) = 0; // 1
    virtual HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) = 0;             // 2
    virtual HRESULT STDMETHODCALLTYPE reserved3() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved4() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved5() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved6() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved7() = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved8() = 0;
    // Of this object's readers, only mcuMode (slot 15) and mcuType (slot 17) are named. Both
    // return 32-bit integers.
    virtual HRESULT STDMETHODCALLTYPE mcuMode(std::int32_t* mode) = 0; // 9
    virtual HRESULT STDMETHODCALLTYPE reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE mcuType(std::int32_t* type) = 0; // 11

protected:
    ~IUccCmdMcuReadStatus() = default;
};

// CoUCC_cmd_mcu_set_mode
struct IUccCmdMcuSetMode : IDispatch {
    // The mode is an unsigned byte, while the accompanying constant is a 32-bit integer.
    virtual HRESULT STDMETHODCALLTYPE execute(IUccLink* link, std::uint8_t mode, std::int32_t constant,
                                              std::int32_t* ok) = 0;     // 1
    virtual HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) = 0; // 2

protected:
    ~IUccCmdMcuSetMode() = default;
};

// CoUCC_cmd_joystick_read_enable_state
struct IUccCmdJoystickReadEnableState : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE execute(IUccLink* link, std::int32_t* ok) = 0; // 1
    virtual HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) = 0;             // 2
    // Returns the joystick enable state as a single unsigned byte, matching the byte width used by
    // IUccCmdJoystickEnable::execute.
    virtual HRESULT STDMETHODCALLTYPE enableState(std::uint8_t* state) = 0;          // 3

protected:
    ~IUccCmdJoystickReadEnableState() = default;
};

} // namespace zmk
