#pragma once
// The in-process server entries of the virtual controller.

#include "controller/com_types.h"
#include "platform/platform.h"

namespace uccsim {

// The class factory of a class (the DllGetClassObject rule): CLASS_E_CLASSNOTAVAILABLE for an unknown
// class, E_NOINTERFACE unless iid is IUnknown or IClassFactory.
HRESULT getClassObject(const zmk::Guid& clsid, const zmk::Guid& iid, void** object);
// True when no object, factory or server lock is alive (the DllCanUnloadNow rule).
bool canUnload();

} // namespace uccsim

#ifndef _WIN32
// The entry a server module offers, as a COM in-process server does.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);
extern "C" HRESULT DllCanUnloadNow();
#endif
