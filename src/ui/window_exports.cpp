// The exports that open the driver's own windows.

#include "driver/api.h"

namespace zmk::api {

bool cntSetup(DriverContext&) { return false; }
bool motSetup(DriverContext&) { return false; }
void motDriverLive(DriverContext&, WindowHandle) {}

} // namespace zmk::api
