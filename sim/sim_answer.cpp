// The one answering path of the simulated operations (see sim_behaviours.h).

#include "sim_behaviours.h"
#include "sim_classes.h"
#include "sim_object.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <string_view>
#include <thread>

namespace uccsim {

// A simulator object answers the identity query with a pointer read as its SimObjectBase; any
// other object is labelled only "object".
std::string objectLabel(IUnknown* object) {
    if (object == nullptr)
        return "null";
    void* identity = nullptr;
    if (FAILED(object->QueryInterface(zmk::toGuid(iidSimIdentity), &identity)) || identity == nullptr)
        return "object";
    return static_cast<SimObjectBase*>(identity)->label();
}

HRESULT SimObjectBase::answer(const char* operation, CallIn in, const CallOut& out) noexcept {
    try {
        SimFaults& faults = controller().faults();
        if (const double delay = faults.callDelayMs(); delay > 0.0)
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(std::min(delay, 60000.0)));
        Outcome outcome = controller().invoke(label_, className_, operation, std::move(in.texts));
        // The link-failure check comes after the invoke, so the controller still receives the call
        // even when the caller sees a disconnection.
        if (faults.linkFails(className_, operation))
            return hrDisconnected;
        if (FAILED(outcome.hr))
            return outcome.hr;
        if (const auto model = controller().machineModel())
            faults.poll(*model);
        // A behaviour runs only for a successful outcome with a matching row, and a row that needs
        // the model is skipped when there is none, leaving the scripted answer.
        if (const BehaviourRow* row = findBehaviour(className_, operation);
            row != nullptr && outcome.result.ok != 0) {
            const auto model = row->needsModel ? controller().machineModel() : nullptr;
            if (!row->needsModel || model != nullptr) {
                // Scripted values are set aside and restored after the behaviour, so a script
                // overrides the model's values while the behaviour's other effects still happen.
                std::vector<double> scripted;
                if (outcome.valuesScripted)
                    scripted = outcome.values;
                BehaviourCall call{operation, in, outcome, model.get()};
                row->behaviour(call);
                if (FAILED(outcome.hr))
                    return outcome.hr;
                if (outcome.valuesScripted)
                    outcome.values = std::move(scripted);
            }
        }
        write(out, outcome);
        // Only a successful Open of CoUCC_link tells the faults that the link is open.
        if (outcome.result.ok != 0 && std::string_view(className_) == "CoUCC_link" &&
            std::string_view(operation) == "Open")
            faults.linkOpened();
        return outcome.hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return hrUnexpected;
    }
}

HRESULT SimObjectBase::reserved(const char* operation) noexcept {
    // The call still passes through the delay, script and faults, but only a disconnection shows
    // through; every other result becomes E_NOTIMPL.
    const HRESULT hr = answer(operation, {}, CallOut::none());
    return hr == hrDisconnected ? hr : E_NOTIMPL;
}

void SimObjectBase::write(const CallOut& out, const Outcome& outcome) {
    const bool ok = outcome.result.ok != 0;
    if (out.errorQuery) {
        // An error query reports the scripted code, or else the code kept from this object's last
        // failed call.
        if (out.code != nullptr)
            *out.code = outcome.resultScripted ? outcome.result.errorCode : lastError_;
        return;
    }
    if (out.hasOk) {
        if (!ok)
            lastError_ = outcome.result.errorCode;
        putNumber(out.ok, ok ? static_cast<double>(outcome.result.ok) : 0.0);
        if (!ok) {
            // A failed operation writes no values and gives no object.
            if (out.mcuState != nullptr)
                *out.mcuState = nullptr;
            return;
        }
    }
    // Outputs beyond the outcome's values get 0, so three outputs with the values {5} receive 5, 0
    // and 0.
    for (std::size_t i = 0; i < out.values.size(); ++i)
        putNumber(out.values[i], i < outcome.values.size() ? outcome.values[i] : 0.0);
    if (out.text != nullptr)
        *out.text = makeBstr(outcome.text);
    if (out.mcuState != nullptr)
        *out.mcuState = makeMcuState();
}

} // namespace uccsim
