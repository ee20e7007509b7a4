// Relative moves: a displacement from the current position, executed at once as one blended move, or as
// a two-point blended path when a touch move is split before the surface. The single-axis relative move
// of the interface moves nothing.

#include "controller/server_objects.h"
#include "driver/api.h"
#include "driver/log.h"
#include "motion/move_commands.h"
#include "motion/move_support.h"

#include <optional>
#include <string>
#include <vector>

namespace zmk::api {
namespace {

// Three labelled components, each formatted to width 10 with five decimals.
std::string labelled(const char* first, const char* second, const char* third, const Triple& v) {
    return first + fixedText(v[0], 10, 5) + second + fixedText(v[1], 10, 5) + third + fixedText(v[2], 10, 5);
}

} // namespace

bool motMoveXYZRel(DriverContext& ctx, const double* vector, double speed, double accel) {
    DriverState& st = ctx.state;
    // Points collected by unfinished absolute moves are discarded by any relative move.
    st.blendSequence.clear();
    if (vector == nullptr) {
        // No displacement given: nothing to move by, nothing is sent.
        logEntry(ctx, "mot_moveXYZRel");
        finishMoveCall(st);
        return false;
    }
    // Speeds are stored only when a vector exists.
    takeMoveSpeeds(ctx, speed, accel);

    const Triple displacement{vector[0], vector[1], vector[2]};
    // The target is the current position plus the displacement; for example, (5,0,0) plus (2,0,0)
    // gives (7,0,0).
    const Triple current = currentPosition(st);
    const Triple target{current[0] + displacement[0], current[1] + displacement[1],
                        current[2] + displacement[2]};
    const double length = vectorLength(displacement);

    const DriverSettings& s = st.driverSettings;
    double moveSpeed = speed;
    double touchSpeed = 0.0;
    std::optional<Triple> split;
    if (st.probeEnabled) {
        // When probing, takeMoveSpeeds stored nothing, so the positioning speed is the stored
        // currentSpeed, and the speed argument serves as touch speed when no touchSpeed is set.
        moveSpeed = s.currentSpeed;
        touchSpeed = s.touchSpeed == 0.0 ? speed : s.touchSpeed;
        split = plannedSplit(s, target, displacement);
    } else if (s.shortMoveLength > 0.0 && length > 0.0 && length <= s.shortMoveLength &&
               moveSpeed > s.shortMoveSpeed) {
        moveSpeed = s.shortMoveSpeed;
    }

    std::vector<std::string> lines{
        ">  mot_moveXYZRel ",
        labelled("   current position       X= ", "  Y= ", "  Z= ", current),
        labelled("   vector                PX= ", " PY= ", " PZ= ", displacement),
        "   speed, touchspeed, and acceleration    " + fixedText(moveSpeed, 10, 4) + "   " +
            fixedText(touchSpeed, 10, 4) + "   " + fixedText(accel, 10, 4),
    };
    if (split)
        lines.push_back(labelled("   split point           sX= ", " sY= ", " sZ= ", *split));
    // The block is logged whether or not the driver is initialised.
    logBlock(ctx, lines);

    bool result = false;
    if (st.driverInitialised) {
        std::int32_t code = 0;
        if (split) {
            const Triple& p = *split;
            // With a split, each leg is tested against shortMoveLength separately: the positioning
            // leg caps moveSpeed and the touch leg caps touchSpeed.
            if (s.shortMoveLength > 0.0 && (moveSpeed > s.shortMoveSpeed || touchSpeed > s.shortMoveSpeed)) {
                const double toSplit = distanceBetween(current, p);
                if (toSplit > 0.0 && toSplit <= s.shortMoveLength && moveSpeed > s.shortMoveSpeed)
                    moveSpeed = s.shortMoveSpeed;
                const double touchPart = distanceBetween(p, target);
                if (touchPart > 0.0 && touchPart <= s.shortMoveLength && touchSpeed > s.shortMoveSpeed)
                    touchSpeed = s.shortMoveSpeed;
            }
            const double xs[2] = {p[0], target[0]};
            const double ys[2] = {p[1], target[1]};
            const double zs[2] = {p[2], target[2]};
            // The path has two points: the split point first, then the target.
            code = blendedMoveArray(ctx, moveSpeed, touchSpeed, 2.0, xs, ys, zs, 2);
        } else {
            // Without a split, a single-point move with blend value 0 is sent; touchSpeed stays 0
            // unless probing is enabled.
            code = blendedMove(ctx, moveSpeed, touchSpeed, 0.0, target);
        }
        // Code 0 means accepted; only then is the driver marked as moving.
        if (code == 0) {
            markMoving(st);
            result = true;
        } else {
            logLine(ctx, "   VAV1_BlendedMove result = " + errorText(ctx.platform, code));
        }
    }

    // This runs on every path that gets past the null test, whether the move was accepted, refused
    // or never sent.
    finishMoveCall(st);
    return result;
}

bool motMoveAxisRel(DriverContext&) {
    return false;
}

} // namespace zmk::api
