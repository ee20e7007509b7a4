#pragma once
// A controller that answers every operation an idle poll makes at once and records nothing: the MCU
// assessor (its MCU state object with the seven watched values) and the position-and-status object.
// Measured against it, a poll costs what the driver itself does plus the bare virtual calls; the
// floor benchmark makes those calls alone.
//
// The objects live as long as the NullController; their reference counts are kept but never free
// them, so the driver state may hold and release them like any server object.

#include "controller/server_interfaces.h"

#include <array>
#include <cstdint>
#include <memory>

namespace zmk::bench {

class NullController {
public:
    NullController();
    ~NullController();
    NullController(const NullController&) = delete;
    NullController& operator=(const NullController&) = delete;

    // The interfaces, as the driver state holds them. The concrete classes are not visible here, so
    // every call through these pointers is a real virtual call, as to a server's object.
    IUccMcuAssessor* mcuAssessor();
    IUccAxisPositionAndStatus* positionStatus();

    // What the status operations answer. A latched report, when set, is answered by every
    // `latchEvery`-th status update (1: every one); the others answer the plain status.
    void setPosition(double x, double y, double z);
    void setStatus(const std::array<std::uint8_t, 8>& bytes);
    void setLatchedStatus(const std::array<std::uint8_t, 8>& bytes, unsigned latchEvery);

private:
    struct Objects;
    std::unique_ptr<Objects> objects_;
};

} // namespace zmk::bench
