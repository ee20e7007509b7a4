// Arc moves: the host's centre, plane axis and angle passed through to the controller's circular move.

#include "controller/server_objects.h"
#include "driver/api.h"
#include "driver/log.h"
#include "motion/move_commands.h"
#include "motion/move_support.h"

#include <string>

namespace zmk::api {

bool motMoveArcAbs(DriverContext& ctx, const double* arcAxis, double speed, double accel,
                   const double* arcCentre, double angle) {
    DriverState& st = ctx.state;
    // Without a centre and an axis there is no arc to describe: refused before anything is logged or sent,
    // with the probe event and the error bits cleared as after every arc call.
    if (arcAxis == nullptr || arcCentre == nullptr) {
        finishMoveCall(st);
        return false;
    }
    bool result = false;
    takeMoveSpeeds(ctx, speed, accel);

    const Triple axis{arcAxis[0], arcAxis[1], arcAxis[2]};
    const Triple centre{arcCentre[0], arcCentre[1], arcCentre[2]};
    const Triple current = currentPosition(st);
    logLines(ctx, {"   current position  X= " + fixedText(current[0], 10, 5) +
                       "  Y= " + fixedText(current[1], 10, 5) + "  Z= " + fixedText(current[2], 10, 5),
                   "> Mot_MoveArcAbs : Angle " + fixedText(angle, 10, 4) + ",   Speed " +
                       fixedText(speed, 5, 2) + ",  cenxyz " + fixedText(centre[0], 10, 4) +
                       fixedText(centre[1], 10, 4) + fixedText(centre[2], 10, 4) + ",  ijk " +
                       fixedText(axis[0], 6, 2) + fixedText(axis[1], 6, 2) + fixedText(axis[2], 6, 2)});

    // The arc needs the controller link: while the driver is not initialised (or holds no link object)
    // there is nothing to send it to, so the arc is logged and refused without a command.
    if (st.driverInitialised && st.linkObject) {
        // The caller's speed goes to the controller, also while the probe is enabled.
        const std::int32_t code = circularMove(ctx, angle, speed, centre, axis);
        if (code == 0) {
            markMoving(st);
            result = true;
            logLine(ctx, "   VAV1_ArcMove result = " + intText(code) + "   ArcMove OK");
        } else {
            logLine(ctx, "   VAV1_ArcMove result = " + errorText(ctx.platform, code));
        }
    }

    finishMoveCall(st);
    return result;
}

bool motMoveArcImplemented(DriverContext& ctx) {
    return ctx.state.driverSettings.useArcMove && !ctx.state.probeEnabled;
}

} // namespace zmk::api
