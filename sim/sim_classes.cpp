// The simulated UCC server classes. Each operation is one call of the common answering path with its in
// arguments and out places (see sim_behaviours.h); placeholder operations are recorded and answer
// E_NOTIMPL.

#include "sim_classes.h"
#include "sim_object.h"

#include <limits>
#include <new>

namespace uccsim {
namespace {

// The MCU state object. makeSimObject has no class id for it; it is built only by makeMcuState,
// and readMcuState's CallOut has a place for it that, by that field's rule, is filled only when
// the ok flag is set. Each operation here takes no in arguments and writes one 32-bit integer
// through CallOut::reads, so no ok flag gates the write. The reserved slots between the reads keep
// the interface's order and have no in arguments or out places.
class SimUccMcuState final : public SimObject<zmk::IUccMcuState> {
public:
    // The first argument is the class name this object is recorded under and the second is the
    // interface id. The texts passed to answer below are the operation names. A behaviour row is
    // looked up by class name and operation name, so changing either text moves the operation away
    // from its row and its script.
    SimUccMcuState() : SimObject("MCUState", zmk::iidIDispatch) {}

    // With no in arguments the recorded texts and numbers are empty. The scripted value goes
    // through putNumber into an int32 place: 2.9 is truncated to 2, 3e9 is clamped to 2147483647,
    // -1e12 is clamped to -2147483648, NaN becomes 0, and a null value pointer is skipped rather
    // than written.
    HRESULT STDMETHODCALLTYPE mcuValue1(std::int32_t* value) override {
        return guarded([&] { return answer("mcuValue1", {}, CallOut::reads(value)); });
    }
    // reserved receives only the operation name, so the call has no in arguments to record and no
    // out places for a script or a row to fill.
    HRESULT STDMETHODCALLTYPE reserved2() override { return reserved("reserved2"); }
    HRESULT STDMETHODCALLTYPE mcuValue3(std::int32_t* value) override {
        return guarded([&] { return answer("mcuValue3", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE reserved4() override { return reserved("reserved4"); }
    HRESULT STDMETHODCALLTYPE mcuValue5(std::int32_t* value) override {
        return guarded([&] { return answer("mcuValue5", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE reserved6() override { return reserved("reserved6"); }
    HRESULT STDMETHODCALLTYPE mcuValue7(std::int32_t* value) override {
        return guarded([&] { return answer("mcuValue7", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE reserved8() override { return reserved("reserved8"); }
    HRESULT STDMETHODCALLTYPE reserved9() override { return reserved("reserved9"); }
    HRESULT STDMETHODCALLTYPE reserved10() override { return reserved("reserved10"); }
    HRESULT STDMETHODCALLTYPE reserved11() override { return reserved("reserved11"); }
    HRESULT STDMETHODCALLTYPE reserved12() override { return reserved("reserved12"); }
    HRESULT STDMETHODCALLTYPE reserved13() override { return reserved("reserved13"); }
    HRESULT STDMETHODCALLTYPE reserved14() override { return reserved("reserved14"); }
    HRESULT STDMETHODCALLTYPE reserved15() override { return reserved("reserved15"); }
    HRESULT STDMETHODCALLTYPE reserved16() override { return reserved("reserved16"); }
    HRESULT STDMETHODCALLTYPE reserved17() override { return reserved("reserved17"); }
    HRESULT STDMETHODCALLTYPE reserved18() override { return reserved("reserved18"); }
    HRESULT STDMETHODCALLTYPE reserved19() override { return reserved("reserved19"); }
    HRESULT STDMETHODCALLTYPE reserved20() override { return reserved("reserved20"); }
    // Like mcuValue1, this is a plain unconditional read. A script must use this exact operation
    // text to set its value, because each numbered read is a separate operation.
    HRESULT STDMETHODCALLTYPE mcuValue21(std::int32_t* value) override {
        return guarded([&] { return answer("mcuValue21", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE reserved22() override { return reserved("reserved22"); }
    HRESULT STDMETHODCALLTYPE mcuValue23(std::int32_t* value) override {
        return guarded([&] { return answer("mcuValue23", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE reserved24() override { return reserved("reserved24"); }
    HRESULT STDMETHODCALLTYPE reserved25() override { return reserved("reserved25"); }
    HRESULT STDMETHODCALLTYPE reserved26() override { return reserved("reserved26"); }
    HRESULT STDMETHODCALLTYPE reserved27() override { return reserved("reserved27"); }
    HRESULT STDMETHODCALLTYPE reserved28() override { return reserved("reserved28"); }
    HRESULT STDMETHODCALLTYPE reserved29() override { return reserved("reserved29"); }
    HRESULT STDMETHODCALLTYPE reserved30() override { return reserved("reserved30"); }
    HRESULT STDMETHODCALLTYPE reserved31() override { return reserved("reserved31"); }
    HRESULT STDMETHODCALLTYPE reserved32() override { return reserved("reserved32"); }
    HRESULT STDMETHODCALLTYPE reserved33() override { return reserved("reserved33"); }
    HRESULT STDMETHODCALLTYPE reserved34() override { return reserved("reserved34"); }
    HRESULT STDMETHODCALLTYPE reserved35() override { return reserved("reserved35"); }
    HRESULT STDMETHODCALLTYPE reserved36() override { return reserved("reserved36"); }
    HRESULT STDMETHODCALLTYPE reserved37() override { return reserved("reserved37"); }
    HRESULT STDMETHODCALLTYPE reserved38() override { return reserved("reserved38"); }
    HRESULT STDMETHODCALLTYPE reserved39() override { return reserved("reserved39"); }
    HRESULT STDMETHODCALLTYPE reserved40() override { return reserved("reserved40"); }
    HRESULT STDMETHODCALLTYPE reserved41() override { return reserved("reserved41"); }
    HRESULT STDMETHODCALLTYPE reserved42() override { return reserved("reserved42"); }
    HRESULT STDMETHODCALLTYPE reserved43() override { return reserved("reserved43"); }
    HRESULT STDMETHODCALLTYPE reserved44() override { return reserved("reserved44"); }
    HRESULT STDMETHODCALLTYPE reserved45() override { return reserved("reserved45"); }
    HRESULT STDMETHODCALLTYPE reserved46() override { return reserved("reserved46"); }
    HRESULT STDMETHODCALLTYPE reserved47() override { return reserved("reserved47"); }
    HRESULT STDMETHODCALLTYPE reserved48() override { return reserved("reserved48"); }
    HRESULT STDMETHODCALLTYPE reserved49() override { return reserved("reserved49"); }
    HRESULT STDMETHODCALLTYPE reserved50() override { return reserved("reserved50"); }
    HRESULT STDMETHODCALLTYPE reserved51() override { return reserved("reserved51"); }
    HRESULT STDMETHODCALLTYPE reserved52() override { return reserved("reserved52"); }
    // Last slot of the interface. Because it uses CallOut::reads, the written value does not
    // depend on an ok flag. A script can still make the read fail only through the HRESULT part of
    // its answer.
    HRESULT STDMETHODCALLTYPE mcuValue53(std::int32_t* value) override {
        return guarded([&] { return answer("mcuValue53", {}, CallOut::reads(value)); });
    }
};

// The error text service. It has one operation that turns a code into text. It has no ok flag and
// no numeric value places.
class SimUccError final : public SimObject<zmk::IUccError> {
public:
    SimUccError() : SimObject("CoUCC_error", zmk::iidUccError) {}

    // The CallOut is built by hand because none of the factory helpers sets the text place. hasOk
    // and errorQuery keep their false defaults. The code becomes the only in argument:
    // errorText(-5, ...) records the text "-5" and the number -5, which a row reads at index 0 of
    // numbers.
    HRESULT STDMETHODCALLTYPE errorText(std::int32_t code, BSTR* text) override {
        return guarded([&] {
            CallOut out;
            out.text = text;
            return answer("errorText", ins(code), out);
        });
    }
};

// The link object. Most command classes below take it as their first in argument. There it is
// recorded only as its objectLabel text with a NaN number, so rows cannot read a value from it.
class SimUccLink final : public SimObject<zmk::IUccLink> {
public:
    SimUccLink() : SimObject("CoUCC_link", zmk::iidUccLink) {}

    // An ok flag with no further values, so the ok flag is the whole answer. A row that refuses
    // the call sets it to 0 and supplies an error code for lastError to report.
    HRESULT STDMETHODCALLTYPE Open(std::int32_t* ok) override {
        return guarded([&] { return answer("Open", {}, CallOut::okFlag(ok)); });
    }
    HRESULT STDMETHODCALLTYPE reserved2() override { return reserved("reserved2"); }
    HRESULT STDMETHODCALLTYPE reserved3() override { return reserved("reserved3"); }
    HRESULT STDMETHODCALLTYPE reserved4() override { return reserved("reserved4"); }
    // Same shape as Open. The two are separate operations with their own scripts, so opening the
    // link and resetting it can be answered independently.
    HRESULT STDMETHODCALLTYPE Reset(std::int32_t* ok) override {
        return guarded([&] { return answer("Reset", {}, CallOut::okFlag(ok)); });
    }
    HRESULT STDMETHODCALLTYPE reserved6() override { return reserved("reserved6"); }
    // okFlag deduces T as int16_t, so the result goes to the int16 alternative of Place and is
    // clamped to -32768..32767. A scripted 40000 is written as 32767, and -1 stays -1. Any
    // non-zero result counts as the ok flag for values, but this call has none.
    HRESULT STDMETHODCALLTYPE SearchAndSetAddress(std::int16_t* result) override {
        return guarded([&] { return answer("SearchAndSetAddress", {}, CallOut::okFlag(result)); });
    }
    HRESULT STDMETHODCALLTYPE reserved8() override { return reserved("reserved8"); }
    // errorCode marks the call as an error query and gives it only the code place. It has no ok
    // flag and no values, so the written code comes straight from the scripted answer or from a
    // row.
    HRESULT STDMETHODCALLTYPE lastError(std::int32_t* code) override {
        return guarded([&] { return answer("lastError", {}, CallOut::errorCode(code)); });
    }
};

// The MCU assessor. readMcuState hands out a state object, and attach records the link it is
// given. attach has no out place, so a row can only fail it through the HRESULT.
class SimUccMcuAssessor final : public SimObject<zmk::IUccMcuAssessor> {
public:
    SimUccMcuAssessor() : SimObject("CoUCC_MCUAssessor", zmk::iidUccMcuAssessor) {}

    // The state place is added after okFlag, so both the ok pointer and the state pointer travel
    // in one CallOut. By the mcuState field's rule, the object is made only when the ok flag is
    // non-zero. A refused read therefore yields no state object even if the caller passed a valid
    // place.
    HRESULT STDMETHODCALLTYPE readMcuState(zmk::IUccMcuState** state, std::int32_t* ok) override {
        return guarded([&] {
            CallOut out = CallOut::okFlag(ok);
            out.mcuState = state;
            return answer("readMcuState", {}, out);
        });
    }
    // ins(link) needs IUccLink to derive from IUnknown. That selects addArg's object branch, which
    // records an objectLabel text and a NaN number. Any other pointer type would reach the last
    // branch, which casts the value to double, and that does not compile for a pointer.
    HRESULT STDMETHODCALLTYPE attach(zmk::IUccLink* link) override {
        return guarded([&] { return answer("attach", ins(link), CallOut::none()); });
    }
};

// Configuration. Two ok-flag operations, an error query and initialiseObject, set among reserved
// slots.
class SimUccConfiguration final : public SimObject<zmk::IUccConfiguration> {
public:
    SimUccConfiguration() : SimObject("CoUCC_configuration", zmk::iidUccConfiguration) {}

    HRESULT STDMETHODCALLTYPE reserved1() override { return reserved("reserved1"); }
    // Separate operation from configureForMetrology. A test can refuse one and accept the other by
    // scripting each name on its own.
    HRESULT STDMETHODCALLTYPE configureController(std::int32_t* ok) override {
        return guarded([&] { return answer("configureController", {}, CallOut::okFlag(ok)); });
    }
    HRESULT STDMETHODCALLTYPE configureForMetrology(std::int32_t* ok) override {
        return guarded([&] { return answer("configureForMetrology", {}, CallOut::okFlag(ok)); });
    }
    HRESULT STDMETHODCALLTYPE reserved4() override { return reserved("reserved4"); }
    HRESULT STDMETHODCALLTYPE lastError(std::int32_t* code) override {
        return guarded([&] { return answer("lastError", {}, CallOut::errorCode(code)); });
    }
    HRESULT STDMETHODCALLTYPE reserved6() override { return reserved("reserved6"); }
    HRESULT STDMETHODCALLTYPE reserved7() override { return reserved("reserved7"); }
    // The four in arguments are recorded in declaration order. For example, a link, a null
    // setupFile, 1 and 0 give texts [label, "null", "1", "0"] and numbers [NaN, NaN, 1, 0]. A row
    // therefore finds firstOption at numbers[2] and secondOption at numbers[3].
    HRESULT STDMETHODCALLTYPE initialiseObject(zmk::IUccLink* link, BSTR setupFile, std::int32_t firstOption,
                                               std::int32_t secondOption, std::int32_t* ok) override {
        return guarded([&] {
            return answer("initialiseObject", ins(link, setupFile, firstOption, secondOption),
                          CallOut::okFlag(ok));
        });
    }
};

// Error corrections. It has an initialise with an ok flag, an unconditional state read, and an
// enable switch with no out place.
class SimErrorCorrections final : public SimObject<zmk::IErrorCorrections> {
public:
    SimErrorCorrections() : SimObject("CoError_corrections", zmk::iidErrorCorrections) {}

    // setupFile is recorded in quotes via bstrToUtf8, or as null when absent. Its number is NaN
    // either way, so a row can only look at the text.
    HRESULT STDMETHODCALLTYPE initialise(BSTR setupFile, std::int32_t* ok) override {
        return guarded([&] { return answer("initialise", ins(setupFile), CallOut::okFlag(ok)); });
    }
    HRESULT STDMETHODCALLTYPE reserved2() override { return reserved("reserved2"); }
    HRESULT STDMETHODCALLTYPE reserved3() override { return reserved("reserved3"); }
    // readState uses reads, so the state is written whether or not any earlier initialise was
    // accepted. This object keeps no state between calls unless a row or the script keeps it.
    HRESULT STDMETHODCALLTYPE readState(std::int32_t* state) override {
        return guarded([&] { return answer("readState", {}, CallOut::reads(state)); });
    }
    // on is recorded both as text and as a number, so enable(1) gives "1" and 1.0. With
    // CallOut::none() there is no place to write, and a row can affect the caller only through the
    // HRESULT.
    HRESULT STDMETHODCALLTYPE enable(std::int32_t on) override {
        return guarded([&] { return answer("enable", ins(on), CallOut::none()); });
    }
};

// Homing set-up. Its single initialise writes result with CallOut::reads, not okFlag, so the value
// is written without the ok rule. A row cannot refuse it by setting an ok flag to 0.
class SimHoming final : public SimObject<zmk::IHoming> {
public:
    SimHoming() : SimObject("CoHoming", zmk::iidHoming) {}

    HRESULT STDMETHODCALLTYPE initialise(BSTR setupFile, std::int32_t* result) override {
        return guarded([&] { return answer("initialise", ins(setupFile), CallOut::reads(result)); });
    }
};

// Axis position and status. It has an error query, ok-flag operations, position reads gated by ok,
// two unconditional reads and an eight-byte extended status.
class SimUccAxisPositionAndStatus final : public SimObject<zmk::IUccAxisPositionAndStatus> {
public:
    SimUccAxisPositionAndStatus()
        : SimObject("CoUCC_axis_position_and_status", zmk::iidUccAxisPositionAndStatus) {}

    HRESULT STDMETHODCALLTYPE lastError(std::int32_t* code) override {
        return guarded([&] { return answer("lastError", {}, CallOut::errorCode(code)); });
    }
    // updateStatus carries only the ok flag. Values read later through readPosition are scripted
    // or supplied per call, so they are not tied to this call.
    HRESULT STDMETHODCALLTYPE updateStatus(std::int32_t* ok) override {
        return guarded([&] { return answer("updateStatus", {}, CallOut::okFlag(ok)); });
    }
    // The link is recorded as an object label with a NaN number. The ok flag is the only out
    // place.
    HRESULT STDMETHODCALLTYPE initialise(zmk::IUccLink* link, std::int32_t* ok) override {
        return guarded([&] { return answer("initialise", ins(link), CallOut::okFlag(ok)); });
    }
    // with(x, y, z) appends the three double places after the ok flag, as values 0, 1 and 2 in
    // that order. They are written only when ok ends up non-zero, so a refused read leaves x, y
    // and z untouched. As doubles they take the number as it is, with no clamping, and NaN stays
    // NaN.
    HRESULT STDMETHODCALLTYPE readPosition(double* x, double* y, double* z, std::int32_t* ok) override {
        return guarded([&] { return answer("readPosition", {}, CallOut::okFlag(ok).with(x, y, z)); });
    }
    HRESULT STDMETHODCALLTYPE reserved5() override { return reserved("reserved5"); }
    HRESULT STDMETHODCALLTYPE reserved6() override { return reserved("reserved6"); }
    HRESULT STDMETHODCALLTYPE reserved7() override { return reserved("reserved7"); }
    HRESULT STDMETHODCALLTYPE reserved8() override { return reserved("reserved8"); }
    HRESULT STDMETHODCALLTYPE reserved9() override { return reserved("reserved9"); }
    HRESULT STDMETHODCALLTYPE reserved10() override { return reserved("reserved10"); }
    HRESULT STDMETHODCALLTYPE reserved11() override { return reserved("reserved11"); }
    HRESULT STDMETHODCALLTYPE reserved12() override { return reserved("reserved12"); }
    HRESULT STDMETHODCALLTYPE reserved13() override { return reserved("reserved13"); }
    HRESULT STDMETHODCALLTYPE reserved14() override { return reserved("reserved14"); }
    // phcCompletion and phcPreCheck are plain int32 reads with no ok flag. Their clamping follows
    // putNumber, so a scripted 1.5 reads as 1.
    HRESULT STDMETHODCALLTYPE phcCompletion(std::int32_t* value) override {
        return guarded([&] { return answer("phcCompletion", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE reserved16() override { return reserved("reserved16"); }
    HRESULT STDMETHODCALLTYPE reserved17() override { return reserved("reserved17"); }
    HRESULT STDMETHODCALLTYPE reserved18() override { return reserved("reserved18"); }
    HRESULT STDMETHODCALLTYPE phcPreCheck(std::int32_t* value) override {
        return guarded([&] { return answer("phcPreCheck", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE reserved20() override { return reserved("reserved20"); }
    HRESULT STDMETHODCALLTYPE reserved21() override { return reserved("reserved21"); }
    HRESULT STDMETHODCALLTYPE reserved22() override { return reserved("reserved22"); }
    HRESULT STDMETHODCALLTYPE reserved23() override { return reserved("reserved23"); }
    HRESULT STDMETHODCALLTYPE reserved24() override { return reserved("reserved24"); }
    HRESULT STDMETHODCALLTYPE reserved25() override { return reserved("reserved25"); }
    HRESULT STDMETHODCALLTYPE reserved26() override { return reserved("reserved26"); }
    HRESULT STDMETHODCALLTYPE reserved27() override { return reserved("reserved27"); }
    HRESULT STDMETHODCALLTYPE reserved28() override { return reserved("reserved28"); }
    HRESULT STDMETHODCALLTYPE reserved29() override { return reserved("reserved29"); }
    HRESULT STDMETHODCALLTYPE reserved30() override { return reserved("reserved30"); }
    HRESULT STDMETHODCALLTYPE reserved31() override { return reserved("reserved31"); }
    HRESULT STDMETHODCALLTYPE reserved32() override { return reserved("reserved32"); }
    HRESULT STDMETHODCALLTYPE reserved33() override { return reserved("reserved33"); }
    // withBytes adds eight separate uint8 places, status[0] to status[7], so the caller's buffer
    // must hold at least eight bytes. Each byte is clamped to 0..255, so 300 becomes 255 and -1
    // becomes 0. A null status still adds eight null places, which are skipped. This keeps eight
    // values in every case, all written only when ok is non-zero.
    HRESULT STDMETHODCALLTYPE readExtendedStatus(std::uint8_t* status, std::int32_t* ok) override {
        return guarded(
            [&] { return answer("readExtendedStatus", {}, CallOut::okFlag(ok).withBytes(status, 8)); });
    }
};

// Homing control. initialise records three objects, and startHoming, homingStatus and stopHoming
// drive and read the homing state.
class SimUccHome final : public SimObject<zmk::IUccHome> {
public:
    SimUccHome() : SimObject("CoUCC_Home", zmk::iidUccHome) {}

    // All three objects are recorded as labels with NaN numbers, and there is no out place. A row
    // can only fail this call through the HRESULT.
    HRESULT STDMETHODCALLTYPE initialise(zmk::IUccLink* link, zmk::IUccAxisPositionAndStatus* positionStatus,
                                         zmk::IHoming* homing) override {
        return guarded(
            [&] { return answer("initialise", ins(link, positionStatus, homing), CallOut::none()); });
    }
    // The two int32 pointers are in arguments that addArg reads through. Pointers to 4 and null
    // record the texts "4" and "null" and the numbers 4 and NaN. CallOut::none() means nothing is
    // written back through them.
    HRESULT STDMETHODCALLTYPE startHoming(std::int32_t* first, std::int32_t* second) override {
        return guarded([&] { return answer("startHoming", ins(first, second), CallOut::none()); });
    }
    // homingStatus is an unconditional int32 read. Each poll is a new call, so a script can give
    // successive calls different statuses.
    HRESULT STDMETHODCALLTYPE homingStatus(std::int32_t* status) override {
        return guarded([&] { return answer("homingStatus", {}, CallOut::reads(status)); });
    }
    // No in arguments and no out places. Only the recording of the call and its HRESULT are
    // visible to the caller.
    HRESULT STDMETHODCALLTYPE stopHoming() override {
        return guarded([&] { return answer("stopHoming", {}, CallOut::none()); });
    }
};

// Commands for the PH10 head. It covers a two-angle move, set-up with the link and position
// status, mode switches, an angle read gated by ok, a set-up with three integers and an error
// query.
class SimUccPh10Commands final : public SimObject<zmk::IUccPh10Commands> {
public:
    SimUccPh10Commands() : SimObject("CoUCC_PH10Commands", zmk::iidUccPh10Commands) {}

    HRESULT STDMETHODCALLTYPE reserved1() override { return reserved("reserved1"); }
    HRESULT STDMETHODCALLTYPE reserved2() override { return reserved("reserved2"); }
    HRESULT STDMETHODCALLTYPE reserved3() override { return reserved("reserved3"); }
    HRESULT STDMETHODCALLTYPE reserved4() override { return reserved("reserved4"); }
    // The angles are recorded as text with %.6g and as full doubles. moveTo(12.3456789, 1e7, ...)
    // records the texts "12.3457" and "1e+07" while numbers keep 12.3456789 and 10000000, so rows
    // see the exact values.
    HRESULT STDMETHODCALLTYPE moveTo(double angleA, double angleB, std::int32_t* ok) override {
        return guarded([&] { return answer("moveTo", ins(angleA, angleB), CallOut::okFlag(ok)); });
    }
    // Two object arguments and no out place. Its operation text begins with a capital letter,
    // unlike initialiseObject in the configuration class, and scripts must use it exactly as
    // written.
    HRESULT STDMETHODCALLTYPE InitialiseObject(zmk::IUccLink* link,
                                               zmk::IUccAxisPositionAndStatus* positionStatus) override {
        return guarded(
            [&] { return answer("InitialiseObject", ins(link, positionStatus), CallOut::none()); });
    }
    HRESULT STDMETHODCALLTYPE setAutoMode(std::int32_t* ok) override {
        return guarded([&] { return answer("setAutoMode", {}, CallOut::okFlag(ok)); });
    }
    HRESULT STDMETHODCALLTYPE setManualMode(std::int32_t* ok) override {
        return guarded([&] { return answer("setManualMode", {}, CallOut::okFlag(ok)); });
    }
    // angleA is value 0 and angleB is value 1, both written only when the ok flag is non-zero.
    HRESULT STDMETHODCALLTYPE readAngles(double* angleA, double* angleB, std::int32_t* ok) override {
        return guarded([&] { return answer("readAngles", {}, CallOut::okFlag(ok).with(angleA, angleB)); });
    }
    // Three int32 in arguments and nothing written back. numbers[1] is probeTriggerEnable and
    // numbers[2] is dampingEnable for any row that reads them.
    HRESULT STDMETHODCALLTYPE setupPhc1050(std::int32_t first, std::int32_t probeTriggerEnable,
                                           std::int32_t dampingEnable) override {
        return guarded([&] {
            return answer("setupPhc1050", ins(first, probeTriggerEnable, dampingEnable), CallOut::none());
        });
    }
    // An error query like lastError in the other classes, but registered under the operation name
    // errorCode. A script for lastError does not apply here.
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        return guarded([&] { return answer("errorCode", {}, CallOut::errorCode(code)); });
    }
};

// Scanning probe calibration. prepare takes the objects, start runs it, numbered setters record
// doubles, and readState reports back.
class SimUccScanningProbeCalibration final : public SimObject<zmk::IUccScanningProbeCalibration> {
public:
    SimUccScanningProbeCalibration()
        : SimObject("CoUCC_scanning_probe_calibration", zmk::iidUccScanningProbeCalibration) {}

    // link, positionStatus and information are all objects, so numbers[0..2] are NaN. The ok flag
    // is the only out place.
    HRESULT STDMETHODCALLTYPE prepare(zmk::IUccLink* link, zmk::IUccAxisPositionAndStatus* positionStatus,
                                      zmk::IUccScanningProbeCalibrationInformation* information,
                                      std::int32_t* ok) override {
        return guarded(
            [&] { return answer("prepare", ins(link, positionStatus, information), CallOut::okFlag(ok)); });
    }
    // No in arguments and no out place. Whether a later readState changes after start depends only
    // on the script or a row.
    HRESULT STDMETHODCALLTYPE start() override {
        return guarded([&] { return answer("start", {}, CallOut::none()); });
    }
    HRESULT STDMETHODCALLTYPE reserved3() override { return reserved("reserved3"); }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        return guarded([&] { return answer("errorCode", {}, CallOut::errorCode(code)); });
    }
    HRESULT STDMETHODCALLTYPE reserved5() override { return reserved("reserved5"); }
    // value is recorded as rounded text and as an exact number. setC1(0.1234567) gives the text
    // "0.123457" and the number 0.1234567, so comparing recorded texts hides differences past six
    // significant digits.
    HRESULT STDMETHODCALLTYPE setC1(double value) override {
        return guarded([&] { return answer("setC1", ins(value), CallOut::none()); });
    }
    HRESULT STDMETHODCALLTYPE reserved7() override { return reserved("reserved7"); }
    HRESULT STDMETHODCALLTYPE setC2(double value) override {
        return guarded([&] { return answer("setC2", ins(value), CallOut::none()); });
    }
    HRESULT STDMETHODCALLTYPE reserved9() override { return reserved("reserved9"); }
    HRESULT STDMETHODCALLTYPE setC3(double value) override {
        return guarded([&] { return answer("setC3", ins(value), CallOut::none()); });
    }
    HRESULT STDMETHODCALLTYPE reserved11() override { return reserved("reserved11"); }
    HRESULT STDMETHODCALLTYPE setC4(double value) override {
        return guarded([&] { return answer("setC4", ins(value), CallOut::none()); });
    }
    HRESULT STDMETHODCALLTYPE reserved13() override { return reserved("reserved13"); }
    HRESULT STDMETHODCALLTYPE setC5(double value) override {
        return guarded([&] { return answer("setC5", ins(value), CallOut::none()); });
    }
    HRESULT STDMETHODCALLTYPE reserved15() override { return reserved("reserved15"); }
    HRESULT STDMETHODCALLTYPE setC6(double value) override {
        return guarded([&] { return answer("setC6", ins(value), CallOut::none()); });
    }
    HRESULT STDMETHODCALLTYPE reserved17() override { return reserved("reserved17"); }
    HRESULT STDMETHODCALLTYPE setC7(double value) override {
        return guarded([&] { return answer("setC7", ins(value), CallOut::none()); });
    }
    HRESULT STDMETHODCALLTYPE reserved19() override { return reserved("reserved19"); }
    // index comes first and is recorded as an integer text, and value is a double. setV2(3, 0.5)
    // records "3" and "0.5" with numbers 3 and 0.5.
    HRESULT STDMETHODCALLTYPE setV2(std::int32_t index, double value) override {
        return guarded([&] { return answer("setV2", ins(index, value), CallOut::none()); });
    }
    HRESULT STDMETHODCALLTYPE reserved21() override { return reserved("reserved21"); }
    // A null setupFile is recorded as the text null. A non-null one is recorded in quotes after
    // UTF-8 conversion, and its number is NaN either way.
    HRESULT STDMETHODCALLTYPE setFileName(BSTR setupFile) override {
        return guarded([&] { return answer("setFileName", ins(setupFile), CallOut::none()); });
    }
    // readState is an unconditional int32 read with no ok flag. It shares its name with readState
    // in the error corrections class, but the two are answered separately under their own class
    // names.
    HRESULT STDMETHODCALLTYPE readState(std::int32_t* state) override {
        return guarded([&] { return answer("readState", {}, CallOut::reads(state)); });
    }
    HRESULT STDMETHODCALLTYPE reserved24() override { return reserved("reserved24"); }
    HRESULT STDMETHODCALLTYPE reserved25() override { return reserved("reserved25"); }
    HRESULT STDMETHODCALLTYPE reserved26() override { return reserved("reserved26"); }
    HRESULT STDMETHODCALLTYPE reserved27() override { return reserved("reserved27"); }
    HRESULT STDMETHODCALLTYPE reserved28() override { return reserved("reserved28"); }
    HRESULT STDMETHODCALLTYPE reserved29() override { return reserved("reserved29"); }
    HRESULT STDMETHODCALLTYPE reserved30() override { return reserved("reserved30"); }
    // setC8 sits after the reserved slots but records the same way as setC1 to setC7.
    HRESULT STDMETHODCALLTYPE setC8(double value) override {
        return guarded([&] { return answer("setC8", ins(value), CallOut::none()); });
    }
};

// Calibration information object. It is passed to prepare as an object argument, and its own reads
// and setters are recorded under its class name.
class SimUccScanningProbeCalibrationInformation final
    : public SimObject<zmk::IUccScanningProbeCalibrationInformation> {
public:
    SimUccScanningProbeCalibrationInformation()
        : SimObject("CoUCC_scanning_probe_calibration_information",
                    zmk::iidUccScanningProbeCalibrationInformation) {}

    HRESULT STDMETHODCALLTYPE reserved1() override { return reserved("reserved1"); }
    HRESULT STDMETHODCALLTYPE reserved2() override { return reserved("reserved2"); }
    // index is a uint8_t, and argText widens it to unsigned, so 7 is recorded as "7" rather than
    // as a character. The result is a double place written unconditionally and without clamping.
    HRESULT STDMETHODCALLTYPE axisResult(std::uint8_t index, double* value) override {
        return guarded([&] { return answer("axisResult", ins(index), CallOut::reads(value)); });
    }
    // Like axisResult, the uint8 index is recorded as a decimal number. value is kept as a double
    // in both text and number.
    HRESULT STDMETHODCALLTYPE setA1(std::uint8_t index, double value) override {
        return guarded([&] { return answer("setA1", ins(index, value), CallOut::none()); });
    }
    HRESULT STDMETHODCALLTYPE readR1(double* value) override {
        return guarded([&] { return answer("readR1", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE setS2(double value) override {
        return guarded([&] { return answer("setS2", ins(value), CallOut::none()); });
    }
    HRESULT STDMETHODCALLTYPE reserved7() override { return reserved("reserved7"); }
    HRESULT STDMETHODCALLTYPE reserved8() override { return reserved("reserved8"); }
    HRESULT STDMETHODCALLTYPE reserved9() override { return reserved("reserved9"); }
    HRESULT STDMETHODCALLTYPE reserved10() override { return reserved("reserved10"); }
    HRESULT STDMETHODCALLTYPE reserved11() override { return reserved("reserved11"); }
    // setV1 and setK1 take an int32 index, unlike the uint8 index of setA1. Clamping does not
    // matter for in arguments, because they are only recorded.
    HRESULT STDMETHODCALLTYPE setV1(std::int32_t index, double value) override {
        return guarded([&] { return answer("setV1", ins(index, value), CallOut::none()); });
    }
    HRESULT STDMETHODCALLTYPE reserved13() override { return reserved("reserved13"); }
    // setM1 records one int32. Its number is exact for any int32, since a double holds every
    // 32-bit integer.
    HRESULT STDMETHODCALLTYPE setM1(std::int32_t value) override {
        return guarded([&] { return answer("setM1", ins(value), CallOut::none()); });
    }
    HRESULT STDMETHODCALLTYPE reserved15() override { return reserved("reserved15"); }
    HRESULT STDMETHODCALLTYPE setS1(double value) override {
        return guarded([&] { return answer("setS1", ins(value), CallOut::none()); });
    }
    HRESULT STDMETHODCALLTYPE reserved17() override { return reserved("reserved17"); }
    HRESULT STDMETHODCALLTYPE setK1(std::int32_t index, double value) override {
        return guarded([&] { return answer("setK1", ins(index, value), CallOut::none()); });
    }
    HRESULT STDMETHODCALLTYPE reserved19() override { return reserved("reserved19"); }
    HRESULT STDMETHODCALLTYPE reserved20() override { return reserved("reserved20"); }
    HRESULT STDMETHODCALLTYPE reserved21() override { return reserved("reserved21"); }
    HRESULT STDMETHODCALLTYPE reserved22() override { return reserved("reserved22"); }
    // readR3 writes to an int32 place, so a scripted value is truncated and clamped. readR1 and
    // readR2 write doubles unchanged.
    HRESULT STDMETHODCALLTYPE readR3(std::int32_t* value) override {
        return guarded([&] { return answer("readR3", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE reserved24() override { return reserved("reserved24"); }
    HRESULT STDMETHODCALLTYPE reserved25() override { return reserved("reserved25"); }
    HRESULT STDMETHODCALLTYPE reserved26() override { return reserved("reserved26"); }
    HRESULT STDMETHODCALLTYPE reserved27() override { return reserved("reserved27"); }
    HRESULT STDMETHODCALLTYPE reserved28() override { return reserved("reserved28"); }
    HRESULT STDMETHODCALLTYPE reserved29() override { return reserved("reserved29"); }
    HRESULT STDMETHODCALLTYPE reserved30() override { return reserved("reserved30"); }
    HRESULT STDMETHODCALLTYPE reserved31() override { return reserved("reserved31"); }
    HRESULT STDMETHODCALLTYPE reserved32() override { return reserved("reserved32"); }
    HRESULT STDMETHODCALLTYPE reserved33() override { return reserved("reserved33"); }
    HRESULT STDMETHODCALLTYPE reserved34() override { return reserved("reserved34"); }
    HRESULT STDMETHODCALLTYPE reserved35() override { return reserved("reserved35"); }
    HRESULT STDMETHODCALLTYPE reserved36() override { return reserved("reserved36"); }
    HRESULT STDMETHODCALLTYPE reserved37() override { return reserved("reserved37"); }
    HRESULT STDMETHODCALLTYPE reserved38() override { return reserved("reserved38"); }
    HRESULT STDMETHODCALLTYPE reserved39() override { return reserved("reserved39"); }
    HRESULT STDMETHODCALLTYPE reserved40() override { return reserved("reserved40"); }
    HRESULT STDMETHODCALLTYPE readR2(double* value) override {
        return guarded([&] { return answer("readR2", {}, CallOut::reads(value)); });
    }
};

// Blended move. execute takes one target point, and executeArray takes a list of points that is
// also collected into the call's path.
class SimUccCmdBlendedMove final : public SimObject<zmk::IUccCmdBlendedMove> {
public:
    SimUccCmdBlendedMove() : SimObject("CoUCC_cmd_blended_move", zmk::iidUccCmdBlendedMove) {}

    // Seven in arguments in order: link, speed, touchSpeed, blendValue, x, y and z. A row finds
    // the target at numbers[4..6].
    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, double speed, double touchSpeed, double blendValue,
                                      double x, double y, double z, std::int32_t* ok) override {
        return guarded([&] {
            return answer("execute", ins(link, speed, touchSpeed, blendValue, x, y, z), CallOut::okFlag(ok));
        });
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        return guarded([&] { return answer("errorCode", {}, CallOut::errorCode(code)); });
    }
    HRESULT STDMETHODCALLTYPE reserved3() override { return reserved("reserved3"); }
    HRESULT STDMETHODCALLTYPE reserved4() override { return reserved("reserved4"); }
    HRESULT STDMETHODCALLTYPE reserved5() override { return reserved("reserved5"); }
    HRESULT STDMETHODCALLTYPE reserved6() override { return reserved("reserved6"); }
    HRESULT STDMETHODCALLTYPE reserved7() override { return reserved("reserved7"); }
    HRESULT STDMETHODCALLTYPE reserved8() override { return reserved("reserved8"); }
    HRESULT STDMETHODCALLTYPE reserved9() override { return reserved("reserved9"); }
    HRESULT STDMETHODCALLTYPE reserved10() override { return reserved("reserved10"); }
    HRESULT STDMETHODCALLTYPE reserved11() override { return reserved("reserved11"); }
    // The three arrays cannot go through ins, because addArg has no branch for const double*. The
    // call is therefore built in steps that keep texts and numbers at one entry per argument.
    HRESULT STDMETHODCALLTYPE executeArray(zmk::IUccLink* link, double speed, double touchSpeed,
                                           double blendValue, const double* x, const double* y,
                                           const double* z, std::int32_t count, std::int32_t* ok) override {
        return guarded([&] {
            // link, speed, touchSpeed and blendValue fill indexes 0 to 3 as usual.
            CallIn in = ins(link, speed, touchSpeed, blendValue);
            // argArray shows at most the first 1000 entries of each array. A negative count gives
            // "[]" and a null array gives "null". x={0,1} with count 2 becomes "[0, 1]".
            in.texts.insert(in.texts.end(), {argArray(x, count), argArray(y, count), argArray(z, count)});
            // One NaN for each array keeps numbers aligned with texts, so indexes 4 to 6 are NaN
            // and count lands at index 7.
            in.numbers.insert(in.numbers.end(), 3, std::numeric_limits<double>::quiet_NaN());
            in.texts.push_back(argText(count));
            // count is recorded as a number as well, so a row can compare it with the length of
            // path.
            in.numbers.push_back(count);
            // Points are collected only when all three arrays are non-null. A count of 0 or below
            // adds none. Unlike the texts, path is not capped at 1000 and reads count entries from
            // each array. With x={0,1}, y={0,0}, z={5,5} and count 2, path holds (0,0,5) and
            // (1,0,5).
            if (x != nullptr && y != nullptr && z != nullptr)
                for (std::int32_t i = 0; i < count; ++i)
                    in.path.push_back({x[i], y[i], z[i]});
            // in is moved because its path can be large. After this point the local in is not
            // used.
            return answer("executeArray", std::move(in), CallOut::okFlag(ok));
        });
    }
};

// Disengage, engage and abort each have the same execute(link, ok) and errorCode shape. Behaviour
// rows are looked up with the class name, so identical operation names in these classes do not
// share rows.
class SimUccCmdDisengageServoMotors final : public SimObject<zmk::IUccCmdDisengageServoMotors> {
public:
    SimUccCmdDisengageServoMotors()
        : SimObject("CoUCC_cmd_disengage_servo_motors", zmk::iidUccCmdDisengageServoMotors) {}

    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, std::int32_t* ok) override {
        return guarded([&] { return answer("execute", ins(link), CallOut::okFlag(ok)); });
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        return guarded([&] { return answer("errorCode", {}, CallOut::errorCode(code)); });
    }
};

class SimUccCmdEngageServoMotors final : public SimObject<zmk::IUccCmdEngageServoMotors> {
public:
    SimUccCmdEngageServoMotors()
        : SimObject("CoUCC_cmd_engage_servo_motors", zmk::iidUccCmdEngageServoMotors) {}

    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, std::int32_t* ok) override {
        return guarded([&] { return answer("execute", ins(link), CallOut::okFlag(ok)); });
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        return guarded([&] { return answer("errorCode", {}, CallOut::errorCode(code)); });
    }
};

class SimUccCmdAbort final : public SimObject<zmk::IUccCmdAbort> {
public:
    SimUccCmdAbort() : SimObject("CoUCC_cmd_abort", zmk::iidUccCmdAbort) {}

    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, std::int32_t* ok) override {
        return guarded([&] { return answer("execute", ins(link), CallOut::okFlag(ok)); });
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        return guarded([&] { return answer("errorCode", {}, CallOut::errorCode(code)); });
    }
};

// axis is a uint8_t recorded as a decimal, so axis 2 gives "2". value is a double. Both are
// available to rows at numbers[1] and numbers[2].
class SimUccCmdSetPartDatum final : public SimObject<zmk::IUccCmdSetPartDatum> {
public:
    SimUccCmdSetPartDatum() : SimObject("CoUCC_cmd_set_part_datum", zmk::iidUccCmdSetPartDatum) {}

    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, std::uint8_t axis, double value,
                                      std::int32_t* ok) override {
        return guarded([&] { return answer("execute", ins(link, axis, value), CallOut::okFlag(ok)); });
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        return guarded([&] { return answer("errorCode", {}, CallOut::errorCode(code)); });
    }
};

class SimUccCmdEnterPositionalTolerance final : public SimObject<zmk::IUccCmdEnterPositionalTolerance> {
public:
    SimUccCmdEnterPositionalTolerance()
        : SimObject("CoUCC_cmd_enter_positional_tolerance", zmk::iidUccCmdEnterPositionalTolerance) {}

    // tolerance is recorded at numbers[1] after the link's NaN, with the usual %.6g text.
    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, double tolerance, std::int32_t* ok) override {
        return guarded([&] { return answer("execute", ins(link, tolerance), CallOut::okFlag(ok)); });
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        return guarded([&] { return answer("errorCode", {}, CallOut::errorCode(code)); });
    }
};

class SimUccCmdJoystickEnable final : public SimObject<zmk::IUccCmdJoystickEnable> {
public:
    SimUccCmdJoystickEnable() : SimObject("CoUCC_cmd_joystick_enable", zmk::iidUccCmdJoystickEnable) {}

    // enable is a uint8_t, recorded as "0" or "1" rather than as a character, with the matching
    // number.
    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, std::uint8_t enable, std::int32_t* ok) override {
        return guarded([&] { return answer("execute", ins(link, enable), CallOut::okFlag(ok)); });
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        return guarded([&] { return answer("errorCode", {}, CallOut::errorCode(code)); });
    }
};

// System status. execute asks for the status, and the many reads return single fields. Each read
// is a separate unconditional call, not gated by the ok flag of an earlier execute.
class SimUccCmdReadSystemStatus final : public SimObject<zmk::IUccCmdReadSystemStatus> {
public:
    SimUccCmdReadSystemStatus() : SimObject("CoUCC_cmd_read_system_status", zmk::iidUccCmdReadSystemStatus) {}

    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, std::int32_t* ok) override {
        return guarded([&] { return answer("execute", ins(link), CallOut::okFlag(ok)); });
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        return guarded([&] { return answer("errorCode", {}, CallOut::errorCode(code)); });
    }
    HRESULT STDMETHODCALLTYPE reserved3() override { return reserved("reserved3"); }
    // A uint8 place clamps to 0..255 and truncates fractions. A scripted 256 reads as 255, -3 as 0
    // and 1.7 as 1. The other byte reads in this class follow the same rule.
    HRESULT STDMETHODCALLTYPE readSystemUnits(std::uint8_t* value) override {
        return guarded([&] { return answer("readSystemUnits", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readMachineType(std::uint8_t* value) override {
        return guarded([&] { return answer("readMachineType", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readProbeType(std::uint8_t* value) override {
        return guarded([&] { return answer("readProbeType", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readProbeHeadType(std::uint8_t* value) override {
        return guarded([&] { return answer("readProbeHeadType", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readAutoChanger(std::uint8_t* value) override {
        return guarded([&] { return answer("readAutoChanger", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readJoystickType(std::uint8_t* value) override {
        return guarded([&] { return answer("readJoystickType", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readPencilMode(std::uint8_t* value) override {
        return guarded([&] { return answer("readPencilMode", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readDatumStatus(std::uint8_t* value) override {
        return guarded([&] { return answer("readDatumStatus", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readErrorCorrections(std::uint8_t* value) override {
        return guarded([&] { return answer("readErrorCorrections", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readProbeLimitOverride(std::uint8_t* value) override {
        return guarded([&] { return answer("readProbeLimitOverride", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readProbeCalibStatus(std::uint8_t* value) override {
        return guarded([&] { return answer("readProbeCalibStatus", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readDataFiltering(std::uint8_t* value) override {
        return guarded([&] { return answer("readDataFiltering", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE reserved16() override { return reserved("reserved16"); }
    HRESULT STDMETHODCALLTYPE reserved17() override { return reserved("reserved17"); }
    HRESULT STDMETHODCALLTYPE reserved18() override { return reserved("reserved18"); }
    HRESULT STDMETHODCALLTYPE reserved19() override { return reserved("reserved19"); }
    HRESULT STDMETHODCALLTYPE reserved20() override { return reserved("reserved20"); }
    HRESULT STDMETHODCALLTYPE reserved21() override { return reserved("reserved21"); }
    HRESULT STDMETHODCALLTYPE reserved22() override { return reserved("reserved22"); }
    // A double place, so the scripted value is written as it is, with no clamping. The squareness,
    // vector, filter and gain reads below all share this rule.
    HRESULT STDMETHODCALLTYPE readXySquareness(double* value) override {
        return guarded([&] { return answer("readXySquareness", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readYzSquareness(double* value) override {
        return guarded([&] { return answer("readYzSquareness", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readZxSquareness(double* value) override {
        return guarded([&] { return answer("readZxSquareness", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readOrthoVectorX0(double* value) override {
        return guarded([&] { return answer("readOrthoVectorX0", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readOrthoVectorX1(double* value) override {
        return guarded([&] { return answer("readOrthoVectorX1", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readOrthoVectorX2(double* value) override {
        return guarded([&] { return answer("readOrthoVectorX2", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readOrthoVectorY0(double* value) override {
        return guarded([&] { return answer("readOrthoVectorY0", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readOrthoVectorY1(double* value) override {
        return guarded([&] { return answer("readOrthoVectorY1", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readOrthoVectorY2(double* value) override {
        return guarded([&] { return answer("readOrthoVectorY2", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readOrthoVectorZ0(double* value) override {
        return guarded([&] { return answer("readOrthoVectorZ0", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readOrthoVectorZ1(double* value) override {
        return guarded([&] { return answer("readOrthoVectorZ1", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readOrthoVectorZ2(double* value) override {
        return guarded([&] { return answer("readOrthoVectorZ2", {}, CallOut::reads(value)); });
    }
    // Filter constants are ordered by axis, then by index 1 to 4. Each name is its own operation,
    // so a script sets each one separately.
    HRESULT STDMETHODCALLTYPE readXFilterConstant1(double* value) override {
        return guarded([&] { return answer("readXFilterConstant1", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readXFilterConstant2(double* value) override {
        return guarded([&] { return answer("readXFilterConstant2", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readXFilterConstant3(double* value) override {
        return guarded([&] { return answer("readXFilterConstant3", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readXFilterConstant4(double* value) override {
        return guarded([&] { return answer("readXFilterConstant4", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readYFilterConstant1(double* value) override {
        return guarded([&] { return answer("readYFilterConstant1", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readYFilterConstant2(double* value) override {
        return guarded([&] { return answer("readYFilterConstant2", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readYFilterConstant3(double* value) override {
        return guarded([&] { return answer("readYFilterConstant3", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readYFilterConstant4(double* value) override {
        return guarded([&] { return answer("readYFilterConstant4", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readZFilterConstant1(double* value) override {
        return guarded([&] { return answer("readZFilterConstant1", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readZFilterConstant2(double* value) override {
        return guarded([&] { return answer("readZFilterConstant2", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readZFilterConstant3(double* value) override {
        return guarded([&] { return answer("readZFilterConstant3", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readZFilterConstant4(double* value) override {
        return guarded([&] { return answer("readZFilterConstant4", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readProbeFilterConstant1(double* value) override {
        return guarded([&] { return answer("readProbeFilterConstant1", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readProbeFilterConstant2(double* value) override {
        return guarded([&] { return answer("readProbeFilterConstant2", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readProbeFilterConstant3(double* value) override {
        return guarded([&] { return answer("readProbeFilterConstant3", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readProbeFilterConstant4(double* value) override {
        return guarded([&] { return answer("readProbeFilterConstant4", {}, CallOut::reads(value)); });
    }
    // Proportional gains for X, Y, Z and the probe are plain unconditional double reads.
    HRESULT STDMETHODCALLTYPE readXProportionalGain(double* value) override {
        return guarded([&] { return answer("readXProportionalGain", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readYProportionalGain(double* value) override {
        return guarded([&] { return answer("readYProportionalGain", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readZProportionalGain(double* value) override {
        return guarded([&] { return answer("readZProportionalGain", {}, CallOut::reads(value)); });
    }
    HRESULT STDMETHODCALLTYPE readProbeProportionalGain(double* value) override {
        return guarded([&] { return answer("readProbeProportionalGain", {}, CallOut::reads(value)); });
    }
};

// Circular move. It has one execute with centre and axis values, and an error query.
class SimUccCmdCircularMove final : public SimObject<zmk::IUccCmdCircularMove> {
public:
    SimUccCmdCircularMove() : SimObject("CoUCC_cmd_circular_move", zmk::iidUccCmdCircularMove) {}

    // Nine in arguments: the link at index 0 is NaN, then angle, speed, centre X, Y, Z and axis I,
    // J, K at indexes 1 to 8.
    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, double angle, double speed, double centreX,
                                      double centreY, double centreZ, double axisI, double axisJ,
                                      double axisK, std::int32_t* ok) override {
        return guarded([&] {
            return answer("execute", ins(link, angle, speed, centreX, centreY, centreZ, axisI, axisJ, axisK),
                          CallOut::okFlag(ok));
        });
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        return guarded([&] { return answer("errorCode", {}, CallOut::errorCode(code)); });
    }
};

class SimUccCmdEnterBackoffParameters final : public SimObject<zmk::IUccCmdEnterBackoffParameters> {
public:
    SimUccCmdEnterBackoffParameters()
        : SimObject("CoUCC_cmd_enter_backoff_parameters", zmk::iidUccCmdEnterBackoffParameters) {}

    // backoffSpeed and backoffDistance are recorded at numbers[1] and numbers[2]. The ok flag is
    // the only out place.
    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, double backoffSpeed, double backoffDistance,
                                      std::int32_t* ok) override {
        return guarded(
            [&] { return answer("execute", ins(link, backoffSpeed, backoffDistance), CallOut::okFlag(ok)); });
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        return guarded([&] { return answer("errorCode", {}, CallOut::errorCode(code)); });
    }
};

// MCU status command. execute and errorCode are followed by two int32 reads, mcuMode and mcuType,
// which are written unconditionally.
class SimUccCmdMcuReadStatus final : public SimObject<zmk::IUccCmdMcuReadStatus> {
public:
    SimUccCmdMcuReadStatus() : SimObject("CoUCC_cmd_mcu_read_status", zmk::iidUccCmdMcuReadStatus) {}

    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, std::int32_t* ok) override {
        return guarded([&] { return answer("execute", ins(link), CallOut::okFlag(ok)); });
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        return guarded([&] { return answer("errorCode", {}, CallOut::errorCode(code)); });
    }
    HRESULT STDMETHODCALLTYPE reserved3() override { return reserved("reserved3"); }
    HRESULT STDMETHODCALLTYPE reserved4() override { return reserved("reserved4"); }
    HRESULT STDMETHODCALLTYPE reserved5() override { return reserved("reserved5"); }
    HRESULT STDMETHODCALLTYPE reserved6() override { return reserved("reserved6"); }
    HRESULT STDMETHODCALLTYPE reserved7() override { return reserved("reserved7"); }
    HRESULT STDMETHODCALLTYPE reserved8() override { return reserved("reserved8"); }
    HRESULT STDMETHODCALLTYPE mcuMode(std::int32_t* mode) override {
        return guarded([&] { return answer("mcuMode", {}, CallOut::reads(mode)); });
    }
    HRESULT STDMETHODCALLTYPE reserved10() override { return reserved("reserved10"); }
    HRESULT STDMETHODCALLTYPE mcuType(std::int32_t* type) override {
        return guarded([&] { return answer("mcuType", {}, CallOut::reads(type)); });
    }
};

class SimUccCmdMcuSetMode final : public SimObject<zmk::IUccCmdMcuSetMode> {
public:
    SimUccCmdMcuSetMode() : SimObject("CoUCC_cmd_mcu_set_mode", zmk::iidUccCmdMcuSetMode) {}

    // mode is a uint8_t recorded as a decimal, and constant is an int32. execute(link, 3, 100,
    // ...) records the numbers NaN, 3 and 100.
    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, std::uint8_t mode, std::int32_t constant,
                                      std::int32_t* ok) override {
        return guarded([&] { return answer("execute", ins(link, mode, constant), CallOut::okFlag(ok)); });
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        return guarded([&] { return answer("errorCode", {}, CallOut::errorCode(code)); });
    }
};

// Joystick enable state. execute asks for it and enableState reads it into a uint8 place, clamped
// to 0..255.
class SimUccCmdJoystickReadEnableState final : public SimObject<zmk::IUccCmdJoystickReadEnableState> {
public:
    SimUccCmdJoystickReadEnableState()
        : SimObject("CoUCC_cmd_joystick_read_enable_state", zmk::iidUccCmdJoystickReadEnableState) {}

    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, std::int32_t* ok) override {
        return guarded([&] { return answer("execute", ins(link), CallOut::okFlag(ok)); });
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        return guarded([&] { return answer("errorCode", {}, CallOut::errorCode(code)); });
    }
    HRESULT STDMETHODCALLTYPE enableState(std::uint8_t* state) override {
        return guarded([&] { return answer("enableState", {}, CallOut::reads(state)); });
    }
};

} // namespace

// This is how an MCU state object is made. It returns the typed interface pointer from new, not
// the unknown() result used by makeSimObject. With no try around it, a failed allocation reaches
// its caller as std::bad_alloc.
zmk::IUccMcuState* makeMcuState() {
    return new SimUccMcuState();
}

// The class id is compared with 24 class ids in turn, and an object is made for the first match.
// Every class above except SimUccMcuState has exactly one id here. noexcept together with the
// catch-all means no exception leaves this function, and a caught failure gives a null result.
IUnknown* makeSimObject(const zmk::Guid& clsid) noexcept {
    try {
        // Each branch hands back the new object's unknown() interface. The typed interface is not
        // returned here, so callers query for the interface they need.
        if (clsid == zmk::clsidUccError)
            return (new SimUccError())->unknown();
        if (clsid == zmk::clsidUccLink)
            return (new SimUccLink())->unknown();
        if (clsid == zmk::clsidUccMcuAssessor)
            return (new SimUccMcuAssessor())->unknown();
        if (clsid == zmk::clsidUccConfiguration)
            return (new SimUccConfiguration())->unknown();
        if (clsid == zmk::clsidErrorCorrections)
            return (new SimErrorCorrections())->unknown();
        if (clsid == zmk::clsidHoming)
            return (new SimHoming())->unknown();
        if (clsid == zmk::clsidUccAxisPositionAndStatus)
            return (new SimUccAxisPositionAndStatus())->unknown();
        if (clsid == zmk::clsidUccHome)
            return (new SimUccHome())->unknown();
        if (clsid == zmk::clsidUccPh10Commands)
            return (new SimUccPh10Commands())->unknown();
        if (clsid == zmk::clsidUccScanningProbeCalibration)
            return (new SimUccScanningProbeCalibration())->unknown();
        if (clsid == zmk::clsidUccScanningProbeCalibrationInformation)
            return (new SimUccScanningProbeCalibrationInformation())->unknown();
        if (clsid == zmk::clsidUccCmdBlendedMove)
            return (new SimUccCmdBlendedMove())->unknown();
        if (clsid == zmk::clsidUccCmdDisengageServoMotors)
            return (new SimUccCmdDisengageServoMotors())->unknown();
        if (clsid == zmk::clsidUccCmdEngageServoMotors)
            return (new SimUccCmdEngageServoMotors())->unknown();
        if (clsid == zmk::clsidUccCmdAbort)
            return (new SimUccCmdAbort())->unknown();
        if (clsid == zmk::clsidUccCmdSetPartDatum)
            return (new SimUccCmdSetPartDatum())->unknown();
        if (clsid == zmk::clsidUccCmdEnterPositionalTolerance)
            return (new SimUccCmdEnterPositionalTolerance())->unknown();
        if (clsid == zmk::clsidUccCmdJoystickEnable)
            return (new SimUccCmdJoystickEnable())->unknown();
        if (clsid == zmk::clsidUccCmdReadSystemStatus)
            return (new SimUccCmdReadSystemStatus())->unknown();
        if (clsid == zmk::clsidUccCmdCircularMove)
            return (new SimUccCmdCircularMove())->unknown();
        if (clsid == zmk::clsidUccCmdEnterBackoffParameters)
            return (new SimUccCmdEnterBackoffParameters())->unknown();
        if (clsid == zmk::clsidUccCmdMcuReadStatus)
            return (new SimUccCmdMcuReadStatus())->unknown();
        if (clsid == zmk::clsidUccCmdMcuSetMode)
            return (new SimUccCmdMcuSetMode())->unknown();
        if (clsid == zmk::clsidUccCmdJoystickReadEnableState)
            return (new SimUccCmdJoystickReadEnableState())->unknown();
    } catch (...) {
        // Memory ran out while making the object or recording it.
    }
    // Reached both when no class id matched and after the catch. A null result does not tell the
    // caller which of the two happened.
    return nullptr;
}

} // namespace uccsim
