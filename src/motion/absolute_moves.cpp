// Absolute moves: points collected into the blend sequence and executed as one blended path, touch moves
// with a split point before the target, and the short move rule.

#include "controller/server_objects.h"
#include "driver/api.h"
#include "driver/log.h"
#include "motion/move_commands.h"
#include "motion/move_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace zmk::api {
namespace {

// Points closer than this on every axis to the last collected point are skipped.
constexpr double duplicateTolerance = 0.00001;

std::string positionText(const Triple& p) {
    return fixedText(p[0], 10, 4) + fixedText(p[1], 10, 4) + fixedText(p[2], 10, 4);
}

void appendPoint(BlendSequence& seq, const Triple& position, double blendValue, bool isTouch, double speed,
                 double touchSpeed) {
    if (seq.blendCount < 0 || seq.blendCount >= MaxBlendPoints)
        return;
    seq.blendPoints[static_cast<std::size_t>(seq.blendCount)] = {position, blendValue, isTouch, speed,
                                                                 touchSpeed};
    ++seq.blendCount;
}

bool isDuplicateOfLast(const BlendSequence& seq, const Triple& target) {
    if (seq.blendCount <= 1 || seq.blendCount > MaxBlendPoints)
        return false;
    const Triple& last = seq.blendPoints[static_cast<std::size_t>(seq.blendCount - 1)].Position;
    for (std::size_t i = 0; i < target.size(); ++i)
        if (!(std::abs(target[i] - last[i]) < duplicateTolerance))
            return false;
    return true;
}

// Lowers the speeds of a short path: one point near the current position, or a short touch segment.
void applyShortMoveRule(const DriverState& st, const BlendSequence& seq, double& speed, double& touchSpeed) {
    const DriverSettings& s = st.driverSettings;
    if (!(s.shortMoveLength > 0.0))
        return;
    if (seq.blendCount == 1) {
        const double d = distanceBetween(currentPosition(st), seq.blendPoints[0].Position);
        if (d > 0.0 && d <= s.shortMoveLength) {
            if (speed > s.shortMoveSpeed)
                speed = s.shortMoveSpeed;
            if (touchSpeed > 0.0 && touchSpeed > s.shortMoveSpeed)
                touchSpeed = s.shortMoveSpeed;
        }
    } else if (seq.blendCount == 2 && touchSpeed > 0.0 && touchSpeed > s.shortMoveSpeed) {
        const double d = distanceBetween(seq.blendPoints[0].Position, seq.blendPoints[1].Position);
        if (d > 0.0 && d <= s.shortMoveLength)
            touchSpeed = s.shortMoveSpeed;
    }
}

// Sends the collected points as one blended path. True when the controller accepted it, or when no
// controller is initialised (nothing to send). The sequence is empty afterwards on every path, also when
// the server call itself fails: points left behind would be replayed by the next move.
bool executeSequence(DriverContext& ctx, double speed, double touchSpeed, double blendValue, bool split) {
    DriverState& st = ctx.state;
    BlendSequence& seq = st.blendSequence;
    struct ClearOnExit {
        BlendSequence& seq;
        ~ClearOnExit() { seq.clear(); }
    } clearOnExit{seq};

    const std::int32_t count = std::clamp(seq.blendCount, 0, MaxBlendPoints);
    std::array<double, MaxBlendPoints> xs{};
    std::array<double, MaxBlendPoints> ys{};
    std::array<double, MaxBlendPoints> zs{};
    std::vector<std::string> lines{"   > execute blend sequence: " + intText(count)};
    for (std::int32_t i = 0; i < count; ++i) {
        const Triple& p = seq.blendPoints[static_cast<std::size_t>(i)].Position;
        xs[static_cast<std::size_t>(i)] = p[0];
        ys[static_cast<std::size_t>(i)] = p[1];
        zs[static_cast<std::size_t>(i)] = p[2];
        lines.push_back("   " + intText(i + 1, 2) + " " + positionText(p));
    }
    if (split)
        lines.emplace_back("SPLIT");
    lines.push_back("   speed, touchspeed : " + fixedText(speed, 10, 4) + fixedText(touchSpeed, 10, 4));
    logBlock(ctx, lines);

    if (!st.driverInitialised)
        return true;
    applyShortMoveRule(st, seq, speed, touchSpeed);
    const std::int32_t code =
        blendedMoveArray(ctx, speed, touchSpeed, blendValue, xs.data(), ys.data(), zs.data(), count);
    if (code == 0) {
        markMoving(st);
        return true;
    }
    logLine(ctx, "   VAV1_BlendedMoveArr result = " + errorText(ctx.platform, code));
    return false;
}

} // namespace

bool motMoveXYZAbs(DriverContext& ctx, std::int32_t morePoints, std::int32_t pointCount, const double* points,
                   double speed, double accel, double blendValue) {
    DriverState& st = ctx.state;
    takeMoveSpeeds(ctx, speed, accel);

    // Element 0 is the target, element 1 (when given) the start the direction is measured from; without
    // points the move goes to where the machine is.
    const Triple current = currentPosition(st);
    Triple target = current;
    Triple start = current;
    if (points != nullptr && pointCount > 0) {
        target = {points[0], points[1], points[2]};
        if (pointCount >= 2)
            start = {points[3], points[4], points[5]};
    }
    const Triple direction{target[0] - start[0], target[1] - start[1], target[2] - start[2]};

    // A positioning move runs at the caller's speed as given; a touch move positions at the stored speed and
    // touches at the probing speed (the caller's speed when none is set).
    const DriverSettings& s = st.driverSettings;
    double moveSpeed = speed;
    double touchSpeed = 0.0;
    std::optional<Triple> split;
    if (st.probeEnabled) {
        moveSpeed = s.currentSpeed;
        touchSpeed = s.touchSpeed == 0.0 ? speed : s.touchSpeed;
        split = plannedSplit(s, target, direction);
    }

    logEntry(ctx, "mot_moveXYZAbs");

    BlendSequence& seq = st.blendSequence;
    bool collected = false;
    if (seq.blendCount >= 0 && seq.blendCount < MaxBlendPoints) {
        if (isDuplicateOfLast(seq, target)) {
            logLine(ctx, "   > SKIP    blend move " + intText(seq.blendCount) + " :" + positionText(target));
        } else {
            if (split && seq.blendCount + 1 < MaxBlendPoints)
                appendPoint(seq, *split, blendValue, false, speed, 0.0);
            appendPoint(seq, target, blendValue, st.probeEnabled, speed, touchSpeed);
            logLine(ctx, "   > COLLECT blend move " + intText(seq.blendCount) + " :" + positionText(target));
        }
        collected = true;
    }

    bool result = collected;
    if (morePoints == 0 || st.probeEnabled) {
        // A target that found no room in the full sequence is not reached by executing the others, so the
        // call reports false even when the controller accepted the path.
        const bool accepted = executeSequence(ctx, moveSpeed, touchSpeed, blendValue, split.has_value());
        result = collected && accepted;
    }

    finishMoveCall(st);
    return result;
}

bool motCanAddBlendMove(DriverContext& ctx) {
    const std::int32_t count = ctx.state.blendSequence.blendCount;
    return ctx.state.probeEnabled ? count < 8 : count < 9;
}

} // namespace zmk::api
