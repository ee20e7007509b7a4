// The soak: the host session library on the real driver library and the virtual controller's machine
// model with the virtual CMM's sample part (examples/virtual_cmm/sample_part.vcmm), measuring its reference
// sphere over and over with idle polls in between. Every touch is matched to the machine model's truth, so no
// point may be lost, duplicated or taken for another. After the warm-up the idle polls must not grow the
// process's memory (beyond a few pages of allocator noise), and the touches only by what the machine model
// keeps of each touch (its truth, which the test reads back).
//
// Sizes come from the environment: ZMK_SOAK_POLLS idle polls (default 20000) and ZMK_SOAK_TOUCHES
// touches (default 300), spread evenly; ZMK_SOAK_MAX_GROWTH_KB is the resident-memory growth allowed
// between the end of the warm-up and the end beyond the model's touch record (default 2048). scripts/soak
// runs the full size.

#include "session_bench.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#if defined(_WIN32)
#define PSAPI_VERSION 2
#include <windows.h>

#include <psapi.h>
#else
#include <dlfcn.h>
#endif

namespace {

using zmkhost::MeasuredPoint;
using zmkhost::Vec3;

constexpr double count = 0.0001; // the scale increment of the bench and of the sample machine, mm
// The sample part's reference sphere, the stylus tip radius and the stylus length (the head centre is
// that far above the tip centre; the driver reports the head centre, the model's truth is the tip centre).
const Vec3 sphereCentre{600.0, 450.0, 150.0};
constexpr double sphereRadius = 12.5;
constexpr double tipRadius = 2.0;
const Vec3 stylus{0.0, 0.0, 50.0};

std::string samplePartConfig() {
    std::string path = ZMK_SAMPLE_PART;
#if defined(_WIN32)
    if (!path.empty() && path.front() == '/')
        path = "Z:" + path; // the source tree seen from Wine
#endif
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

long envNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 10) : fallback;
}

// Resident and peak resident memory of this process in kB (the working set under Windows).
struct Memory {
    long rssKb = 0;
    long peakKb = 0;
};
Memory memoryNow() {
    Memory m;
#if defined(_WIN32)
    PROCESS_MEMORY_COUNTERS counters{};
    if (K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
        m.rssKb = static_cast<long>(counters.WorkingSetSize / 1024);
        m.peakKb = static_cast<long>(counters.PeakWorkingSetSize / 1024);
    }
#else
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:")
            status >> m.rssKb;
        else if (key == "VmHWM:")
            status >> m.peakKb;
        else
            status.ignore(1 << 12, '\n');
    }
#endif
    return m;
}

Vec3 add(const Vec3& a, const Vec3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

Vec3 along(const Vec3& from, const Vec3& direction, double distance) {
    return {from[0] + direction[0] * distance, from[1] + direction[1] * distance,
            from[2] + direction[2] * distance};
}

// Surface normals of the sphere's upper half the touches cycle through: the pole and rings at 30 and 60
// degrees of elevation, twelve directions in all.
std::vector<Vec3> touchNormals() {
    std::vector<Vec3> normals{{0, 0, 1}};
    const double pi = std::acos(-1.0);
    for (double elevation : {30.0, 60.0}) {
        const int around = elevation < 45.0 ? 6 : 5;
        for (int i = 0; i < around; ++i) {
            const double e = elevation * pi / 180.0, a = 2.0 * pi * i / around;
            normals.push_back({std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)});
        }
    }
    return normals;
}

// Keeps the virtual controller's call record short when its module can (UccSim_SetRecordLimit); without
// that the record holds every call and the process grows with it, which is not the driver's memory.
bool limitCallRecord() {
    using SetLimit = void(UCCSIM_CALL*)(std::int32_t);
#if defined(_WIN32)
    HMODULE module = GetModuleHandleA("ucc_sim.dll");
    auto setLimit = module != nullptr ? reinterpret_cast<SetLimit>(reinterpret_cast<void*>(
                                            GetProcAddress(module, "UccSim_SetRecordLimit")))
                                      : nullptr;
    if (setLimit != nullptr)
        setLimit(64);
    return setLimit != nullptr;
#else
    const auto module = std::filesystem::canonical("/proc/self/exe").parent_path() / "libucc_sim.so";
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    auto setLimit = reinterpret_cast<SetLimit>(dlsym(handle, "UccSim_SetRecordLimit"));
    if (setLimit != nullptr)
        setLimit(64);
    dlclose(handle);
    return setLimit != nullptr;
#endif
}

TEST(Soak, IdlePollsAndTouchesOnTheSamplePartLoseNothingAndKeepMemoryFlat) {
    auto& inst = bench::installation();
    ASSERT_TRUE(inst.problem.empty()) << inst.problem;
    const long polls = envNumber("ZMK_SOAK_POLLS", 20000);
    const long touches = envNumber("ZMK_SOAK_TOUCHES", 300);
    const long maxGrowthKb = envNumber("ZMK_SOAK_MAX_GROWTH_KB", 2048);
    ASSERT_GT(touches, 0);

    inst.sim.reset();
    inst.writeSettings();
    const std::string config = samplePartConfig();
    ASSERT_FALSE(config.empty()) << "cannot read " << ZMK_SAMPLE_PART;
    ASSERT_EQ(inst.sim.useMachineModel(config.c_str()), 1);
    const bool recordLimited = limitCallRecord();

    bench::BenchSession bench;
    auto options = bench::benchOptions(bench);
    options.log = nullptr; // the session's own lines would be kept in memory for the whole run
    ASSERT_TRUE(bench::openSession(bench, options));
    auto& session = *bench.session;
    ASSERT_TRUE(session.start().ok());
    ASSERT_TRUE(session.setProbing({5.0, 1.0, true, 0.0, 0.0}).ok());

    const auto normals = touchNormals();
    const double safeZ = sphereCentre[2] + sphereRadius + tipRadius + 20.0 + stylus[2];
    const long pollsPerTouch = polls / touches;
    const long warmUpTouches = std::max(1L, touches / 20);
    Memory warm{};
    long idlePolls = 0;
    long idleGrowthKb = 0; // resident memory added during the idle polls after the warm-up
    int lost = 0, wrong = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (long t = 0; t < touches; ++t) {
        const bool watched = t >= warmUpTouches;
        const long before = watched ? memoryNow().rssKb : 0;
        for (long p = 0; p < pollsPerTouch + (t < polls % touches ? 1 : 0); ++p, ++idlePolls)
            ASSERT_TRUE(session.poll().ok()) << "idle poll " << idlePolls;
        if (watched)
            idleGrowthKb += std::max(0L, memoryNow().rssKb - before);

        const Vec3& n = normals[static_cast<std::size_t>(t) % normals.size()];
        const Vec3 nominal = add(along(sphereCentre, n, sphereRadius + tipRadius), stylus);
        const Vec3 approach = along(nominal, n, 5.0);
        ASSERT_TRUE(session.moveTo({approach[0], approach[1], safeZ}).ok()) << "touch " << t;
        auto point = session.probe(nominal, {-n[0], -n[1], -n[2]}, {5.0, 2.0, 5.0});
        ASSERT_TRUE(point.ok()) << "touch " << t << ": " << zmkhost::describe(point.error());
        ASSERT_TRUE(session.moveTo({approach[0], approach[1], safeZ}).ok()) << "touch " << t;

        // Exactly one new touch in the model, and the point received is that touch.
        if (inst.sim.touchCount() != t + 1) {
            ++lost;
            ADD_FAILURE() << "touch " << t << ": the model has " << inst.sim.touchCount() << " touches";
            break;
        }
        double truth[6] = {};
        ASSERT_EQ(inst.sim.getTouch(static_cast<std::int32_t>(t), truth), 1);
        for (std::size_t axis = 0; axis < 3; ++axis)
            if (std::fabs(point->position[axis] - (truth[axis] + stylus[axis])) > count * 1.0001) {
                ++wrong;
                ADD_FAILURE() << "touch " << t << " axis " << axis << ": received " << point->position[axis]
                              << ", truth " << truth[axis] + stylus[axis];
                break;
            }
        EXPECT_TRUE(point->correction.has_value()) << "touch " << t;
        if (t + 1 == warmUpTouches)
            warm = memoryNow();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const Memory end = memoryNow();

    const auto& seen = session.counters();
    EXPECT_EQ(seen.pointsReceived, static_cast<std::uint64_t>(touches));
    EXPECT_EQ(seen.correctionPoints, static_cast<std::uint64_t>(touches));
    EXPECT_TRUE(session.takeStrayPoints().empty());
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(wrong, 0);
    const auto logBytes = std::filesystem::file_size(inst.base / "LOG" / "ZMK_VAV1.LOG");
    const long growthKb = end.rssKb - warm.rssKb;
    // The machine model keeps every touch (centre, surface point, normal, travel, report, time, primitive)
    // in a growing vector: at most 512 bytes each with the vector's spare capacity.
    const long touchRecordKb = (touches - warmUpTouches) * 512 / 1024;
    std::printf("soak: %ld idle polls, %ld touches, %llu host polls in all, %llu moves, %.1f s\n", idlePolls,
                touches, static_cast<unsigned long long>(seen.polls),
                static_cast<unsigned long long>(seen.moves), seconds);
    std::printf("soak: points received %llu, correction points %llu, lost %d, wrong %d, stray 0\n",
                static_cast<unsigned long long>(seen.pointsReceived),
                static_cast<unsigned long long>(seen.correctionPoints), lost, wrong);
    std::printf(
        "soak: resident memory after warm-up %ld kB, at the end %ld kB (growth %ld kB, of which the model's "
        "touch record up to %ld kB), peak %ld kB; growth during idle polls %ld kB\n",
        warm.rssKb, end.rssKb, growthKb, touchRecordKb, end.peakKb, idleGrowthKb);
    std::printf("soak: driver log %llu bytes (%.1f bytes per touch)\n",
                static_cast<unsigned long long>(logBytes),
                static_cast<double>(logBytes) / static_cast<double>(touches));
    if (recordLimited) {
        // A page or two may be touched once by the allocator's own reuse of freed chunks; a leak of even
        // one byte per poll would show as hundreds of kB over the full soak's million polls.
        EXPECT_LE(idleGrowthKb, 64) << "idle polls grew the resident memory";
        EXPECT_LE(growthKb, maxGrowthKb + touchRecordKb) << "resident memory grew after the warm-up";
    } else
        std::printf("soak: the virtual controller keeps every call it is made (no record limit in this "
                    "module), so the growth above is mostly its record and is not checked\n");
    ASSERT_TRUE(session.shutDown().ok());
}

} // namespace
