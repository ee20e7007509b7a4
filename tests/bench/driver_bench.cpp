// Benchmarks of the driver's hot paths on the native build: the idle poll against the scripted virtual
// controller (with and without a touch), the status word derivation, count conversion, one log line
// written to the fake platform, and INI lookups in a typical settings file. The poll's own cost against
// a controller that records nothing is in poll_bench.cpp.
//
//   cmake --preset native && cmake --build --preset native --target benchmarks && build/native/bin/benchmarks

#include "bench_support.h"
#include "config/machine_setup.h"
#include "driver/api.h"
#include "driver/log.h"
#include "platform/ini_file.h"
#include "status/counts.h"
#include "status/status_word.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using zmk::test::FakePlatform;
namespace bench = zmk::bench;

const std::string& settingsFile = bench::benchSettingsFile();
const std::string& machineFile = bench::benchMachineFile();

// The driver against the scripted controller, which records every call as text, and the fake platform
// keeping every message and log line: dropped now and then, outside the timing, so a long run does not
// measure a growing memory. These figures are mostly the recorder's; poll_bench.cpp has the driver's.
// Forgets the controller's record and the platform's messages and log, and scripts the status anew.
void restart(bench::StartedDriver& driver, const std::array<std::uint8_t, 8>& status) {
    auto& sim = bench::StartedDriver::sim();
    sim.reset();
    std::uint8_t bytes[8];
    std::copy(status.begin(), status.end(), bytes);
    sim.setExtendedStatus(bytes);
    sim.setPosition(100.25, 200.5, -50.125);
    driver.platform.messages.clear();
    driver.platform.files[driver.ctx.state.driverLog].clear();
}

void trim(benchmark::State& state, bench::StartedDriver& driver, const std::array<std::uint8_t, 8>& status) {
    state.PauseTiming();
    restart(driver, status);
    state.ResumeTiming();
}

void scriptedIdlePoll(benchmark::State& state) {
    bench::StartedDriver driver;
    if (!driver.started) {
        state.SkipWithError("start-up failed");
        return;
    }
    std::size_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zmk::api::cntIdleAction(driver.ctx));
        if (++n % 4096 == 0)
            trim(state, driver, bench::holding);
    }
}
BENCHMARK(scriptedIdlePoll);

// Every poll reports a latched probe point: the data and correction entries are written, logged and one
// entry is announced. The host is taken to have fetched everything before each poll.
void scriptedTouchPoll(benchmark::State& state) {
    bench::StartedDriver driver;
    if (!driver.started) {
        state.SkipWithError("start-up failed");
        return;
    }
    driver.ctx.state.probeEnabled = true;
    constexpr std::array<std::uint8_t, 8> latched{0x40 | 0x80, 0x00, 0x02, 0x02, 0, 0, 0, 0};
    restart(driver, latched);
    std::size_t n = 0;
    std::size_t announced = 0;
    for (auto _ : state) {
        driver.ctx.state.pointReadIndex = driver.ctx.state.pointWriteIndex;
        driver.platform.ticks += 300;
        benchmark::DoNotOptimize(zmk::api::cntIdleAction(driver.ctx));
        if (++n % 1024 == 0) {
            announced += driver.platform.messages.size();
            trim(state, driver, latched);
        }
    }
    state.counters["messages/poll"] =
        static_cast<double>(announced + driver.platform.messages.size()) / static_cast<double>(n ? n : 1);
}
BENCHMARK(scriptedTouchPoll);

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
