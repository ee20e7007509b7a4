#pragma once
// Construction of the simulated server objects.

#include "controller/com_types.h"
#include "controller/server_interfaces.h"
#include "platform/platform.h"

namespace uccsim {

// A new object of the class with that class identifier (one reference, as IUnknown), or null for an
// unknown class or when memory runs out.
IUnknown* makeSimObject(const zmk::Guid& clsid) noexcept;

// A new MCU state object (one reference).
zmk::IUccMcuState* makeMcuState();

} // namespace uccsim
