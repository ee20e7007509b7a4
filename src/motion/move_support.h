#pragma once
// What the straight and arc moves share: the speed setters of positioning moves, the current position,
// the split point of a touch move and the driver state around a move command.

#include "driver/driver_context.h"

#include <optional>
#include <string>
#include <vector>

namespace zmk {

// Positioning moves (probe disabled) store a changed speed and acceleration through the setters.
void takeMoveSpeeds(DriverContext& ctx, double speed, double accel);

// Current position in mm: the last idle action's counts times the axis resolutions.
Triple currentPosition(const DriverState& st);

// Square root of the sum of squares when that sum is positive, else 0 (also for NaN components).
double vectorLength(const Triple& v);
double distanceBetween(const Triple& from, const Triple& to);

// The split point of a touch move towards `target` along `direction`: touchOverrun + touchUnderrun before
// the target, planned only when touchUnderrun reaches minimumUnderrun and the positioning part before it
// is longer than minimumSplitDistance.
std::optional<Triple> plannedSplit(const DriverSettings& s, const Triple& target, const Triple& direction);

// An accepted move command: the idle action follows the motion from here.
void markMoving(DriverState& st);
// The last step of every move call: the probe event and the two probing error bits are forgotten.
void finishMoveCall(DriverState& st);

// Several log lines as one block, written in one open and close of the log.
void logBlock(DriverContext& ctx, const std::vector<std::string>& lines);

} // namespace zmk
