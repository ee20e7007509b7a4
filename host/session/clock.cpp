/*
 * Supplies the real-time Clock: nowMs converts the steady clock to whole milliseconds, pause
 * blocks the calling thread, and each systemClock call returns a new instance.
 */
#include "session/clock.h"

#include <chrono>
#include <thread>

namespace zmkhost {
namespace {

class SystemClock final : public Clock {
public:
    std::uint64_t nowMs() override {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }
    void pause(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

} // namespace

std::shared_ptr<Clock> systemClock() {
    return std::make_shared<SystemClock>();
}

} // namespace zmkhost
