#pragma once
// The 60-entry ring of measured points between the idle poll and the host.

#include "driver/driver_state.h"

namespace zmk {

// Takes the next write slot: its index, or -1 when the buffer is full (the entry is then dropped and
// the entry at pointReadIndex is left alone).
int takeWriteSlot(DriverState& st);
// Empties the buffer and the count history and direction tracking that go with it.
void resetMeasurementBuffer(DriverState& st);

} // namespace zmk
