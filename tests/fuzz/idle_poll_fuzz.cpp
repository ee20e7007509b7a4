// The idle poll fed arbitrary controller answers through the scripted virtual controller: positions
// (NaN, infinities, huge values), any eight extended-status bytes, MCU values, clock steps, resolutions
// and the host fetching points. Invariants: no crash or undefined behaviour, both buffer indexes stay in
// 0..59, every point-ready wParam is a buffer index or the learn-point value 0xFFFF8005, and buffer
// entries are announced in ring order, one after the other.

#include "driver/api.h"
#include "driver/driver_context.h"
#include "fake_platform.h"
#include "fuzz_check.h"
#include "sim_controller.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr zmk::WindowHandle hostWindow = 0x1234;
constexpr std::uint32_t learnPointWParam = 0xFFFF8005u;
constexpr std::int32_t bufferSize = static_cast<std::int32_t>(zmk::PointBufferSize);

double positionFrom(FuzzedDataProvider& input) {
    static constexpr double special[] = {
        0.0,
        -0.0,
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::lowest(),
        std::numeric_limits<double>::denorm_min(),
        2147483.647,
        -2147483.648,
        2147483.6475,
        1e300,
    };
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
        return input.PickValueInArray(special);
    case 1:
        return input.ConsumeFloatingPointInRange(-1000.0, 1000.0);
    default:
        return input.ConsumeFloatingPoint<double>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    auto& sim = uccsim::controller();
    sim.reset();
    zmk::test::FakePlatform platform;
    platform.create = [](const zmk::Guid& clsid, const zmk::Guid& iid, void** out) {
        return uccsim::createObject(clsid, iid, out);
    };
    zmk::DriverContext ctx(platform);
    zmk::api::onLoad(ctx);
    platform.files[ctx.state.driverBaseDir + "INI\\vav1_drv.ini"] =
        "[Setup]\r\nInstalled=1\r\nMachineSetupFile=C:\\CMM\\machine.ini\r\n";
    const std::uint8_t ready[8] = {0x40, 0x00, 0x02, 0x02, 0, 0, 0, 0};
    sim.setExtendedStatus(ready);
    if (!zmk::api::cntInitHardware(ctx))
        return 0;
    ctx.state.msgReceiverWindow = hostWindow;
    ctx.state.probeEnabled = input.ConsumeBool();
    if (input.ConsumeBool())
        ctx.state.driverSettings.dirTrackingMs = input.ConsumeIntegral<std::int32_t>();
    if (input.ConsumeBool())
        ctx.state.driverSettings.dirTrackingDn = positionFrom(input);
    if (input.ConsumeBool())
        for (double& r : ctx.state.machineDescription.axisResolution)
            r = positionFrom(input);

    static constexpr int mcuPositions[] = {1, 3, 5, 7, 21, 23, 53};
    std::int32_t lastAnnounced = ctx.state.pointReadIndex;
    int polls = 0;
    while (input.remaining_bytes() > 0 && ++polls < 200) {
        const std::size_t before = platform.messages.size();
        int pollsRun = 1;
        switch (input.ConsumeIntegralInRange(0, 7)) {
        case 0:
            sim.setMcuValue(input.PickValueInArray(mcuPositions), input.ConsumeIntegral<std::int32_t>());
            break;
        case 1: {
            zmk::PointRecord record{};
            zmk::api::cntGetDataFromBuffer(ctx, input.ConsumeIntegralInRange(-2, 62), record.data());
            break;
        }
        case 2: {
            std::uint32_t status = 0;
            // Runs a poll of its own and releases a held move end.
            zmk::api::motGetAxisStatus(ctx, &status);
            ++pollsRun;
            break;
        }
        case 3:
            ctx.state.probeEnabled = input.ConsumeBool();
            ctx.state.joystickMode = input.ConsumeBool();
            break;
        default:
            break;
        }
        sim.setPosition(positionFrom(input), positionFrom(input), positionFrom(input));
        std::uint8_t status[8];
        for (auto& byte : status)
            byte = input.ConsumeIntegral<std::uint8_t>();
        sim.setExtendedStatus(status);
        platform.ticks += input.ConsumeIntegral<std::uint16_t>();

        zmk::api::cntIdleAction(ctx);

        const auto& st = ctx.state;
        FUZZ_CHECK(st.pointWriteIndex >= 0 && st.pointWriteIndex < bufferSize);
        FUZZ_CHECK(st.pointReadIndex >= 0 && st.pointReadIndex < bufferSize);
        int announced = 0;
        for (std::size_t i = before; i < platform.messages.size(); ++i) {
            const auto& message = platform.messages[i];
            if (message.message != zmk::wmPointReady)
                continue;
            FUZZ_CHECK(message.wParam == learnPointWParam || message.wParam < zmk::PointBufferSize);
            if (message.wParam == learnPointWParam)
                continue;
            // At most one entry per poll, the one after the entry announced last.
            FUZZ_CHECK(++announced <= pollsRun);
            FUZZ_CHECK(static_cast<std::int32_t>(message.wParam) == (lastAnnounced + 1) % bufferSize);
            lastAnnounced = static_cast<std::int32_t>(message.wParam);
        }
        FUZZ_CHECK(lastAnnounced == st.pointReadIndex);
        if (platform.messages.size() > 1000)
            platform.messages.clear();
        platform.boxes.clear();
        // The log lives in memory: keep it from growing without bound over a long input.
        if (!st.driverLog.empty())
            platform.files[st.driverLog].clear();
    }
    zmk::api::onUnload(ctx);
    sim.reset();
    return 0;
}
