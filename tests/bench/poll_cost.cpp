// Instructions per poll, for valgrind's callgrind: runs each case's polls with collection switched on
// around them only and dumps the counts after each case, named "<case> <polls>". tests/bench/run_callgrind.sh
// runs it and prints instructions per poll and the ratio to the floor:
//
//   tests/bench/run_callgrind.sh            (builds nothing; needs build/native/bin/poll_cost)
//
// Run without valgrind it prints, per case, heap allocations per poll (global operator new), which
// valgrind cannot count here because callgrind does not replace operator new.
//
// Cases (as in poll_bench.cpp): floor (the poll's server calls made bare), idle (the driver's idle poll,
// no log line), stopped (idle after a move end: one log line each poll), touch (a latched point each poll:
// two entries, three log lines, one message), and scripted-idle (the idle poll against the scripted
// controller that records every call, for contrast).

#include "bench_support.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
// Without valgrind's headers the runner still counts allocations; the instruction counts need valgrind.
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(label) static_cast<void>(label)
#endif

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using namespace zmk;
using namespace zmk::bench;

constexpr int warmUpPolls = 256;

void measure(const char* name, int polls, const BenchPlatform& platform, const std::function<void()>& poll) {
    for (int i = 0; i < warmUpPolls; ++i)
        poll();
    const AllocationCount before = allocationsSoFar();
    const std::uint64_t posted = platform.posted;
    const std::uint64_t lines = platform.logLinesWritten;
    CALLGRIND_ZERO_STATS;
    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < polls; ++i)
        poll();
    CALLGRIND_TOGGLE_COLLECT;
    const std::string label = std::string(name) + " " + std::to_string(polls);
    CALLGRIND_DUMP_STATS_AT(label.c_str());
    const AllocationCount after = allocationsSoFar();
    const double n = polls;
    std::printf("%-14s %8d polls %8.2f allocs/poll %8.1f bytes/poll %6.2f msgs/poll %6.2f loglines/poll\n",
                name, polls, static_cast<double>(after.calls - before.calls) / n,
                static_cast<double>(after.bytes - before.bytes) / n,
                static_cast<double>(platform.posted - posted) / n,
                static_cast<double>(platform.logLinesWritten - lines) / n);
}

struct NullPolling {
    explicit NullPolling(const std::array<std::uint8_t, 8>& status) {
        controller.setStatus(status);
        driver.useNullController(controller);
        driver.platform.tickStep = 5;
        driver.goLean();
    }
    NullController controller;
    StartedDriver driver;
};

} // namespace

int main(int argc, char** argv) {
    const int polls = argc > 1 ? std::atoi(argv[1]) : 10000;
    if (polls <= 0) {
        std::fprintf(stderr, "usage: poll_cost [polls per case]\n");
        return 2;
    }
    {
        NullPolling polling(holding);
        if (!polling.driver.started)
            return 1;
        IUccMcuAssessor* assessor = polling.driver.ctx.state.mcuAssessorObject.get();
        IUccAxisPositionAndStatus* positionStatus = polling.driver.ctx.state.positionStatusObject.get();
        ServerAnswers answers;
        const BenchPlatform& platform = polling.driver.platform;
        measure("floor", polls, platform, [&] { serverCallsOfOnePoll(assessor, positionStatus, answers); });
        measure("idle", polls, platform, [&] { api::cntIdleAction(polling.driver.ctx); });
    }
    {
        NullPolling polling(holdingAfterMove);
        if (!polling.driver.started)
            return 1;
        measure("stopped", polls, polling.driver.platform, [&] { api::cntIdleAction(polling.driver.ctx); });
    }
    {
        NullPolling polling(movingBlended);
        if (!polling.driver.started)
            return 1;
        polling.controller.setLatchedStatus(latchedWhileMoving, 1);
        DriverContext& ctx = polling.driver.ctx;
        ctx.state.probeEnabled = true;
        measure("touch", polls, polling.driver.platform, [&] {
            ctx.state.pointReadIndex = ctx.state.pointWriteIndex;
            api::cntIdleAction(ctx);
        });
    }
    {
        StartedDriver driver;
        if (!driver.started)
            return 1;
        driver.goLean();
        // The scripted controller's record grows with every call; a tenth of the polls keeps it small.
        measure("scripted-idle", polls / 10 > 0 ? polls / 10 : 1, driver.platform,
                [&] { api::cntIdleAction(driver.ctx); });
    }
    return 0;
}
