/*
 * Sets the axis status bits when a move ends. A normal end marks motion stopped and clears the end
 * and no-measured-point bits before re-deciding the last one. An abnormal end only adds bits, once
 * for each rule that matches.
 */
#include "status/status_word.h"

namespace zmk {
void applyNormalMoveEnd(DriverState& st) {
    std::uint32_t& flags = st.statusFlags;
    flags |= statusBit::motionStopped;
    flags &= ~(statusBit::endFlag04 | statusBit::endFlag20 | statusBit::noMeasuredPoint);
    // noMeasuredPoint needs all three: the noDPError setting, an enabled probe, and no recorded
    // probe event. motGetErrorStatus resets probeEvent.
    if (st.driverSettings.noDPError && st.probeEvent == 0 && st.probeEnabled)
        flags |= statusBit::noMeasuredPoint;
}

void applyAbnormalMoveEnd(DriverState& st) {
    const auto& ext = st.extendedStatus;
    std::uint32_t& flags = st.statusFlags;
    // Deflection rules apply only with the probe disabled, and not when the head is initialised
    // with bit 0x08 set in byte 7.
    const bool deflectionRules = !st.probeEnabled && !(st.headInitialised && (ext[7] & 0x08u) != 0);
    // A clear bit 0x40 in byte 0 counts as deflected.
    if (deflectionRules && (ext[0] & 0x40u) == 0)
        flags |= statusBit::probeDeflected | statusBit::motionStopped;
    if ((ext[1] & 0x04u) != 0)
        flags |= statusBit::endFlag04 | statusBit::motionStopped;
    if ((ext[1] & 0x20u) != 0)
        flags |= statusBit::endFlag20 | statusBit::motionStopped;
    if (deflectionRules && (ext[1] & 0x02u) != 0)
        flags |= statusBit::probeDeflected | statusBit::motionStopped;
    if ((ext[2] & 0xE0u) != 0)
        flags |= statusBit::fault | statusBit::motionStopped;
    if ((ext[3] & 0x80u) != 0)
        flags |= statusBit::fault | statusBit::motionStopped;
}

} // namespace zmk
