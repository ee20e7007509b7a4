// The machine's datum search, started by the host and followed by the idle poll. The controller runs
// the search itself; the driver starts it, asks for its homing status on every poll and tells the host
// window when the datum has been found.

#include "status/datum_search.h"

#include "controller/link_commands.h"
#include "controller/server_objects.h"
#include "driver/api.h"
#include "driver/log.h"

namespace zmk {
namespace {

// Homing status values of the home object.
inline constexpr std::int32_t homingRunning = 0;
inline constexpr std::int32_t homingDatumFound = 1;
inline constexpr std::int32_t homingFailedFirst = 2;
inline constexpr std::int32_t homingFailedLast = 5;

inline constexpr std::uint32_t datumFoundWParam = 0xFFFFFFFFu;

std::int32_t readHomingStatus(IUccHome& home) {
    std::int32_t status = 0;
    check(home.homingStatus(&status), "UCC_Home.homingStatus");
    return status;
}

// Creates fresh home and homing objects (releasing the previous ones), prepares them with the link, the
// position-and-status object and the machine setup file, and starts the search. The server's answers
// to these calls are not examined; a failing call throws.
void startDatumSearch(DriverContext& ctx) {
    DriverState& st = ctx.state;
    st.homeObject = createHome(ctx.platform);
    st.homingObject = createHoming(ctx.platform);
    Bstr setupFile(ctx.platform.toWideText(st.machineSetupFileName));
    std::int32_t unused = 0;
    check(st.homingObject->initialise(setupFile.get(), &unused), "Homing.initialise");
    check(
        st.homeObject->initialise(st.linkObject.get(), st.positionStatusObject.get(), st.homingObject.get()),
        "UCC_Home.initialise");
    std::int32_t first = 1;
    std::int32_t second = 0;
    check(st.homeObject->startHoming(&first, &second), "UCC_Home.startHoming");
}

void announceDatumFound(DriverContext& ctx) {
    DriverState& st = ctx.state;
    if (ctx.platform.isWindow(st.datumWindow))
        for (std::uint32_t axis = 0; axis < 3; ++axis)
            ctx.platform.postMessage(st.datumWindow, wmDatumFound, datumFoundWParam, (axis << 16) + 1u);
    st.controllerState = asReady;
    st.datumSearchRequired = false;
    if (st.configureForMetrology)
        configureMetrology(ctx);
}

} // namespace

void datumPoll(DriverContext& ctx) {
    DriverState& st = ctx.state;
    if (!st.datumSearchActive)
        return;
    // The objects were released (shut-down) while a search was followed: nothing is left to ask, and the
    // status read must not keep skipping its MCU read for a search nobody follows.
    if (!st.homeObject) {
        st.datumSearchActive = false;
        return;
    }
    if (readHomingStatus(*st.homeObject.get()) == homingRunning)
        return;
    st.datumSearchActive = false;
    const std::int32_t status = readHomingStatus(*st.homeObject.get());
    if (status == homingDatumFound)
        announceDatumFound(ctx);
    else if (status >= homingFailedFirst && status <= homingFailedLast)
        st.controllerState = asReady;
    // Any other value: the search is no longer followed and the state stays as it is.
}

namespace api {

bool cntStartSearchDatum(DriverContext& ctx, WindowHandle window, const std::uint8_t* axes) {
    logEntry(ctx, "cnt_Start Search Datum");
    DriverState& st = ctx.state;
    if (!st.driverInitialised || axes == nullptr)
        return true;
    ctx.platform.beep();
    st.datumWindow = window;
    bool follow = false;
    for (std::size_t i = 0; i < 3; ++i)
        if ((axes[i] & 0x01u) != 0)
            follow = true;
    logEntry(ctx, "the datum byte is ");
    // The search starts whatever the bytes held; only a requested axis makes the poll follow it. A start
    // that fails part-way is not followed and leaves the driver off; an earlier search that was still
    // followed is not followed on the new objects either, so no datum-found message can come from it.
    try {
        startDatumSearch(ctx);
    } catch (const ServerCallFailed&) {
        st.datumSearchActive = false;
        st.controllerState = csOff;
        throw;
    }
    if (follow)
        st.datumSearchActive = true;
    st.controllerState = csDatumSearch;
    return true;
}

void cntStopSearchDatum(DriverContext& ctx) {
    logEntry(ctx, "cnt_StopSearchdatum");
    DriverState& st = ctx.state;
    st.datumSearchRequired = false;
    // Cleared first so that a failing stop call still ends the following of the search.
    const bool wasActive = st.datumSearchActive;
    st.datumSearchActive = false;
    if (wasActive && st.homeObject)
        check(st.homeObject->stopHoming(), "UCC_Home.stopHoming");
}

bool motStartSearchDatum(DriverContext&) {
    return false;
}
bool motStopSearchDatum(DriverContext&) {
    return false;
}

} // namespace api
} // namespace zmk
