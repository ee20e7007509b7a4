/*
 * The idle poll fills the ring and the host empties it. One slot always stays unused, so equal
 * indices mean empty.
 */
#include "status/point_buffer.h"

namespace zmk {

int takeWriteSlot(DriverState& st) {
    constexpr int size = static_cast<int>(PointBufferSize);
    // With 60 entries, write 59 and read 0: next is 0, the read index, so the buffer is full.
    const int next = (st.pointWriteIndex + 1) % size;
    if (next == st.pointReadIndex)
        return -1;
    st.pointWriteIndex = next;
    return next;
}

void resetMeasurementBuffer(DriverState& st) {
    st.countsTwoBack = {};
    st.currentCounts = {};
    st.travelDirection = {};
    st.trackCounts = st.currentCounts;
    st.trackRefCounts = st.currentCounts;
    st.travelDistance = 0.0;
    for (auto& entry : st.pointBuffer)
        entry = {};
    st.pointWriteIndex = 0;
    st.pointReadIndex = 0;
}

} // namespace zmk
