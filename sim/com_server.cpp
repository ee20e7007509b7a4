// The in-process server entry points shared by ucc_sim.dll and libucc_sim.so: object creation, one class
// factory per class, DllGetClassObject and DllCanUnloadNow.

#include "com_server.h"

#include "controller/server_classes.h"
#include "sim_classes.h"
#include "sim_controller.h"

#include <atomic>

namespace uccsim {
namespace {

// serverLocks is LockServer(TRUE) calls minus LockServer(FALSE) calls; liveFactories counts
// factories not yet destroyed. Both must be zero for canUnload to allow unloading.
std::atomic<long> serverLocks{0};
std::atomic<long> liveFactories{0};

// Class factory for one entry of the server class table. It is constructed with one reference,
// which getClassObject gives back right after QueryInterface, so only the caller's reference
// remains.
class SimClassFactory final : public IClassFactory {
public:
    // Only a reference to the table entry is kept, so that entry must outlive the factory.
    explicit SimClassFactory(const zmk::ServerClass& serverClass) : serverClass_(serverClass) {
        ++liveFactories;
    }
    ~SimClassFactory() { --liveFactories; }
    SimClassFactory(const SimClassFactory&) = delete;
    SimClassFactory& operator=(const SimClassFactory&) = delete;

    // Answers only IUnknown and IClassFactory; for any other interface the out pointer is set to
    // null.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        const zmk::Guid& asked = zmk::fromGuid(riid);
        if (asked == zmk::iidIUnknown || asked == zmk::iidIClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is read into `left` before the delete, so the return never touches the freed
        // factory.
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        // Creation goes through createObject with the factory's class id, so a factory and a
        // direct createObject call give the same result.
        return createObject(serverClass_.clsid, zmk::fromGuid(riid), object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock)
            ++serverLocks;
        else
            --serverLocks;
        return S_OK;
    }

private:
    const zmk::ServerClass& serverClass_;
    std::atomic<ULONG> references_{1};
};

} // namespace

// Checks in this order: class known, then the controller's scripted result for the class name,
// then the interface. A scripted failure therefore wins over E_NOINTERFACE, and no object is made
// when any check fails.
HRESULT createObject(const zmk::Guid& clsid, const zmk::Guid& iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    const zmk::ServerClass* serverClass = zmk::findServerClass(clsid);
    if (serverClass == nullptr)
        return CLASS_E_CLASSNOTAVAILABLE;
    const HRESULT scripted = controller().createResult(serverClass->name);
    if (FAILED(scripted))
        return scripted;
    if (!(iid == zmk::iidIUnknown || iid == zmk::iidIDispatch || iid == serverClass->iid))
        return E_NOINTERFACE;
    IUnknown* created = makeSimObject(clsid);
    if (created == nullptr)
        return E_OUTOFMEMORY;
    // The Release after QueryInterface drops the reference taken at creation, so the caller holds
    // the only one on success.
    const HRESULT hr = created->QueryInterface(zmk::toGuid(iid), object);
    created->Release();
    return hr;
}

HRESULT getClassObject(const zmk::Guid& clsid, const zmk::Guid& iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    const zmk::ServerClass* serverClass = zmk::findServerClass(clsid);
    if (serverClass == nullptr)
        return CLASS_E_CLASSNOTAVAILABLE;
    // A new factory per request; if QueryInterface fails, the Release that follows destroys it at
    // once.
    auto* factory = new SimClassFactory(*serverClass);
    const HRESULT hr = factory->QueryInterface(zmk::toGuid(iid), object);
    factory->Release();
    return hr;
}

// Live objects are counted by the controller; factories and server locks are counted here.
bool canUnload() {
    return controller().liveTotal() == 0 && serverLocks == 0 && liveFactories == 0;
}

} // namespace uccsim

#ifdef _WIN32
STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
    return uccsim::getClassObject(zmk::fromGuid(clsid), zmk::fromGuid(iid), object);
}
STDAPI DllCanUnloadNow() {
    return uccsim::canUnload() ? S_OK : S_FALSE;
}
#else
// The native build passes the ids to getClassObject without conversion.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return uccsim::getClassObject(clsid, iid, object);
}
extern "C" HRESULT DllCanUnloadNow() {
    return uccsim::canUnload() ? S_OK : S_FALSE;
}
#endif
