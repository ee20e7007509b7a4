#pragma once

#include "platform/platform.h"

#include <memory>

namespace zmk {

// The platform of the system the library was built for: Win32 in the DLL, the POSIX stand-in natively.
std::unique_ptr<Platform> makeSystemPlatform();

} // namespace zmk
