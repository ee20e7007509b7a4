// The virtual controller over a long run: ten thousand touches on the machine model keep the call record,
// the touch truth and the heap flat, and every call, touch and object stays numbered since the reset.

#include "sim_machine.h"
#include "ucc_sim_api.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zmk::test {
namespace {

using uccsim::controller;

// Bytes of the heap in use (0 where the C library cannot say).
std::size_t heapInUse() {
#if defined(__GLIBC__)
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

TEST(SimLongRun, TenThousandTouchesKeepTheRecordsAndTheHeapFlat) {
    controller().reset();
    ASSERT_TRUE(controller().useMachineModel("start 100 100 5\nspeed 200\nplane 0 0 0 0 0 1\n"));
    UccSim_SetRecordLimit(400);
    controller().machineModel()->setTouchLimit(100);
    SimMachine sim;

    [[maybe_unused]] std::size_t heapAfterWarmUp = 0;
    for (int touch = 0; touch < 10000; ++touch) {
        ASSERT_EQ(sim.moveTo(100, 100, -5, 200, 50), 1);
        sim.runToRest(50.0);
        ASSERT_EQ(sim.moveTo(100, 100, 5, 200, 0), 1);
        sim.runToRest(50.0);
        if (touch == 999)
            heapAfterWarmUp = heapInUse();
    }

    EXPECT_EQ(UccSim_TouchCount(), 10000);
    EXPECT_EQ(controller().machineModel()->touches().size(), 100u) << "the last hundred touches held";
    EXPECT_EQ(controller().machineModel()->firstHeldTouch(), 9900u);
    double truth[6] = {};
    EXPECT_EQ(UccSim_GetTouch(9999, truth), 1);
    EXPECT_NEAR(truth[2], 1.0, 1e-9) << "tip centre one tip radius above the plane";
    EXPECT_NEAR(truth[5], 0.0, 1e-9) << "the touched point on the plane";
    EXPECT_EQ(UccSim_GetTouch(9899, truth), 0) << "dropped from the ring";

    const std::int32_t calls = UccSim_CallCount();
    EXPECT_GT(calls, 100000);
    EXPECT_EQ(controller().calls().size(), 400u);
    EXPECT_EQ(UccSim_FirstHeldCall(), calls - 400);
    char line[200];
    EXPECT_GT(UccSim_GetCall(calls - 1, line, sizeof line), 0);
    EXPECT_EQ(std::strncmp(line, "CoUCC_axis_position_and_status.", 31), 0) << line;
    EXPECT_EQ(UccSim_GetCall(calls - 401, line, sizeof line), -1) << "dropped from the ring";

#if defined(__GLIBC__)
    // Flat: what the last nine thousand touches added to the heap is small beside what one touch's calls
    // allocate on the way (about four hundred recorded lines of some hundred bytes).
    const std::size_t growth = heapInUse() > heapAfterWarmUp ? heapInUse() - heapAfterWarmUp : 0;
    EXPECT_LT(growth, 16u * 1024u) << "heap grew by " << growth << " bytes over 9000 touches";
#endif
    controller().reset();
}

} // namespace
} // namespace zmk::test
