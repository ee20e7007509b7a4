// The controller's machine error map.

#include "driver/api.h"

namespace zmk::api {

std::int32_t calErrorMap(DriverContext& ctx, std::int32_t) {
    if (!ctx.state.driverInitialised)
        return 0;
    return 0;
}

} // namespace zmk::api
