// The idle poll the host runs from its loop: read the controller, follow the motion, capture probe
// triggers as measured points and announce them, one per poll.

#include "driver/api.h"
#include "driver/log.h"
#include "driver/log_text.h"
#include "probe/calibration.h"
#include "status/counts.h"
#include "status/datum_search.h"
#include "status/point_buffer.h"
#include "status/status_read.h"
#include "status/status_update.h"

#include <cmath>
#include <cstdlib>

namespace zmk {
namespace {

inline constexpr std::uint32_t learnPointWParam = 0xFFFF8005u;
inline constexpr std::uint32_t correctionLParam = 65536u;

// lastTrigger is 0 on entry (cleared at the start of the poll).
void detectTrigger(DriverState& st) {
    const auto& ext = st.extendedStatus;
    if ((ext[0] & 0x80u) != 0) {
        if (st.probeEnabled)
            st.lastTrigger = 1;
        st.probeEvent = 1;
    }
    if ((ext[6] & 0x02u) != 0) {
        st.lastTrigger = 3;
        if (st.probeEvent == 0)
            st.probeEvent = 3;
    }
}

void postMcuEvent(DriverContext& ctx) {
    const DriverState& st = ctx.state;
    if (st.mcuEvent == 0) [[likely]]
        return;
    if (st.mcuEvent == 1)
        ctx.platform.postMessage(st.msgReceiverWindow, wmMcuEvent, 11, 0);
    else if (st.mcuEvent == 3)
        ctx.platform.postMessage(st.msgReceiverWindow, wmMcuEvent, 28, 1);
}

// The unit vector of the last stretch of travel longer than dirTrackingDn, sampled at most once per
// dirTrackingMs milliseconds.
void trackDirection(DriverContext& ctx, const Counts& counts) {
    DriverState& st = ctx.state;
    const std::int32_t intervalMs = st.driverSettings.dirTrackingMs;
    const std::uint32_t elapsed = ctx.platform.tickCount() - st.lastDirectionTick;
    if (intervalMs >= 0 && elapsed <= static_cast<std::uint32_t>(intervalMs))
        return;
    st.trackCounts = counts;
    // No travel since the reference point: nothing to measure (the common case of a standing machine).
    if (counts == st.trackRefCounts) {
        st.lastDirectionTick = ctx.platform.tickCount();
        return;
    }
    Triple delta{};
    double sum = 0.0;
    for (std::size_t i = 0; i < 3; ++i) {
        delta[i] = (static_cast<double>(st.trackCounts[i]) - static_cast<double>(st.trackRefCounts[i])) *
                   st.machineDescription.axisResolution[i];
        sum += delta[i] * delta[i];
    }
    const double dn = st.driverSettings.dirTrackingDn;
    if (dn * dn < sum && std::isfinite(sum)) {
        const double distance = std::sqrt(sum);
        for (std::size_t i = 0; i < 3; ++i)
            st.travelDirection[i] = delta[i] / distance;
        st.trackRefCounts = st.trackCounts;
        st.travelDistance = distance;
    }
    st.lastDirectionTick = ctx.platform.tickCount();
}

void appendCounts(LogText& line, const Counts& counts) {
    for (std::int32_t count : counts)
        line.fixed(static_cast<double>(count) / 1000.0, 10, 4);
}

void capturePoint(DriverContext& ctx) {
    DriverState& st = ctx.state;
    const int dataSlot = takeWriteSlot(st);
    if (dataSlot < 0)
        return;
    PointRecord& data = st.pointBuffer[static_cast<std::size_t>(dataSlot)];
    for (std::size_t i = 0; i < 3; ++i) {
        data[i] = st.currentCounts[i];
        data[i + 3] = directionWord(st.travelDirection[i]);
    }
    {
        LogText line;
        line.text("   data       point   ");
        appendCounts(line, st.currentCounts);
        line.text("   dir: ");
        for (std::size_t i = 0; i < 3; ++i)
            line.fixed(st.travelDirection[i], 10, 6);
        line.text(" dn: ").fixed(st.travelDistance, 10, 6);
        logLine(ctx, line.view());
    }

    const int correctionSlot = takeWriteSlot(st);
    if (correctionSlot < 0)
        return;
    PointRecord& correction = st.pointBuffer[static_cast<std::size_t>(correctionSlot)];
    for (std::size_t i = 0; i < 3; ++i) {
        correction[i] = st.countsTwoBack[i];
        correction[i + 3] = 1;
    }
    LogText line;
    line.text("   correction point   ");
    appendCounts(line, st.countsTwoBack);
    logLines(ctx, {line.view(), ""});
}

bool announceNext(DriverContext& ctx) {
    DriverState& st = ctx.state;
    if (st.pointWriteIndex == st.pointReadIndex)
        return false;
    const bool backlog = std::abs(st.pointWriteIndex - st.pointReadIndex) > 2;
    st.pointReadIndex = (st.pointReadIndex + 1) % static_cast<std::int32_t>(PointBufferSize);
    PointRecord& entry = st.pointBuffer[static_cast<std::size_t>(st.pointReadIndex)];
    const auto index = static_cast<std::uint32_t>(st.pointReadIndex);
    if (entry[3] == 1 && entry[4] == 1 && entry[5] == 1) {
        entry[3] = entry[4] = entry[5] = 0;
        ctx.platform.postMessage(st.msgReceiverWindow, wmPointReady, index,
                                 correctionLParam + (backlog ? 1u : 0u));
    } else {
        ctx.platform.postMessage(st.msgReceiverWindow, wmPointReady, index, 0);
    }
    return backlog;
}

bool runPoll(DriverContext& ctx) {
    DriverState& st = ctx.state;
    st.lastTrigger = 0;
    // The status read clears mcuEvent before it looks for MCU events.
    readControllerStatus(ctx, st.positionMm, st.extendedStatus, st.mcuEvent);
    Counts counts; // every element assigned below
    for (std::size_t i = 0; i < 3; ++i)
        counts[i] = toCount(st.positionMm[i], st.machineDescription.axisResolution[i]);
    // Both follow a running operation only; the checks stay here so that an idle poll makes no call.
    if (st.datumSearchActive)
        datumPoll(ctx);
    if (st.calibrationRunning)
        calibrationPoll(ctx);
    detectTrigger(st);
    postMcuEvent(ctx);
    statusUpdate(ctx);
    // A trigger is dropped at an abnormal move end, and a touch while the probe head moves.
    if (st.lastTrigger != 0 && ((st.statusFlags & 0x60u) != 0 || (st.headMoving && st.lastTrigger == 1)))
        st.lastTrigger = 0;
    st.countsTwoBack = st.countsPrevious;
    st.countsPrevious = st.currentCounts;
    st.currentCounts = counts;
    trackDirection(ctx, counts);
    if (st.lastTrigger != 0) [[unlikely]] {
        if (st.lastTrigger == 1)
            capturePoint(ctx);
        else if (st.lastTrigger == 3)
            ctx.platform.postMessage(st.msgReceiverWindow, wmPointReady, learnPointWParam, 0);
    }
    return announceNext(ctx);
}

} // namespace

namespace api {

bool cntIdleAction(DriverContext& ctx) {
    DriverState& st = ctx.state;
    if (!st.driverInitialised || (st.moveEndHeld && !st.joystickMode))
        return false;
    // A warning box of a running poll keeps the host's message loop going, so a host polling from a timer
    // can re-enter here; that nested poll is refused instead of stacking further boxes.
    if (st.pollRunning)
        return false;
    st.pollRunning = true;
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{st.pollRunning};
    return runPoll(ctx);
}

bool motIdleAction(DriverContext&) {
    return false;
}

} // namespace api
} // namespace zmk
