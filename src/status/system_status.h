#pragma once
// The controller's long system status record, read on request for the setup dialog's status pages.

#include "driver/driver_context.h"
#include "status/system_status_record.h"

#include <cstdint>

namespace zmk {

// Reads the whole record; 0 on success, otherwise the error code after its warning (the record then
// keeps its old contents).
std::int32_t readSystemStatus(DriverContext& ctx, SystemStatusRecord& record);

} // namespace zmk
