/*
 * Test double for the live status view. It reports itself visible until a test clears isVisible.
 * It counts status refreshes without keeping the state passed in. It appends every MCU state, head
 * error, angle pair and head mode to its own vector in call order, so a test can check exactly
 * what the driver showed, in what order and how often.
 */
#pragma once
// A live status window that records what the driver shows in it.

#include "driver/driver_state.h"
#include "ui/live_status_view.h"

#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

namespace zmk::test {

class FakeLiveWindow : public LiveStatusView {
public:
    bool isVisible = true;
    int statusRefreshes = 0;
    std::vector<std::tuple<std::int32_t, std::int32_t, int>> shown; // MCU mode, type, enable state
    std::vector<std::int32_t> headErrors;
    std::vector<std::pair<double, double>> headAngles;
    std::vector<bool> headModes;

    bool visible() const override { return isVisible; }
    void refreshStatus(const DriverState&) override { ++statusRefreshes; }
    void showMcuState(std::int32_t mcuMode, std::int32_t mcuType, std::uint8_t enableState) override {
        shown.emplace_back(mcuMode, mcuType, enableState);
    }
    void showHeadError(std::int32_t code) override { headErrors.push_back(code); }
    void showHeadAngles(double a, double b) override { headAngles.emplace_back(a, b); }
    void showHeadMode(bool automatic) override { headModes.push_back(automatic); }
};

} // namespace zmk::test
