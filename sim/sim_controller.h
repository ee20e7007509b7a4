#pragma once
// The virtual controller's scripted layer: one SimController per process records every call made on the
// simulated UCC server objects and answers each operation as the test scripted it.
//
// Scripts are kept per (class name, operation name); the names are the server class names of the
// identifier table ("CoUCC_link", ...; "MCUState" for the MCU state object) and the operation names of
// the declarations in controller/server_interfaces.h ("Open", "execute", "readPosition", "reserved3").
//
//  - result (ok, error code): the ok/16-bit result flag the operation reports (default 1) and, when ok is
//    0, the code its object's error query reports afterwards. For an error query operation a scripted
//    result's code is reported directly. Results can be queued: each call takes the next one, the last one
//    stays.
//  - HRESULT: returned by the operation instead of S_OK (outs are then left untouched).
//  - values: the numeric out values of an operation, in declaration order (a read of a failed operation
//    writes none). Queued like results.
//  - error texts per code, answered by CoUCC_error.errorText.
//  - creation HRESULT per class.

#include "controller/com_types.h"
#include "machine_model.h"
#include "platform/platform.h"
#include "sim_faults.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace uccsim {

// One recorded call. Arguments are the operation's in values in declaration order, printed canonically:
// integers and bytes in decimal, reals with printf "%.6g", wide texts as UTF-8 in double quotes, objects as
// "<class>#<n>" (the n-th object of that class created since the last reset; "null" for none, "object"
// for an object that is not the simulator's), values passed by reference as the value referred to, arrays
// as "[a, b, c]". Out values are not recorded.
struct SimCall {
    std::string className;
    std::string operation;
    std::vector<std::string> args;
    std::string object; // the object called, "<class>#<n>"

    // "Class.operation(arg, arg)"
    std::string line() const;
    bool operator==(const SimCall&) const = default;
};

// Statuses the simulator answers with (E_UNEXPECTED and RPC_E_DISCONNECTED of the Windows headers).
inline constexpr HRESULT hrUnexpected = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT hrDisconnected = static_cast<HRESULT>(0x80010108u);

struct OpResult {
    std::int32_t ok = 1;
    std::int32_t errorCode = 0;
};

// What one call is to answer.
struct Outcome {
    HRESULT hr = S_OK;
    OpResult result;
    bool resultScripted = false;
    std::vector<double> values;
    bool valuesScripted = false;
    std::string text; // a text out value (the error text of CoUCC_error.errorText)
};

class SimController {
public:
    // Forgets every script, record and count.
    void reset();

    // Scripting.
    void setResult(const std::string& className, const std::string& operation, std::int32_t ok,
                   std::int32_t errorCode);
    void queueResult(const std::string& className, const std::string& operation, std::int32_t ok,
                     std::int32_t errorCode);
    void setHresult(const std::string& className, const std::string& operation, HRESULT hr);
    void setValues(const std::string& className, const std::string& operation, std::vector<double> values);
    void queueValues(const std::string& className, const std::string& operation, std::vector<double> values);
    void setErrorText(std::int32_t code, std::string utf8Text);
    void setCreateResult(const std::string& className, HRESULT hr);

    // Convenience forms of setValues/queueValues.
    void setPosition(double x, double y, double z);
    void setExtendedStatus(const std::uint8_t (&bytes)[8]);
    void setMcuValue(int position, std::int32_t value); // position 1, 3, 5, 7, 21, 23 or 53
    void queueMcuValue(int position, std::int32_t value);
    void queueHomingStatus(std::int32_t status);
    void queueCalibrationState(std::int32_t state);

    // Machine model, off by default and after reset(). While it is on, the position object's
    // updateStatus/readPosition/readExtendedStatus answer from it and the blended moves, the back-off
    // parameters and abort drive it; every call is still recorded and a scripted result or HRESULT still
    // applies (a refused or failed command does not reach the model). Values scripted for the operations
    // the model answers are forgotten when it is switched on; values scripted later take precedence over
    // the model's (see sim_behaviours.h). The text form reads the
    // configuration of sim/README.md and returns false, with the reason, on a line it cannot read.
    // The configuration's [faults] rows are planned (a row that cannot be used fails the text form and is
    // left out by the other).
    bool useMachineModel(const std::string& configText, std::string* error = nullptr);
    void useMachineModel(const MachineConfig& config);
    void stopMachineModel();
    std::shared_ptr<MachineModel> machineModel() const; // null while off

    // Records. The call record is a ring of the last `recordLimit` calls (defaultRecordLimit after a
    // reset; 0 records nothing), so a controller that runs for days keeps its memory flat. Calls are
    // numbered from 0 since the last reset; callCount() is the number made, firstHeldCall() the number of
    // the oldest still held, calls()/lines() the held ones, oldest first.
    static constexpr std::size_t defaultRecordLimit = 20000;
    void setRecordLimit(std::size_t limit);
    std::size_t recordLimit() const;
    std::vector<SimCall> calls() const;
    std::vector<std::string> lines() const;
    std::size_t callCount() const;
    std::size_t firstHeldCall() const;
    // The line of call number `index`, or false when it is not held.
    bool callLine(std::size_t index, std::string& line) const;
    int createdCount(const std::string& className) const;
    int liveCount(const std::string& className) const;
    int liveTotal() const;
    // Classes of the objects destroyed since the last reset, in the order their last reference went (the
    // last `recordLimit` of them).
    std::vector<std::string> destroyedClasses() const;

    // Used by the simulated objects.
    Outcome invoke(const std::string& object, const char* className, const char* operation,
                   std::vector<std::string> args);
    std::string errorText(std::int32_t code) const;
    bool scriptedErrorText(std::int32_t code, std::string& text) const;
    // Faults (sim_faults.h): raised now or planned; forgotten at reset.
    SimFaults& faults() { return faults_; }
    void injectFault(const FaultPlan& plan);
    HRESULT createResult(const std::string& className) const;
    // Registers a new object; returns its label and the generation it belongs to.
    std::pair<std::string, unsigned> objectCreated(const std::string& className);
    void objectDestroyed(const std::string& className, unsigned generation) noexcept;

private:
    struct OpScript {
        std::deque<OpResult> results;
        HRESULT hr = S_OK;
        std::deque<std::vector<double>> values;
    };
    OpScript& script(const std::string& className, const std::string& operation);

    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, OpScript> scripts_;
    std::map<std::int32_t, std::string> errorTexts_;
    std::map<std::string, HRESULT> createResults_;
    std::deque<SimCall> calls_;
    std::size_t droppedCalls_ = 0;
    std::size_t recordLimit_ = defaultRecordLimit;
    std::map<std::string, int> created_;
    std::map<std::string, int> live_;
    std::deque<std::string> destroyed_; // the last recordLimit_ of them
    std::shared_ptr<MachineModel> machineModel_;
    SimFaults faults_;
    int liveAll_ = 0; // objects of every generation, for unloading
    unsigned generation_ = 0;
};

// The process's controller.
SimController& controller();

// Creates a simulated object of class clsid and returns its interface iid (one reference): S_OK,
// E_POINTER, CLASS_E_CLASSNOTAVAILABLE, E_NOINTERFACE or the scripted creation HRESULT.
HRESULT createObject(const zmk::Guid& clsid, const zmk::Guid& iid, void** object);

// Wide text conversions of the simulator (UTF-8 <-> UTF-16).
BSTR makeBstr(const std::string& utf8);
std::string bstrToUtf8(BSTR text);

} // namespace uccsim
