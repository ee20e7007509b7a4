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
// Inline: it runs on every poll.
inline void derivePerPollBits(DriverState& st) {
    const auto& ext = st.extendedStatus;
    const auto mode = static_cast<std::uint8_t>(ext[2] & 31u);
    st.systemMode = mode;
    // The bits this step owns are all recomputed from the extended status on every poll; the fault bit
    // and its three kinds are set while a fault is reported and cleared together once none is.
    constexpr std::uint32_t owned = statusBit::engaging | statusBit::fastStopOrBackOff |
                                    statusBit::servoEngaged | statusBit::datumRequired | statusBit::fault |
                                    statusBit::emergencyStop | statusBit::airPressureLow |
                                    statusBit::scalesError | statusBit::endFlag04 | statusBit::endFlag20;
    std::uint32_t bits = 0;
    if (mode == 1)
        bits |= statusBit::engaging;
    if (mode == 29 || mode == 30)
        bits |= statusBit::fastStopOrBackOff;
    if ((ext[0] & 0x10u) == 0)
        bits |= statusBit::servoEngaged;
    if (st.datumSearchRequired)
        bits |= statusBit::datumRequired;
    const unsigned faults = ext[0] & 0x0Fu;
    if (faults != 0) [[unlikely]] {
        bits |= statusBit::fault;
        if ((faults & 0x01u) != 0)
            bits |= statusBit::emergencyStop;
        if ((faults & 0x04u) != 0)
            bits |= statusBit::airPressureLow;
        if ((faults & 0x08u) != 0)
            bits |= statusBit::scalesError;
    }
    st.statusFlags = (st.statusFlags & ~owned) | bits;
}
// The end of a move reported with the "MoveEnd" flag.
void applyNormalMoveEnd(DriverState& st);
// The end of a move without it: each rule that applies sets its bits.
void applyAbnormalMoveEnd(DriverState& st);

} // namespace zmk
