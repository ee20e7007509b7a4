// Benchmarks of the driver's hot paths on the native build: the idle poll against the scripted virtual
// controller (with and without a touch), the status word derivation, count conversion, one log line
// written to the fake platform, and INI lookups in a typical settings file.
//
//   cmake --preset native && cmake --build --preset native && build/native/bin/benchmarks

#include "config/machine_setup.h"
#include "driver/api.h"
#include "driver/log.h"
#include "fake_platform.h"
#include "platform/ini_file.h"
#include "sim_controller.h"
#include "status/counts.h"
#include "status/status_word.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

namespace {

using zmk::test::FakePlatform;

const std::string settingsFile = "[Setup]\r\n"
                                 "Installed=1\r\n"
                                 "MachineSetupFile=C:\\CMM\\INI\\machine.ini\r\n"
                                 "Accurate Positional Tolerance=0.01\r\n"
                                 "Approximate Positional Tolerance=0.1\r\n"
                                 "MinimumUnderrun=5\r\n"
                                 "MinimumSplitDistance=1\r\n"
                                 "DirTrackingMs=200\r\n"
                                 "DirTrackingDn=0.2\r\n"
                                 "ConfigureForMetrology=1\r\n"
                                 "NoDPError=0\r\n"
                                 "PHC1050_DampingEnabled=1\r\n"
                                 "PHC1050_Initialize=1\r\n"
                                 "PHC1050_CheckStatus=1\r\n"
                                 "Use397JoystickCmd=0\r\n"
                                 "JoystickCmdDelay=0\r\n"
                                 "ShortMoveLength=2.5\r\n"
                                 "ShortMoveSpeed=5\r\n"
                                 "ShortMoveAccel=5\r\n"
                                 "UseArcMove=1\r\n"
                                 "\r\n"
                                 "[messages]\r\n"
                                 "EmergencyStop=Emergency stop pressed\r\n"
                                 "AirPressure=Check the air supply\r\n";

const std::string machineFile = "[MachineDescription]\r\n"
                                "Description=Bench machine 1000x800x600\r\n"
                                "[MachineConfiguration]\r\n"
                                "MeasuringUnits=0\r\n"
                                "MachineType=1\r\n"
                                "ProbeType=1\r\n"
                                "JoystickType=1\r\n"
                                "ProbeHeadType=2\r\n"
                                "Autochanger=0\r\n"
                                "XScaleIncrement=0.0005\r\n"
                                "YScaleIncrement=0.0005\r\n"
                                "ZScaleIncrement=0.0005\r\n"
                                "XTravel=1000\r\n"
                                "YTravel=800\r\n"
                                "ZTravel=600\r\n"
                                "[MoveConfiguration]\r\n"
                                "OverspeedFactor=1.2\r\n"
                                "MaximumMoveSpeed=300\r\n"
                                "MaximumMoveAcceleration=500\r\n"
                                "MaximumTouchSpeed=10\r\n"
                                "MaximumTouchAcceleration=50\r\n"
                                "[ServoConfiguration]\r\n"
                                "XAxisProportionalGain=1.5\r\n"
                                "YAxisProportionalGain=1.5\r\n"
                                "ZAxisProportionalGain=1.8\r\n"
                                "XFilterConstant1=0.1\r\n"
                                "XFilterConstant2=0.2\r\n"
                                "ZFilterConstant4=0.4\r\n"
                                "[JoystickConfiguration]\r\n"
                                "JoystickMaxFastSpeed=50\r\n"
                                "StandardBeepTime=0.2\r\n"
                                "RemeasureMode=1\r\n";

// A started driver on the fake platform against the scripted controller, the host window set and the
// log bound.
struct PollingDriver {
    PollingDriver() : ctx(platform) {
        sim().reset();
        platform.create = [](const zmk::Guid& clsid, const zmk::Guid& iid, void** out) {
            return uccsim::createObject(clsid, iid, out);
        };
        zmk::api::onLoad(ctx);
        platform.files[ctx.state.driverBaseDir + "INI\\vav1_drv.ini"] = settingsFile;
        platform.files["C:\\CMM\\INI\\machine.ini"] = machineFile;
        script(0x40);
        started = zmk::api::cntInitHardware(ctx);
        ctx.state.msgReceiverWindow = 0x1234;
        zmk::bindLog(ctx);
    }
    ~PollingDriver() {
        zmk::api::onUnload(ctx);
        sim().reset();
    }
    static uccsim::SimController& sim() { return uccsim::controller(); }
    static void script(std::uint8_t status0) {
        const std::uint8_t status[8] = {status0, 0x00, 0x02, 0x02, 0, 0, 0, 0};
        sim().setExtendedStatus(status);
        sim().setPosition(100.25, 200.5, -50.125);
    }
    // The controller records every call and the fake keeps every message and log line: dropped now and
    // then, outside the timing, so a long run does not measure a growing memory.
    void trim(benchmark::State& state, std::uint8_t status0) {
        state.PauseTiming();
        sim().reset();
        script(status0);
        platform.messages.clear();
        platform.files.erase(ctx.state.driverLog);
        state.ResumeTiming();
    }

    FakePlatform platform;
    zmk::DriverContext ctx;
    bool started = false;
};

void idlePoll(benchmark::State& state) {
    PollingDriver driver;
    if (!driver.started) {
        state.SkipWithError("start-up failed");
        return;
    }
    std::size_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zmk::api::cntIdleAction(driver.ctx));
        if (++n % 4096 == 0)
            driver.trim(state, 0x40);
    }
}
BENCHMARK(idlePoll);

// Every poll reports a latched probe point: the data and correction entries are written, logged and one
// entry is announced. The host is taken to have fetched everything before each poll.
void idlePollWithTouch(benchmark::State& state) {
    PollingDriver driver;
    if (!driver.started) {
        state.SkipWithError("start-up failed");
        return;
    }
    driver.ctx.state.probeEnabled = true;
    PollingDriver::script(0x40 | 0x80);
    std::size_t n = 0;
    std::size_t announced = 0;
    for (auto _ : state) {
        driver.ctx.state.pointReadIndex = driver.ctx.state.pointWriteIndex;
        driver.platform.ticks += 300;
        benchmark::DoNotOptimize(zmk::api::cntIdleAction(driver.ctx));
        if (++n % 1024 == 0) {
            announced += driver.platform.messages.size();
            driver.trim(state, 0x40 | 0x80);
        }
    }
    state.counters["messages/poll"] =
        static_cast<double>(announced + driver.platform.messages.size()) / static_cast<double>(n ? n : 1);
}
BENCHMARK(idlePollWithTouch);

// The per-poll status bits over every combination of the fault byte and the system mode.
void statusWord(benchmark::State& state) {
    zmk::DriverState st;
    std::uint32_t i = 0;
    for (auto _ : state) {
        st.extendedStatus[0] = static_cast<std::uint8_t>(i);
        st.extendedStatus[2] = static_cast<std::uint8_t>(i >> 8);
        ++i;
        zmk::derivePerPollBits(st);
        if ((i & 3) == 0)
            zmk::applyAbnormalMoveEnd(st);
        benchmark::DoNotOptimize(st.statusFlags);
    }
}
BENCHMARK(statusWord);

// Millimetres to counts for a spread of positions (some beyond the 32-bit range) and direction words.
void countConversion(benchmark::State& state) {
    std::vector<double> positions;
    for (int k = 0; k < 1024; ++k)
        positions.push_back((k - 512) * 1234.5678 + (k % 7) * 1e6);
    std::size_t i = 0;
    for (auto _ : state) {
        const double mm = positions[i++ & 1023];
        benchmark::DoNotOptimize(zmk::toCount(mm, 0.0005));
        benchmark::DoNotOptimize(zmk::directionWord(mm * 1e-9));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2);
}
BENCHMARK(countConversion);

// One log line (an entry line and a point line) appended to the fake platform's in-memory file.
void logLineWrite(benchmark::State& state) {
    FakePlatform platform;
    zmk::DriverContext ctx(platform);
    zmk::api::onLoad(ctx);
    zmk::bindLog(ctx);
    std::size_t n = 0;
    for (auto _ : state) {
        zmk::logLine(ctx, "   data       point      10.4000   20.0000   30.0000   dir:   1.000000  0.000000"
                          "  0.000000 dn:   0.300000");
        if (++n % 8192 == 0)
            platform.files[ctx.state.driverLog].clear();
    }
}
BENCHMARK(logLineWrite);

// Lookups in the settings and machine files: a key near the start, one at the end, a missing one.
void iniLookup(benchmark::State& state) {
    const std::array<std::pair<const std::string*, std::pair<const char*, const char*>>, 3> keys{{
        {&settingsFile, {"Setup", "Installed"}},
        {&machineFile, {"JoystickConfiguration", "RemeasureMode"}},
        {&machineFile, {"Probe", "Filter Constants"}},
    }};
    const auto& [file, name] = keys[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state)
        benchmark::DoNotOptimize(zmk::iniLookup(*file, name.first, name.second));
}
BENCHMARK(iniLookup)->Arg(0)->Arg(1)->Arg(2);

// Both files read key by key, as every start-up does (about 90 lookups).
void loadMachineSetup(benchmark::State& state) {
    FakePlatform platform;
    zmk::DriverContext ctx(platform);
    zmk::api::onLoad(ctx);
    platform.files[ctx.state.driverBaseDir + "INI\\vav1_drv.ini"] = settingsFile;
    platform.files["C:\\CMM\\INI\\machine.ini"] = machineFile;
    for (auto _ : state) {
        zmk::loadMachineSetup(ctx);
        benchmark::DoNotOptimize(ctx.state.machineDescription.axisResolution);
    }
}
BENCHMARK(loadMachineSetup);

} // namespace

BENCHMARK_MAIN();
