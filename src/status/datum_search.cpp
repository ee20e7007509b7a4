// The machine's datum search, started by the host and followed by the idle poll.

#include "status/datum_search.h"

#include "driver/api.h"
#include "driver/log.h"

namespace zmk {

void datumPoll(DriverContext& ctx) {
    if (!ctx.state.datumSearchActive)
        return;
}

namespace api {

bool cntStartSearchDatum(DriverContext& ctx, WindowHandle, const std::uint8_t* axes) {
    logEntry(ctx, "cnt_Start Search Datum");
    if (!ctx.state.driverInitialised || axes == nullptr)
        return true;
    return true;
}

void cntStopSearchDatum(DriverContext& ctx) {
    logEntry(ctx, "cnt_StopSearchdatum");
    ctx.state.datumSearchRequired = false;
    ctx.state.datumSearchActive = false;
}

bool motStartSearchDatum(DriverContext&) {
    return false;
}
bool motStopSearchDatum(DriverContext&) {
    return false;
}

} // namespace api
} // namespace zmk
