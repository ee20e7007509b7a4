// What one idle poll costs, against a controller that answers at once and records nothing:
//
//   pollFloor            the server calls of one poll made bare, through the same interface pointers:
//                        the least any driver could spend per poll on this controller
//   idlePoll             the driver's idle poll, machine holding, no log line and no message
//   stoppedPoll          the idle poll while the controller reports a finished move (holding after a
//                        move): one log line every poll, as the driver writes it
//   stoppedPollFileLog   the same with each log write appended to a real file (open, write, close)
//   touchPoll            every poll reads a latched probed point: a data point and a correction point
//                        written, three log lines, the data point announced
//   touchPollFileLog     the same with each log write appended to a real file (open, write, close)
//
// Each driver benchmark reports, besides Google Benchmark's mean time per poll:
//   floor_ns, min_ns, x_floor   the floor and the poll timed in alternating batches in the same run, the
//                               fastest batch of each, and their ratio (robust against a busy machine)
//   allocs/poll, bytes/poll     global operator new calls and bytes per poll after the warm-up polls
//   msgs/poll, loglines/poll    window messages posted and log lines written per poll
//
// Touch latency in polls (touchLatency/<host step ms>): on the machine model, a probing move onto a plane
// per iteration, the host stepping as a real one does (every step cnt_IdleAction, then the status word
// read with mot_GetAxisStatus, which runs a poll too, until it says the motion stopped):
//   data_polls, corr_polls      working polls from the poll that read the latched point to the poll
//                               that posted the point-ready message of the data point (0: the same
//                               poll) and of the correction point (1: the next poll); the largest seen
//   data_calls, corr_calls      the same counted in host calls (held polls count too)
//   lost                        touches whose data or correction point never arrived
//
// At a 10 ms step the latched point is read while the machine backs off; at a 2000 ms step the whole
// probing move happens between two steps, so the poll that reads the latched point also sees the move
// end and the polls after it are held until the host reads the status word.
//
//   build/native/bin/benchmarks --benchmark_filter='pollFloor|idlePoll|touchPoll|touchLatency'

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <unistd.h>

namespace {

using namespace zmk;
using namespace zmk::bench;

constexpr int warmUpPolls = 256;

// The null controller holding a started driver on it; the platform lean from here on.
struct NullPolling {
    explicit NullPolling(const std::array<std::uint8_t, 8>& status) {
        controller.setStatus(status);
        driver.useNullController(controller);
        driver.platform.tickStep = 5; // a host polling every 5 ms
        driver.goLean();
    }
    IUccMcuAssessor* assessor() { return driver.ctx.state.mcuAssessorObject.get(); }
    IUccAxisPositionAndStatus* positionStatus() { return driver.ctx.state.positionStatusObject.get(); }

    NullController controller; // declared first: outlives the driver that holds its objects
    StartedDriver driver;
};

// Counts what the measured polls did, from after the warm-up to the end of the timed loop.
class PollMeter {
public:
    explicit PollMeter(const BenchPlatform& platform)
        : platform_(platform), allocations_(allocationsSoFar()), posted_(platform.posted),
          lines_(platform.logLinesWritten) {}
    void report(benchmark::State& state) const {
        const AllocationCount now = allocationsSoFar();
        const double polls = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
        state.counters["allocs/poll"] = static_cast<double>(now.calls - allocations_.calls) / polls;
        state.counters["bytes/poll"] = static_cast<double>(now.bytes - allocations_.bytes) / polls;
        state.counters["msgs/poll"] = static_cast<double>(platform_.posted - posted_) / polls;
        state.counters["loglines/poll"] = static_cast<double>(platform_.logLinesWritten - lines_) / polls;
    }

private:
    const BenchPlatform& platform_;
    AllocationCount allocations_;
    std::uint64_t posted_;
    std::uint64_t lines_;
};

// The floor and the poll timed in alternating batches; the fastest batch of each, in ns per call.
template <class Floor, class Poll> void reportAgainstFloor(benchmark::State& state, Floor floor, Poll poll) {
    using Clock = std::chrono::steady_clock;
    constexpr int rounds = 30;
    constexpr int batch = 500;
    double floorNs = 1e300;
    double pollNs = 1e300;
    const auto timeBatch = [](auto& body) {
        const auto start = Clock::now();
        for (int i = 0; i < batch; ++i)
            body();
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / batch;
    };
    for (int round = 0; round < rounds; ++round) {
        floorNs = std::min(floorNs, timeBatch(floor));
        pollNs = std::min(pollNs, timeBatch(poll));
    }
    state.counters["floor_ns"] = floorNs;
    state.counters["min_ns"] = pollNs;
    state.counters["x_floor"] = pollNs / floorNs;
}

void pollFloor(benchmark::State& state) {
    NullPolling polling(holding);
    if (!polling.driver.started) {
        state.SkipWithError("start-up failed");
        return;
    }
    IUccMcuAssessor* assessor = polling.assessor();
    IUccAxisPositionAndStatus* positionStatus = polling.positionStatus();
    ServerAnswers answers;
    for (auto _ : state) {
        serverCallsOfOnePoll(assessor, positionStatus, answers);
        benchmark::DoNotOptimize(answers);
    }
}
BENCHMARK(pollFloor);

// A temporary file the bench platform appends every log write to, kept small by truncating it now and
// then outside the timing; removed at the end.
class TempLog {
public:
    explicit TempLog(BenchPlatform& platform) {
        const int fd = ::mkstemp(path_);
        if (fd < 0)
            return;
        ::close(fd);
        platform.logFile = path_;
        ok_ = true;
    }
    ~TempLog() {
        if (ok_)
            std::remove(path_);
    }
    bool ok() const { return ok_; }
    void truncateNowAndThen(benchmark::State& state) {
        if (++writes_ % 8192 != 0)
            return;
        state.PauseTiming();
        if (std::FILE* file = std::fopen(path_, "wb"))
            std::fclose(file);
        state.ResumeTiming();
    }

private:
    char path_[32] = "/tmp/zmk-bench-log.XXXXXX";
    bool ok_ = false;
    std::uint64_t writes_ = 0;
};

// Idle polls with the controller reporting `status` every time; with `fileLog` every log write goes to
// a real file.
void runIdlePolls(benchmark::State& state, const std::array<std::uint8_t, 8>& status, bool fileLog) {
    NullPolling polling(status);
    if (!polling.driver.started) {
        state.SkipWithError("start-up failed");
        return;
    }
    std::optional<TempLog> log;
    if (fileLog) {
        log.emplace(polling.driver.platform);
        if (!log->ok()) {
            state.SkipWithError("no temporary log file");
            return;
        }
    }
    DriverContext& ctx = polling.driver.ctx;
    for (int i = 0; i < warmUpPolls; ++i)
        api::cntIdleAction(ctx);
    const PollMeter meter(polling.driver.platform);
    for (auto _ : state) {
        benchmark::DoNotOptimize(api::cntIdleAction(ctx));
        if (log)
            log->truncateNowAndThen(state);
    }
    meter.report(state);
    if (log)
        return;

    ServerAnswers answers;
    reportAgainstFloor(
        state,
        [&] {
            serverCallsOfOnePoll(polling.assessor(), polling.positionStatus(), answers);
            benchmark::DoNotOptimize(answers);
        },
        [&] { benchmark::DoNotOptimize(api::cntIdleAction(ctx)); });
}

void idlePoll(benchmark::State& state) {
    runIdlePolls(state, holding, false);
}
BENCHMARK(idlePoll);

// Holding after a move has ended: the controller keeps reporting the move end, and every such poll
// writes the "2. mots_stopped:  asReady, mode = Hold state" line.
void stoppedPoll(benchmark::State& state) {
    runIdlePolls(state, holdingAfterMove, false);
}
BENCHMARK(stoppedPoll);

void stoppedPollFileLog(benchmark::State& state) {
    runIdlePolls(state, holdingAfterMove, true);
}
BENCHMARK(stoppedPollFileLog);

// Every poll reads a latched point while the machine moves. The host is taken to have been told of
// everything before each poll (the read index is set to the write index), so the buffer never fills and
// every poll writes both entries and announces the data point.
void runTouchPolls(benchmark::State& state, bool fileLog) {
    NullPolling polling(movingBlended);
    if (!polling.driver.started) {
        state.SkipWithError("start-up failed");
        return;
    }
    std::optional<TempLog> log;
    if (fileLog) {
        log.emplace(polling.driver.platform);
        if (!log->ok()) {
            state.SkipWithError("no temporary log file");
            return;
        }
    }
    polling.controller.setLatchedStatus(latchedWhileMoving, 1);
    DriverContext& ctx = polling.driver.ctx;
    ctx.state.probeEnabled = true;
    const auto touch = [&ctx] {
        ctx.state.pointReadIndex = ctx.state.pointWriteIndex;
        return api::cntIdleAction(ctx);
    };
    for (int i = 0; i < warmUpPolls; ++i)
        touch();
    const PollMeter meter(polling.driver.platform);
    for (auto _ : state) {
        benchmark::DoNotOptimize(touch());
        if (log)
            log->truncateNowAndThen(state);
    }
    meter.report(state);
    if (log)
        return;

    ServerAnswers answers;
    reportAgainstFloor(
        state,
        [&] {
            serverCallsOfOnePoll(polling.assessor(), polling.positionStatus(), answers);
            benchmark::DoNotOptimize(answers);
        },
        [&] { benchmark::DoNotOptimize(touch()); });
}

void touchPoll(benchmark::State& state) {
    runTouchPolls(state, false);
}
BENCHMARK(touchPoll);

void touchPollFileLog(benchmark::State& state) {
    runTouchPolls(state, true);
}
BENCHMARK(touchPollFileLog);

// ---- touch latency in polls ----------------------------------------------------------------------------

// A host on the machine model: steps every `intervalMs` (the model's clock and the tick count move on
// together), each step a cnt_IdleAction and a mot_GetAxisStatus, and fetches every announced entry.
// Records, per touch, at which poll the latched point was read and at which the two point-ready messages
// were posted. A working poll is one that reads the controller (not held after a move end).
class LatencyHost {
public:
    explicit LatencyHost(std::uint32_t intervalMs) : interval_(intervalMs) {
        StartedDriver::sim().useMachineModel("start 50 50 3\ntip 1\nspeed 200\naccel 1000\n"
                                             "backoff 2 10\nplane 0 0 0 0 0 1\n");
        // The driver started against the scripted objects before the model was on; it reads the model
        // from its next poll.
        step();
        // Program (CNC) operation, as a host sets it before it runs a measurement program.
        api::motSetJoystickMode(ctx(), false);
        api::cntEnableProbe(ctx(), 4);
        double backOffDistance = 2.0, touchSpeed = 5.0, backOffChoice = 0.0, overrun = 2.0, underrun = 5.0;
        double* values[] = {&backOffDistance, &touchSpeed, &backOffChoice, &overrun, &underrun};
        api::motCNCProbewith(ctx(), 5, values);
    }

    DriverContext& ctx() { return driver_.ctx; }
    bool started() const { return driver_.started; }

    // Over (x, y) 2 mm above the plane (where the last back-off left the tip), then one probing move down
    // through it, followed until both entries of the touch have reached the host (or a time limit).
    // Returns false when the touch was lost.
    bool touchAt(double x, double y) {
        if (!moveTo({x, y, 3.0}))
            return false;
        latchPoll_ = dataPoll_ = correctionPoll_ = -1;
        latchCall_ = dataCall_ = correctionCall_ = -1;
        if (!moveTo({x, y, -3.0}))
            return false;
        for (int i = 0; i < 100 && correctionPoll_ < 0; ++i)
            step();
        return latchPoll_ >= 0 && dataPoll_ >= 0 && correctionPoll_ >= 0;
    }
    std::int64_t dataPolls() const { return dataPoll_ - latchPoll_; }
    std::int64_t correctionPolls() const { return correctionPoll_ - latchPoll_; }
    std::int64_t dataCalls() const { return dataCall_ - latchCall_; }
    std::int64_t correctionCalls() const { return correctionCall_ - latchCall_; }

private:
    bool moveTo(const std::array<double, 3>& p) {
        const double target[3] = {p[0], p[1], p[2]};
        if (!api::motMoveXYZAbs(ctx(), 0, 1, target, 50.0, 100.0, 0.0))
            return false;
        stopped_ = false;
        for (int i = 0; i < 20000 && !stopped_; ++i)
            step();
        return stopped_;
    }
    // One host step: the time moves on, one cnt_IdleAction, then the status word read with
    // mot_GetAxisStatus (which runs a poll of its own); after each call the messages it posted are handled.
    // Reading the word every step, not only on a status-changed message, matters: a move that starts and
    // ends between two polls leaves the word as it was, so no message tells the host.
    void step() {
        StartedDriver::sim().machineModel()->advance(interval_);
        driver_.platform.ticks += interval_;
        callPoll(false);
        callPoll(true);
    }
    void callPoll(bool axisStatus) {
        const bool works =
            ctx().state.driverInitialised && !(ctx().state.moveEndHeld && !ctx().state.joystickMode);
        const std::size_t before = driver_.platform.messages.size();
        ++calls_;
        if (works)
            ++polls_;
        std::uint32_t status = 0;
        if (axisStatus) {
            api::motGetAxisStatus(ctx(), &status);
            stopped_ = (status & 0x4u) != 0;
        } else {
            api::cntIdleAction(ctx());
        }
        if (works && (ctx().state.extendedStatus[0] & 0x80u) != 0 && latchPoll_ < 0) {
            latchPoll_ = polls_;
            latchCall_ = calls_;
        }
        // The messages are handled after the call returns, as a window procedure handles posted ones.
        for (std::size_t k = before; k < driver_.platform.messages.size(); ++k) {
            const test::RecordedMessage m = driver_.platform.messages[k];
            if (m.message != wmPointReady || m.wParam >= 60)
                continue;
            PointRecord record{};
            api::cntGetDataFromBuffer(ctx(), static_cast<std::int32_t>(m.wParam), record.data());
            if ((m.lParam >> 16) == 0 && dataPoll_ < 0) {
                dataPoll_ = polls_;
                dataCall_ = calls_;
            } else if ((m.lParam >> 16) == 1 && correctionPoll_ < 0) {
                correctionPoll_ = polls_;
                correctionCall_ = calls_;
            }
        }
        if (driver_.platform.messages.size() > 4096)
            driver_.platform.messages.clear();
    }

    StartedDriver driver_;
    std::uint32_t interval_;
    bool stopped_ = false;
    std::int64_t polls_ = 0;
    std::int64_t calls_ = 0;
    std::int64_t latchPoll_ = -1, dataPoll_ = -1, correctionPoll_ = -1;
    std::int64_t latchCall_ = -1, dataCall_ = -1, correctionCall_ = -1;
};

void touchLatency(benchmark::State& state) {
    LatencyHost host(static_cast<std::uint32_t>(state.range(0)));
    if (!host.started()) {
        state.SkipWithError("start-up failed");
        return;
    }
    std::int64_t touches = 0, lost = 0;
    std::int64_t dataPolls = 0, correctionPolls = 0, dataCalls = 0, correctionCalls = 0;
    std::int64_t worstData = 0, worstCorrection = 0;
    for (auto _ : state) {
        const double x = 20.0 + static_cast<double>(touches % 50) * 7.3;
        const double y = 30.0 + static_cast<double>(touches % 17) * 11.1;
        ++touches;
        if (!host.touchAt(x, y)) {
            ++lost;
            continue;
        }
        dataPolls += host.dataPolls();
        correctionPolls += host.correctionPolls();
        dataCalls += host.dataCalls();
        correctionCalls += host.correctionCalls();
        worstData = std::max(worstData, host.dataPolls());
        worstCorrection = std::max(worstCorrection, host.correctionPolls());
    }
    const double measured = static_cast<double>(std::max<std::int64_t>(touches - lost, 1));
    state.counters["data_polls"] = static_cast<double>(dataPolls) / measured;
    state.counters["corr_polls"] = static_cast<double>(correctionPolls) / measured;
    state.counters["data_calls"] = static_cast<double>(dataCalls) / measured;
    state.counters["corr_calls"] = static_cast<double>(correctionCalls) / measured;
    state.counters["worst_data"] = static_cast<double>(worstData);
    state.counters["worst_corr"] = static_cast<double>(worstCorrection);
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["touches"] = static_cast<double>(touches);
    if (lost != 0)
        state.SkipWithError("touches lost: a data or correction point never reached the host");
}
// A fixed number of touches: the scripted controller keeps a record of every call.
BENCHMARK(touchLatency)->Arg(10)->Arg(2000)->Iterations(100)->Unit(benchmark::kMicrosecond);

} // namespace
