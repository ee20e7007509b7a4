/*
 * Gives each machine status a short operator-facing name, and the default movePath, which sends
 * one moveTo per point in order and returns the first failing result, or Ok for an empty list.
 */
#include "machine.h"

namespace dmis {

const char* statusName(MachineStatus status) {
    switch (status) {
    case MachineStatus::Ok:
        return "ok";
    case MachineStatus::NoTouch:
        return "no touch";
    case MachineStatus::Collision:
        return "collision";
    case MachineStatus::EmergencyStop:
        return "emergency stop";
    case MachineStatus::TimeOut:
        return "time-out";
    case MachineStatus::Refused:
        return "refused";
    case MachineStatus::Failed:
        return "machine fault";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer.
    return "machine fault";
}

MachineResult Machine::movePath(const std::vector<Vec3>& points) {
    for (const Vec3& p : points) {
        MachineResult r = moveTo(p);
        if (!r.ok())
            return r;
    }
    return {};
}

} // namespace dmis
