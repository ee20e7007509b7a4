// Scanning-probe calibration: parameter record in, result record out.

#include "probe/calibration.h"

#include "driver/api.h"

#include <cstring>

namespace zmk {

void calibrationPoll(DriverContext& ctx) {
    if (!ctx.state.calibrationRunning)
        return;
}

namespace api {

bool probStartCalibrate(DriverContext& ctx, const void* parameters) {
    DriverState& st = ctx.state;
    if (parameters != nullptr)
        std::memcpy(st.calibrationParameters.data(), parameters, sizeof st.calibrationParameters);
    if (!st.driverInitialised)
        return false;
    return false;
}

bool probCalibGetResults(DriverContext& ctx, void* results) {
    if (results == nullptr)
        return false;
    std::memcpy(results, &ctx.state.calibrationResults, sizeof ctx.state.calibrationResults);
    return true;
}

} // namespace api
} // namespace zmk
