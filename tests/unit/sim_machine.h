#pragma once
// The virtual controller's server objects as a driver holds them, for tests that talk to the simulator
// directly: a link, the position and status object, a blended move and the servo commands, each made by
// the simulator's own object creation.

#include "controller/server_classes.h"
#include "controller/server_interfaces.h"
#include "sim_controller.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace zmk::test {

template <class I> I* makeSimObject(const Guid& clsid, const Guid& iid) {
    void* object = nullptr;
    EXPECT_EQ(uccsim::createObject(clsid, iid, &object), S_OK);
    return static_cast<I*>(object);
}

struct SimMachine {
    IUccLink* link = makeSimObject<IUccLink>(clsidUccLink, iidUccLink);
    IUccAxisPositionAndStatus* status =
        makeSimObject<IUccAxisPositionAndStatus>(clsidUccAxisPositionAndStatus, iidUccAxisPositionAndStatus);
    IUccCmdBlendedMove* move =
        makeSimObject<IUccCmdBlendedMove>(clsidUccCmdBlendedMove, iidUccCmdBlendedMove);
    IUccCmdEngageServoMotors* engage =
        makeSimObject<IUccCmdEngageServoMotors>(clsidUccCmdEngageServoMotors, iidUccCmdEngageServoMotors);

    SimMachine() = default;
    SimMachine(const SimMachine&) = delete;
    SimMachine& operator=(const SimMachine&) = delete;
    ~SimMachine() {
        for (IUnknown* object : std::array<IUnknown*, 4>{link, status, move, engage})
            if (object != nullptr)
                object->Release();
    }

    struct Report {
        HRESULT hr = S_OK;
        std::array<double, 3> position{};
        std::array<std::uint8_t, 8> bytes{};
    };
    // One status update, as the driver's poll makes it.
    Report poll() {
        Report report;
        std::int32_t ok = 0;
        report.hr = status->updateStatus(&ok);
        if (FAILED(report.hr))
            return report;
        status->readPosition(&report.position[0], &report.position[1], &report.position[2], &ok);
        status->readExtendedStatus(report.bytes.data(), &ok);
        return report;
    }
    // A one-point move; returns its ok flag (the HRESULT in `hr`).
    std::int32_t moveTo(double x, double y, double z, double speed, double touchSpeed,
                        HRESULT* hr = nullptr) {
        std::int32_t ok = -1;
        const HRESULT result = move->execute(link, speed, touchSpeed, 0.0, x, y, z, &ok);
        if (hr != nullptr)
            *hr = result;
        return ok;
    }
    std::int32_t moveError() {
        std::int32_t code = 0;
        move->errorCode(&code);
        return code;
    }
    // Polls every `stepMs` of model time until the axes stand still.
    Report runToRest(double stepMs = 10.0, int limit = 100000) {
        auto model = uccsim::controller().machineModel();
        Report report = poll();
        for (int i = 0; i < limit && model && model->moving(); ++i) {
            model->advance(stepMs);
            report = poll();
        }
        return poll();
    }
};

} // namespace zmk::test
