#pragma once
// Construction of the simulated server objects.

#include "controller/com_types.h"
#include "platform/platform.h"

namespace uccsim {

// A new object of the class with that class identifier (one reference, as IUnknown), or null for an
// unknown class.
IUnknown* makeSimObject(const zmk::Guid& clsid);

} // namespace uccsim
