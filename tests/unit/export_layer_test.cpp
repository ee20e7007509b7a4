// The built driver library loaded the way a host loads it: the exported names resolve, and a server
// failure in the middle of start-up comes back as the export's failure value, never as an exception.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>

#include <atomic>
#include <thread>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
#define ZMK_TEST_CALL __stdcall
#else
#define ZMK_TEST_CALL
#endif

fs::path executableDirectory() {
#if defined(_WIN32)
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
#else
    return fs::canonical("/proc/self/exe").parent_path();
#endif
}

class LoadedDriver {
public:
    explicit LoadedDriver(const fs::path& library) {
#if defined(_WIN32)
        handle_ = LoadLibraryA(library.string().c_str());
#else
        handle_ = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    }
    ~LoadedDriver() {
#if defined(_WIN32)
        if (handle_ != nullptr)
            FreeLibrary(static_cast<HMODULE>(handle_));
#else
        if (handle_ != nullptr)
            dlclose(handle_);
#endif
    }
    bool loaded() const {
        return handle_ != nullptr;
    }
    template <class F> F function(const char* name) const {
#if defined(_WIN32)
        return reinterpret_cast<F>(
            reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name)));
#else
        return reinterpret_cast<F>(dlsym(handle_, name));
#endif
    }

private:
    void* handle_ = nullptr;
};

#if defined(_WIN32)
// Closes the driver's message boxes from another thread, as an operator pressing OK would, and keeps
// their texts (the static text of a message box has the control id 0xFFFF).
class BoxCloser {
public:
    BoxCloser() : thread_([this] { run(); }) {}
    ~BoxCloser() { finish(); }
    std::vector<std::string> finish() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return texts_;
    }

private:
    void run() {
        HWND last = nullptr;
        while (!stop_) {
            HWND box = FindWindowA("#32770", "Nelm UCC Interface");
            if (box != nullptr && box != last) {
                char text[1024] = {};
                GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                texts_.push_back(text);
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                last = box;
            }
            Sleep(20);
        }
    }
    std::atomic<bool> stop_{false};
    std::vector<std::string> texts_;
    std::thread thread_;
};
#endif

fs::path driverLibrary() {
#if defined(_WIN32)
    return executableDirectory() / "ZMK_VAV1.dll";
#else
    return executableDirectory() / "libZMK_VAV1.so";
#endif
}

TEST(ExportLayer, ServerFailureDuringStartUpReturnsFalseAndTheDriverStaysUsable) {
    // The test runs from ...\bin\, so the driver's base directory is the folder above it.
    const fs::path base = executableDirectory().parent_path();
    fs::create_directories(base / "INI");
    fs::create_directories(base / "LOG");
    {
        std::ofstream settings(base / "INI" / "vav1_drv.ini", std::ios::binary | std::ios::trunc);
        settings << "[Setup]\r\nInstalled=1\r\nMachineSetupFile=" << (base / "INI" / "none.txt").string()
                 << "\r\n";
    }
#if !defined(_WIN32)
    // Natively the server module is found through ZMK_UCC_SERVER; point it nowhere. (Under Wine this
    // thread has no COM initialised, so creation fails there as well.)
    setenv("ZMK_UCC_SERVER", (base / "no-such-server.so").c_str(), 1);
#endif
    LoadedDriver driver(driverLibrary());
    ASSERT_TRUE(driver.loaded());

    using BoolFn = std::uint8_t(ZMK_TEST_CALL*)();
    using IntFn = std::int32_t(ZMK_TEST_CALL*)();
    auto initHardware = driver.function<BoolFn>("cnt_InitHardware");
    auto getNoCoord = driver.function<IntFn>("mot_GetNoCoord");
    auto motorsInitialized = driver.function<BoolFn>("mot_MotorsInitialized");
    auto motorsInstalled = driver.function<BoolFn>("mot_MotorsInstalled");
    ASSERT_NE(initHardware, nullptr);
    ASSERT_NE(getNoCoord, nullptr);
    ASSERT_NE(motorsInitialized, nullptr);
    ASSERT_NE(motorsInstalled, nullptr);

    // No controller server is registered for this process: creating the link object fails, which
    // aborts the start-up with one warning box naming the class and the HRESULT, and a log line.
    std::vector<std::string> boxes;
    {
#if defined(_WIN32)
        BoxCloser closer;
#else
        using Handler = std::int32_t (*)(void*, const char*, const char*, std::uint32_t);
        auto setHandler = driver.function<void (*)(Handler, void*)>("zmk_SetMessageBoxHandler");
        ASSERT_NE(setHandler, nullptr);
        setHandler(
            [](void* context, const char* caption, const char* text, std::uint32_t style) -> std::int32_t {
                EXPECT_STREQ(caption, "Nelm UCC Interface");
                EXPECT_EQ(style, 0x40030u);
                static_cast<std::vector<std::string>*>(context)->push_back(text);
                return 1;
            },
            &boxes);
#endif
        EXPECT_EQ(initHardware(), 0);
#if defined(_WIN32)
        boxes = closer.finish();
#else
        setHandler(nullptr, nullptr);
#endif
    }
    EXPECT_EQ(motorsInitialized(), 0);
    EXPECT_EQ(motorsInstalled(), 1);
    EXPECT_EQ(getNoCoord(), 3);

#if defined(_WIN32)
    // COM is not initialised on this thread, so the creation fails as such; the text is the system's.
    const std::string failure = "CoUCC_link creation failed, HRESULT 0x800401F0: ";
#else
    const std::string failure =
        "CoUCC_link creation failed, HRESULT 0x80040154: no system text for this code in the native build";
#endif
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind(failure, 0), 0u) << boxes[0];
    EXPECT_GT(boxes[0].size(), std::string("CoUCC_link creation failed, HRESULT 0x800401F0: ").size());
    std::ifstream log(base / "LOG" / "ZMK_VAV1.LOG", std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content,
              ">  mot_inithardware \r\n   cnt_InitHardware: " + boxes[0] +
                  "\r\n>  mot_MotorsInitialized \r\n>  mot_MotorsInstalled \r\n>  mot_getnoofcoords \r\n");
}

// The system platform appends only to a log that exists: the start-up creates it, and a log deleted
// while the driver is loaded stays deleted until the next start-up, whatever else the host calls.
TEST(ExportLayer, OnlyTheStartUpCreatesTheLogFile) {
    const fs::path base = executableDirectory().parent_path();
    const fs::path logFile = base / "LOG" / "ZMK_VAV1.LOG";
    fs::create_directories(base / "INI");
    fs::create_directories(base / "LOG");
    {
        std::ofstream settings(base / "INI" / "vav1_drv.ini", std::ios::binary | std::ios::trunc);
        settings << "[Setup]\r\nInstalled=1\r\nMachineSetupFile=" << (base / "INI" / "none.txt").string()
                 << "\r\n";
    }
    fs::remove(logFile);
#if !defined(_WIN32)
    setenv("ZMK_UCC_SERVER", (base / "no-such-server.so").c_str(), 1);
#endif
    LoadedDriver driver(driverLibrary());
    ASSERT_TRUE(driver.loaded());
#if defined(_WIN32)
    // Each failed start-up shows its warning box; the closer answers them.
    BoxCloser closer;
#endif
    using BoolFn = std::uint8_t(ZMK_TEST_CALL*)();
    using IntFn = std::int32_t(ZMK_TEST_CALL*)();
    auto initHardware = driver.function<BoolFn>("cnt_InitHardware");
    auto initDataTransfer =
        driver.function<std::uint8_t(ZMK_TEST_CALL*)(std::uint32_t)>("cnt_InitDataTransfer");
    auto getNoCoord = driver.function<IntFn>("mot_GetNoCoord");
    ASSERT_TRUE(initHardware && initDataTransfer && getNoCoord);

    EXPECT_EQ(initDataTransfer(0), 1);
    EXPECT_EQ(getNoCoord(), 3);
    EXPECT_FALSE(fs::exists(logFile)) << "a data-transfer start before any start-up created the log";

    EXPECT_EQ(initHardware(), 0); // no controller server: refused with its warning box
    ASSERT_TRUE(fs::exists(logFile));
    fs::remove(logFile);
    EXPECT_EQ(getNoCoord(), 3);
    EXPECT_EQ(initDataTransfer(0), 1);
    EXPECT_FALSE(fs::exists(logFile)) << "an entry recreated the deleted log";

    EXPECT_EQ(initHardware(), 0);
    EXPECT_EQ(getNoCoord(), 3);
    std::ifstream log(logFile, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // The start-up line, the start-up's failure (the HRESULT's system text differs by platform), the entry.
    const std::string start =
        ">  mot_inithardware \r\n   cnt_InitHardware: CoUCC_link creation failed, HRESULT 0x";
    const std::string end = "\r\n>  mot_getnoofcoords \r\n";
    EXPECT_EQ(content.rfind(start, 0), 0u) << content;
    ASSERT_GE(content.size(), start.size() + end.size());
    EXPECT_EQ(content.substr(content.size() - end.size()), end) << content;
    EXPECT_EQ(content.find("\r\n", start.size()), content.size() - end.size()) << content;
}

} // namespace

#if !defined(_WIN32)
namespace {

// Natively the driver creates its server objects through the DllGetClassObject of libucc_sim.so found
// beside it; this drives that path end to end (the DLL's COM path is shown by the Wine host tests).
TEST(ExportLayer, NativeDriverLinksToTheServerModuleBesideIt) {
    const fs::path base = executableDirectory().parent_path();
    fs::create_directories(base / "INI");
    fs::create_directories(base / "LOG");
    {
        std::ofstream settings(base / "INI" / "vav1_drv.ini", std::ios::binary | std::ios::trunc);
        settings << "[Setup]\r\nInstalled=1\r\nConfigureForMetrology=0\r\n";
    }
    unsetenv("ZMK_UCC_SERVER");
    LoadedDriver sim(executableDirectory() / "libucc_sim.so");
    ASSERT_TRUE(sim.loaded());
    auto simReset = sim.function<void (*)()>("UccSim_Reset");
    auto simStatus = sim.function<void (*)(const std::uint8_t*)>("UccSim_SetExtendedStatus");
    auto simPosition = sim.function<void (*)(double, double, double)>("UccSim_SetPosition");
    auto simCallCount = sim.function<std::int32_t (*)()>("UccSim_CallCount");
    ASSERT_TRUE(simReset && simStatus && simPosition && simCallCount);
    simReset();
    const std::uint8_t ready[8] = {0x40, 0, 2, 2, 0, 0, 0, 0};
    simStatus(ready);
    simPosition(1.0, 2.0, 3.0);

    LoadedDriver driver(driverLibrary());
    ASSERT_TRUE(driver.loaded());
    auto initHardware = driver.function<std::uint8_t (*)()>("cnt_InitHardware");
    auto initDataTransfer = driver.function<std::uint8_t (*)(std::uint32_t)>("cnt_InitDataTransfer");
    auto enableProbe = driver.function<std::uint8_t (*)(std::int32_t, double)>("cnt_EnableProbe");
    auto idle = driver.function<std::uint8_t (*)()>("cnt_IdleAction");
    auto fetch = driver.function<std::uint8_t (*)(std::int32_t, std::int32_t*)>("cnt_GetDataFromBuffer");
    auto deInitHardware = driver.function<std::uint8_t (*)()>("cnt_DeInitHardware");
    ASSERT_TRUE(initHardware && initDataTransfer && enableProbe && idle && fetch && deInitHardware);

    ASSERT_EQ(initHardware(), 1);
    EXPECT_GT(simCallCount(), 0);
    EXPECT_EQ(initDataTransfer(0x77), 1);
    EXPECT_EQ(enableProbe(4, 0.0), 1);
    const std::uint8_t touched[8] = {0x40 | 0x80, 0, 2, 2, 0, 0, 0, 0};
    simStatus(touched);
    simPosition(1.5, 2.0, 3.0);
    idle();
    std::int32_t record[6] = {};
    EXPECT_EQ(fetch(1, record), 1);
    EXPECT_EQ(record[0], 1500);
    EXPECT_EQ(record[1], 2000);
    EXPECT_EQ(record[2], 3000);
    EXPECT_EQ(deInitHardware(), 1);
}

} // namespace
#endif
