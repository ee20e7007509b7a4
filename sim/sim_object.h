#pragma once
// The common part of every simulated server object: reference counting, interface queries, the dispatch
// slots (not implemented), the object's last error, and the canonical printing of call arguments.

#include "controller/server_classes.h"
#include "controller/server_interfaces.h"
#include "sim_controller.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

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
    Outcome invoke(const char* operation, std::vector<std::string> args) {
        return controller().invoke(label_, className_, operation, std::move(args));
    }
    HRESULT reserved(const char* operation) {
        invoke(operation, {});
        return E_NOTIMPL;
    }

    // Out values. Each ignores a null pointer.
    template <class T> void putOk(T* ok, const Outcome& outcome) {
        if (outcome.result.ok == 0)
            lastError_ = outcome.result.errorCode;
        if (ok != nullptr)
            *ok = static_cast<T>(outcome.result.ok != 0 ? outcome.result.ok : 0);
    }
    void putCode(std::int32_t* code, const Outcome& outcome) const {
        if (code != nullptr)
            *code = outcome.resultScripted ? outcome.result.errorCode : lastError_;
    }
    template <class T> static void putValue(T* out, const Outcome& outcome, std::size_t index) {
        if (out == nullptr)
            return;
        const double value = index < outcome.values.size() ? outcome.values[index] : 0.0;
        if constexpr (std::is_floating_point_v<T>) {
            *out = static_cast<T>(value);
        } else {
            // Clamped into the type's range, so no script value can make the conversion undefined.
            if (std::isnan(value))
                *out = 0;
            else if (value <= static_cast<double>(std::numeric_limits<T>::min()))
                *out = std::numeric_limits<T>::min();
            else if (value >= static_cast<double>(std::numeric_limits<T>::max()))
                *out = std::numeric_limits<T>::max();
            else
                *out = static_cast<T>(value);
        }
    }

    const char* className_;
    std::string label_;
    unsigned generation_ = 0;
    std::int32_t lastError_ = 0;
    std::atomic<ULONG> references_{1};
};

// Canonical argument texts (see SimCall).
inline std::string arg(std::int32_t value) {
    return std::to_string(value);
}
inline std::string arg(std::uint8_t value) {
    return std::to_string(static_cast<unsigned>(value));
}
inline std::string arg(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}
inline std::string arg(BSTR text) {
    return text == nullptr ? "null" : "\"" + bstrToUtf8(text) + "\"";
}
inline std::string argRef(const std::int32_t* value) {
    return value == nullptr ? "null" : arg(*value);
}
inline std::string argArray(const double* values, std::int32_t count) {
    if (values == nullptr)
        return "null";
    std::string text = "[";
    const std::int32_t shown = count < 0 ? 0 : (count > 1000 ? 1000 : count);
    for (std::int32_t i = 0; i < shown; ++i) {
        if (i > 0)
            text += ", ";
        text += arg(values[i]);
    }
    return text + "]";
}
inline std::string arg(IUnknown* object) {
    if (object == nullptr)
        return "null";
    void* identity = nullptr;
    if (FAILED(object->QueryInterface(zmk::toGuid(iidSimIdentity), &identity)) || identity == nullptr)
        return "object";
    return static_cast<SimObjectBase*>(identity)->label();
}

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
