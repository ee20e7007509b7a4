// The data side of the driver API: buffered points, counts, resolutions and the probing switch.

#include "controller/servo_commands.h"
#include "driver/api.h"
#include "driver/log.h"
#include "status/counts.h"

#include <algorithm>

namespace zmk::api {

// Hands back the window that the idle poll posts its point-ready messages to. A null pointer is
// skipped, and the call still reports true.
bool cntGetMeasureWindow(DriverContext& ctx, WindowHandle* window) {
    logEntry(ctx, "cnt_getmeasurewindow");
    if (window != nullptr)
        *window = ctx.state.msgReceiverWindow;
    return true;
}

bool cntGetDataFromBuffer(DriverContext& ctx, std::int32_t index, std::int32_t* values) {
    logEntry(ctx, "cnt_getdatafrombuffer");
    // A negative index or a missing record is refused: nothing is copied.
    if (index < 0 || values == nullptr)
        return false;
    // The index wraps into the ring, so an index past the end still copies a record but reports
    // false: 65 with 60 entries copies slot 5 and returns false.
    const auto& entry = ctx.state.pointBuffer[static_cast<std::size_t>(index) % PointBufferSize];
    std::copy(entry.begin(), entry.end(), values);
    return index < static_cast<std::int32_t>(PointBufferSize);
}

// Returns 3 on every path. An initialised driver fills six words, three counts and then three
// direction words, while an uninitialised one zeroes only the first three.
std::int32_t cntReadData(DriverContext& ctx, std::int32_t* values) {
    if (values == nullptr)
        return 3;
    const DriverState& st = ctx.state;
    if (!st.driverInitialised) {
        values[0] = values[1] = values[2] = 0;
        return 3;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        values[i] = st.currentCounts[i];
        // Same rule as a captured point: a cosine of 0.6 becomes 60000.
        values[i + 3] = directionWord(st.travelDirection[i]);
    }
    return 3;
}

// Axes 0 to 2 give the machine's mm per count, and the direction words 3 to 5 give 0.00001. Any
// other axis leaves *resolution untouched but still returns true.
bool cntGetAxisResol(DriverContext& ctx, std::int32_t axis, double* resolution) {
    if (resolution == nullptr)
        return true;
    if (axis >= 0 && axis <= 2)
        *resolution = ctx.state.machineDescription.axisResolution[static_cast<std::size_t>(axis)];
    else if (axis >= 3 && axis <= 5)
        *resolution = directionResolution;
    return true;
}

void cntNewProbeData(DriverContext& ctx) {
    logEntry(ctx, "cnt_newprobedata");
}

// Only probe types 4 and 5 switch probing on; any other type leaves probeEnabled as it was.
bool cntEnableProbe(DriverContext& ctx, std::int32_t probeType) {
    logEntry(ctx, "cnt_EnableProbe");
    if (probeType != 4 && probeType != 5)
        return false;
    ctx.state.probeEnabled = true;
    return true;
}

bool cntDisableProbe(DriverContext& ctx) {
    logEntry(ctx, "cnt_disableprober");
    ctx.state.probeEnabled = false;
    return true;
}

bool cntGetProbeInState(DriverContext& ctx, std::int16_t* state) {
    if (state != nullptr)
        *state = static_cast<std::int16_t>(2 | (ctx.state.probeEnabled ? 1 : 0));
    return true;
}

bool cntStartPacerClock(DriverContext&) {
    return false;
}
bool cntStopPacerClock(DriverContext&) {
    return false;
}
void cntSetScanParameters(DriverContext&) {}

} // namespace zmk::api

namespace zmk::api {

bool cntSetCounterVal(DriverContext& ctx, std::int32_t axis) {
    logEntry(ctx, "cnt_setcountervalue");
    // Only axes 0 to 2 exist; anything else is refused without a command.
    if (axis < 0 || axis > 2 || !ctx.state.driverInitialised)
        return false;
    const auto i = static_cast<std::size_t>(axis);
    // The current count times the axis resolution, for example 12000 × 0.001 = 12.0 mm.
    // setPartDatum takes the axis 1-based, and success is its 0 result.
    const double positionMm =
        static_cast<double>(ctx.state.currentCounts[i]) * ctx.state.machineDescription.axisResolution[i];
    return setPartDatum(ctx, static_cast<std::uint8_t>(axis + 1), positionMm) == 0;
}

} // namespace zmk::api
