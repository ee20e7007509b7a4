/*
 * Helpers shared by the move calls: the speed setters, the position derived from counts, vector
 * lengths, the split point of a touch move, and the state changes around a move command.
 * markMoving and finishMoveCall edit DriverState flags directly, while takeMoveSpeeds goes through
 * the API setters.
 */
#include "motion/move_support.h"

#include "driver/api.h"
#include "driver/log.h"
#include "status/status_word.h"

#include <cmath>

namespace zmk {

void takeMoveSpeeds(DriverContext& ctx, double speed, double accel) {
    // While probing, the stored speeds are left alone; the relative move then uses touchSpeed and
    // currentSpeed instead.
    if (ctx.state.probeEnabled)
        return;
    // An exact comparison, so an unchanged value skips the setter call.
    if (speed != ctx.state.driverSettings.currentSpeed)
        api::motSetAxisSpeed(ctx, speed);
    if (accel != ctx.state.driverSettings.currentAccel)
        api::motSetAxisAccel(ctx, accel);
}

Triple currentPosition(const DriverState& st) {
    Triple position{};
    for (std::size_t i = 0; i < position.size(); ++i)
        position[i] = st.currentCounts[i] * st.machineDescription.axisResolution[i];
    return position;
}

double vectorLength(const Triple& v) {
    const double squared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    return squared > 0.0 ? std::sqrt(squared) : 0.0;
}

double distanceBetween(const Triple& from, const Triple& to) {
    return vectorLength({to[0] - from[0], to[1] - from[1], to[2] - from[2]});
}

std::optional<Triple> plannedSplit(const DriverSettings& s, const Triple& target, const Triple& direction) {
    // Written as a negation so that NaN settings also reject the split.
    if (!(s.touchUnderrun > 0.0 && s.touchUnderrun >= s.minimumUnderrun))
        return std::nullopt;
    const double length = vectorLength(direction);
    const double slow = s.touchUnderrun + s.touchOverrun;
    // A zero-length move has no direction to split along (a negative minimumSplitDistance could otherwise
    // let it through and divide by zero).
    if (!(length > 0.0 && length - slow > s.minimumSplitDistance))
        return std::nullopt;
    Triple split{};
    for (std::size_t i = 0; i < split.size(); ++i)
        split[i] = target[i] - slow * (direction[i] / length);
    return split;
}

void markMoving(DriverState& st) {
    st.controllerState = asMoving;
    // Clearing motionStopped hands the motion over to the idle action to follow.
    st.statusFlags &= ~statusBit::motionStopped;
}

void finishMoveCall(DriverState& st) {
    st.probeEvent = 0;
    st.statusFlags &= ~statusBit::errors;
}

void logBlock(DriverContext& ctx, const std::vector<std::string>& lines) {
    if (lines.empty())
        return;
    std::string block = lines.front();
    // The lines are joined with CR LF so that one logLine call writes the whole block.
    for (std::size_t i = 1; i < lines.size(); ++i)
        block += "\r\n" + lines[i];
    logLine(ctx, block);
}

} // namespace zmk
