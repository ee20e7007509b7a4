#pragma once
// Time as the session sees it: how long it waits between two polls of the driver and how it measures
// time-outs. A real host sleeps on the system clock; a test bench on the virtual controller's manual
// clock moves that clock instead, so hours of machine time pass in milliseconds and nothing depends on
// the speed of the computer.

#include <cstdint>
#include <memory>

namespace zmkhost {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; never goes back.
    virtual std::uint64_t nowMs() = 0;
    // Lets `ms` milliseconds pass before the next poll.
    virtual void pause(std::uint32_t ms) = 0;
};

// The system's steady clock; pause() sleeps.
std::shared_ptr<Clock> systemClock();

} // namespace zmkhost
