/*
 * Wraps the controller's blended and circular move commands. The single-point and circular moves
 * pass their arguments through runCommand, spreading each triple into x, y and z with a warning
 * prefix. The array move repeats that pattern by hand because it uses a different execute
 * operation.
 */
#include "motion/move_commands.h"

#include "controller/command_messages.h"
#include "controller/command_routine.h"
#include "controller/server_objects.h"

namespace zmk {

std::int32_t blendedMoveArray(DriverContext& ctx, double speed, double touchSpeed, double blendValue,
                              const double* x, const double* y, const double* z, std::int32_t count) {
    // The array form is the blended-move object's second execute operation, so it cannot go through
    // runCommand; it has the same shape.
    const ComPtr<IUccCmdBlendedMove> command = createBlendedMove(ctx.platform);
    std::int32_t ok = 0;
    checkOn<IUccCmdBlendedMove>(
        command->executeArray(ctx.state.linkObject.get(), speed, touchSpeed, blendValue, x, y, z, count, &ok),
        "executeArray");
    // A nonzero ok means the controller accepted the move, so no error code is fetched.
    if (ok != 0)
        return 0;
    std::int32_t code = 0;
    // The error code is read only after a refusal and then handed to reportCommandError with the
    // prefix.
    checkOn<IUccCmdBlendedMove>(command->errorCode(&code), "errorCode");
    return reportCommandError(ctx, "Error in BlendedMove Arr is: ", code);
}

std::int32_t blendedMove(DriverContext& ctx, double speed, double touchSpeed, double blendValue,
                         const Triple& target) {
    // Blended move to target, sent as x, y, z after the three speed and blend values.
    return runCommand(ctx, createBlendedMove(ctx.platform), "Error in VAV1_BlendedMove is: ", speed,
                      touchSpeed, blendValue, target[0], target[1], target[2]);
}

std::int32_t circularMove(DriverContext& ctx, double angle, double speed, const Triple& centre,
                          const Triple& axis) {
    // The argument order is angle, speed, centre x, y, z, then axis i, j, k.
    return runCommand(ctx, createCircularMove(ctx.platform), "Error in VAV1_ArcMove is: ", angle, speed,
                      centre[0], centre[1], centre[2], axis[0], axis[1], axis[2]);
}

} // namespace zmk
