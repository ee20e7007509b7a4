// Datum search: the axes run to their reference switches at the datum speed, Z first (clear of the
// part), then X and Y together, each axis at the datum speed. Until every axis has found its switch the
// controller reports positions relative to where the machine was switched on.

#include "machine_model.h"

#include <algorithm>
#include <cmath>

namespace uccsim {

void MachineModel::startDatumSearch() {
    std::lock_guard lock(mutex_);
    sync();
    const Point here = positionNow();
    const Point s0 = scaleOf(here);
    const Point& sw = config_.datumSwitch;
    const double v = config_.datumSpeed > 0.0 ? config_.datumSpeed : config_.maxSpeed;

    // Corners of the search in scale readings, with the axes found at each.
    const Point s1{s0[0], s0[1], sw[2]};
    const double dx = sw[0] - s0[0];
    const double dy = sw[1] - s0[1];
    const double common = std::min(std::fabs(dx), std::fabs(dy));
    const Point s2{s0[0] + std::copysign(common, dx), s0[1] + std::copysign(common, dy), sw[2]};
    const Point s3 = sw;
    std::uint8_t afterDiagonal = 0;
    if (std::fabs(std::fabs(dx) - common) < 1e-12)
        afterDiagonal |= axisDatumX;
    if (std::fabs(std::fabs(dy) - common) < 1e-12)
        afterDiagonal |= axisDatumY;

    struct Leg {
        Point from;
        Point to;
        double seconds;
        std::uint8_t found;
    };
    const Leg legs[] = {
        {s0, s1, std::fabs(sw[2] - s0[2]) / v, axisDatumZ},
        {s1, s2, common / v, static_cast<std::uint8_t>(axisDatumZ | afterDiagonal)},
        {s2, s3, std::max(std::fabs(dx), std::fabs(dy)) / v - common / v,
         static_cast<std::uint8_t>(axisDatumX | axisDatumY | axisDatumZ)},
    };
    std::vector<Segment> segments;
    axisDatums_ = 0;
    for (const Leg& leg : legs) {
        Segment seg;
        seg.purpose = Purpose::Datum;
        seg.mode = modeBlendedMove;
        seg.datumAxes = leg.found;
        seg.path = PathGeometry::line(times(errorMatrix_, leg.from), times(errorMatrix_, leg.to));
        if (!(seg.path.length > 0.0) || !(leg.seconds > 0.0)) {
            if (segments.empty())
                axisDatums_ |= leg.found; // standing at the switch already
            else
                segments.back().datumAxes |= leg.found;
            continue;
        }
        seg.profile = constantProfile(seg.path.length, seg.path.length / leg.seconds);
        segments.push_back(seg);
    }
    for (Segment& seg : segments) {
        planSegment(seg);
        if (seg.contact)
            break;
    }
    datumSearching_ = true;
    homingStatus_ = homingRunning;
    position_ = here;
    beginMotion(std::move(segments), true);
    settle();
}

void MachineModel::stopDatumSearch() {
    std::lock_guard lock(mutex_);
    sync();
    if (!datumSearching_)
        return;
    position_ = positionNow();
    phase_ = Phase::Still;
    stillSinceMs_ = nowMs_;
    segments_.clear();
    endFlags_ = motionEnded;
    endDatumSearch(homingStopped);
}

void MachineModel::endDatumSearch(std::int32_t homing) {
    datumSearching_ = false;
    homingStatus_ = homing;
    if (homing == homingFound) {
        datumed_ = true;
        axisDatums_ = axisDatumX | axisDatumY | axisDatumZ;
    }
}

std::int32_t MachineModel::homingStatus() {
    std::lock_guard lock(mutex_);
    sync();
    return datumSearching_ ? homingRunning : homingStatus_;
}

bool MachineModel::datumed() {
    std::lock_guard lock(mutex_);
    sync();
    return datumed_;
}

} // namespace uccsim
