#pragma once
// The common part of every simulated server object: reference counting, interface queries, the dispatch
// slots (not implemented), the object's last error, and the one answering path of its operations.

#include "controller/server_classes.h"
#include "controller/server_interfaces.h"
#include "sim_call.h"
#include "sim_controller.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <string>

namespace uccsim {

// Asked of an object to learn whether it is one of the simulator's (no reference is added).
inline constexpr zmk::Guid iidSimIdentity{
    0x6F1C2A90, 0x3B7E, 0x4C1D, {0x9A, 0x5E, 0x21, 0x7B, 0x0C, 0x4D, 0x8E, 0x13}};

class SimObjectBase {
public:
    explicit SimObjectBase(const char* className) : className_(className) {
        auto [label, generation] = controller().objectCreated(className_);
        label_ = std::move(label);
        generation_ = generation;
    }
    virtual ~SimObjectBase() { controller().objectDestroyed(className_, generation_); }
    SimObjectBase(const SimObjectBase&) = delete;
    SimObjectBase& operator=(const SimObjectBase&) = delete;

    const std::string& label() const { return label_; }

protected:
    // The one answering path of every operation: records the call, takes its scripted answer, runs the
    // operation's behaviour row (sim_behaviours.h) and writes the out places. Never lets an exception out:
    // E_OUTOFMEMORY when memory runs out, E_UNEXPECTED for anything else.
    HRESULT answer(const char* operation, CallIn in, const CallOut& out) noexcept;
    // A placeholder operation: recorded, answers E_NOTIMPL (a lost link fails it like any call).
    HRESULT reserved(const char* operation) noexcept;
    // Runs `body` (which builds a call's arguments and answers it) so that no exception leaves a server
    // method: E_OUTOFMEMORY when memory runs out, E_UNEXPECTED for anything else.
    template <class F> static HRESULT guarded(F&& body) noexcept {
        try {
            return body();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return hrUnexpected;
        }
    }

private:
    void write(const CallOut& out, const Outcome& outcome);

    const char* className_;
    std::string label_;
    unsigned generation_ = 0;
    std::int32_t lastError_ = 0;

protected:
    std::atomic<ULONG> references_{1};
};

// The IUnknown and IDispatch part of an object with interface I.
template <class I> class SimObject : public I, public SimObjectBase {
public:
    SimObject(const char* className, const zmk::Guid& iid) : SimObjectBase(className), iid_(iid) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        const zmk::Guid& asked = zmk::fromGuid(riid);
        if (asked == iidSimIdentity) {
            *object = static_cast<SimObjectBase*>(this);
            return S_OK;
        }
        if (asked == zmk::iidIUnknown || asked == zmk::iidIDispatch || asked == iid_) {
            *object = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete static_cast<SimObjectBase*>(this);
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count != nullptr)
            *count = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info != nullptr)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    IUnknown* unknown() { return static_cast<I*>(this); }

private:
    zmk::Guid iid_;
};

} // namespace uccsim
