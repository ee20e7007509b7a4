#pragma once
// The points collected for one blended path, executed together as one controller command.

#include <array>
#include <cstdint>

namespace zmk {

inline constexpr std::int32_t MaxBlendPoints = 10;

struct BlendPoint {
    std::array<double, 3> Position{}; // machine coordinates, mm
    double BlendValue = 0.0;
    bool IsTouch = false; // ends a touch segment (false for a split point)
    double Speed = 0.0;
    double TouchSpeed = 0.0;
};

struct BlendSequence {
    std::int32_t blendCount = 0; // collected points, 0 to 10
    // Slots 1 to 10 of the sequence are blendPoints[0] to blendPoints[9].
    std::array<BlendPoint, MaxBlendPoints> blendPoints{};

    void clear() {
        blendCount = 0;
        blendPoints = {};
    }
};

} // namespace zmk
