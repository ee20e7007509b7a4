#pragma once
// What the benchmarks and the instruction-count runner share: the heap allocation counter, a platform
// that keeps nothing per poll once the driver is started, a started driver, and the server calls of one
// poll made bare.

#include "controller/com_ptr.h"
#include "driver/api.h"
#include "driver/log.h"
#include "fake_platform.h"
#include "null_controller.h"
#include "sim_controller.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace zmk::bench {

// ---- heap allocations --------------------------------------------------------------------------------

// Every global operator new of this program on the calling thread (allocation_counter.cpp replaces them).
struct AllocationCount {
    std::uint64_t calls = 0;
    std::uint64_t bytes = 0;
};
AllocationCount allocationsSoFar();

// ---- platform ------------------------------------------------------------------------------------------

// The fake platform while the driver starts (settings and machine files in memory, everything
// recorded); switched to `lean`, it stops recording: posted messages go into a fixed ring and are
// counted, log writes are counted (or, with `logFile`, appended to a real file with open, write and
// close, as the system platforms do) and kept nowhere. So a long run measures the driver, not a
// recorder that grows.
class BenchPlatform : public test::FakePlatform {
public:
    bool lean = false;
    // A real file every log write is appended to while lean; empty: writes are only counted.
    std::string logFile;

    std::array<test::RecordedMessage, 64> recent{};
    std::uint64_t posted = 0;
    std::uint64_t logWrites = 0;
    std::uint64_t logBytes = 0;
    std::uint64_t logLinesWritten = 0;
    std::uint64_t boxCount = 0;

    bool postMessage(WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                     std::uint32_t lParam) override {
        if (!lean)
            return FakePlatform::postMessage(window, message, wParam, lParam);
        recent[posted % recent.size()] = {window, message, wParam, lParam};
        ++posted;
        return window != 0;
    }
    bool writeFile(std::string_view path, std::string_view bytes, bool append) override {
        if (!lean)
            return FakePlatform::writeFile(path, bytes, append);
        ++logWrites;
        logBytes += bytes.size();
        for (const char* p = bytes.data(); p != nullptr;) {
            const auto rest = static_cast<std::size_t>(bytes.data() + bytes.size() - p);
            p = static_cast<const char*>(std::memchr(p, '\n', rest));
            if (p != nullptr) {
                ++logLinesWritten;
                ++p;
            }
        }
        if (logFile.empty())
            return true;
        std::FILE* file = std::fopen(logFile.c_str(), append ? "ab" : "wb");
        if (file == nullptr)
            return false;
        bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        ok = std::fclose(file) == 0 && ok;
        return ok;
    }
    int messageBox(std::string_view text, std::string_view caption, std::uint32_t style) override {
        ++boxCount;
        if (!lean)
            return FakePlatform::messageBox(text, caption, style);
        return (style & 0xF) == mbYesNo ? idNo : idOk;
    }
};

// ---- a started driver ------------------------------------------------------------------------------------

inline constexpr WindowHandle hostWindow = 0x1234;

// Status bytes: servo engaged, absolute datum established; holding, or moving on a blended move.
inline constexpr std::array<std::uint8_t, 8> holding{0x40, 0x00, 0x02, 0x02, 0, 0, 0, 0};
inline constexpr std::array<std::uint8_t, 8> movingBlended{0x40, 0x00, 0x05, 0x02, 0, 0, 0, 0};
// Holding after a move that ended normally: the controller keeps the end flags until the next move.
inline constexpr std::array<std::uint8_t, 8> holdingAfterMove{0x40, 0x11, 0x02, 0x02, 0, 0, 0, 0};
// Moving, the probe deflected and the position a probed point (latched).
inline constexpr std::array<std::uint8_t, 8> latchedWhileMoving{0x80, 0x00, 0x05, 0x02, 0, 0, 0, 0};

const std::string& benchSettingsFile();
const std::string& benchMachineFile();

// A driver on the bench platform, started (cnt_InitHardware) against the scripted virtual controller,
// with the host window set and the log bound. The platform stays in recording mode until `goLean`.
class StartedDriver {
public:
    StartedDriver();
    ~StartedDriver();
    StartedDriver(const StartedDriver&) = delete;
    StartedDriver& operator=(const StartedDriver&) = delete;

    // Replaces the driver's MCU assessor and position-and-status objects by the null controller's, so
    // every poll from now on talks to it only (the scripted objects are released).
    void useNullController(NullController& controller);
    void goLean() { platform.lean = true; }

    static uccsim::SimController& sim() { return uccsim::controller(); }

    BenchPlatform platform;
    DriverContext ctx;
    bool started = false;
};

// ---- the floor -------------------------------------------------------------------------------------------

// What the server calls of one poll hand back.
struct ServerAnswers {
    double position[3] = {};
    std::uint8_t status[8] = {};
    std::int32_t values = 0;
    std::int32_t ok = 0;
};

// The server calls an idle poll makes, in its order and through the same interface pointers, and
// nothing else: read the MCU state, read its seven watched values once each (unchanged values are read
// once), release it, update the status, read the position, read the extended status.
void serverCallsOfOnePoll(IUccMcuAssessor* assessor, IUccAxisPositionAndStatus* positionStatus,
                          ServerAnswers& answers);

} // namespace zmk::bench
