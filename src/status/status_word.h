#pragma once
// The driver's axis status word, derived from the controller's extended status bytes.

#include "driver/driver_state.h"

#include <cstdint>

namespace zmk {

namespace statusBit {
inline constexpr std::uint32_t engaging = 0x1;
inline constexpr std::uint32_t servoEngaged = 0x2;
inline constexpr std::uint32_t motionStopped = 0x4;
inline constexpr std::uint32_t fault = 0x8;
inline constexpr std::uint32_t scalesError = 0x10;
inline constexpr std::uint32_t endFlag04 = 0x20 | 0x40;
inline constexpr std::uint32_t datumRequired = 0x100;
inline constexpr std::uint32_t fastStopOrBackOff = 0x200;
inline constexpr std::uint32_t endFlag20 = 0x400;
inline constexpr std::uint32_t airPressureLow = 0x800;
inline constexpr std::uint32_t emergencyStop = 0x2000;
inline constexpr std::uint32_t probeDeflected = 0x4000;
inline constexpr std::uint32_t noMeasuredPoint = 0x20000;
inline constexpr std::uint32_t errors = probeDeflected | noMeasuredPoint;
} // namespace statusBit

// The bits recomputed on every status update, before any move-end evaluation; also sets systemMode.
void derivePerPollBits(DriverState& st);
// The end of a move reported with the "MoveEnd" flag.
void applyNormalMoveEnd(DriverState& st);
// The end of a move without it: each rule that applies sets its bits.
void applyAbnormalMoveEnd(DriverState& st);

} // namespace zmk
