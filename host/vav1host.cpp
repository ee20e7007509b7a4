// vav1host: measures a virtual part through the real driver, as a measuring application does.
//
// Run it from the BIN folder of an installation (<root>\CMM\BIN\ with ZMK_VAV1.dll, languages.dll and
// this program; <root>\CMM\INI\vav1_drv.ini saying a controller is installed; <root>\CMM\LOG\), with the
// virtual controller registered as the COM server:
//   vav1host --sim <path of the registered ucc_sim.dll>
// It switches the virtual controller's machine model on with a sphere on a table, starts the driver,
// probes five points on the sphere with touch moves (positioning with the probe off in between), reads
// every point the driver announces to its window, fits a sphere through the measured tip centres and
// prints each point next to the truth of its touch. Message boxes are answered OK and printed.
// Exit code 0 when every touch was received and the fit matches the part within 0.002 mm.

#include "sphere_fit.h"
#include "ucc_sim_api.h"
#include "zmk_vav1.h"

#include <windows.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- answering the driver's message boxes -------------------------------------------------------------

HHOOK boxHook = nullptr;

LRESULT CALLBACK onCbt(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND dialog = reinterpret_cast<HWND>(wParam);
        char cls[64] = {};
        GetClassNameA(dialog, cls, sizeof cls);
        if (std::strcmp(cls, "#32770") == 0) {
            char text[512] = {};
            for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                char childClass[32] = {};
                GetClassNameA(child, childClass, sizeof childClass);
                char childText[512] = {};
                GetWindowTextA(child, childText, sizeof childText);
                if (_stricmp(childClass, "Static") == 0 && childText[0] != 0)
                    std::memcpy(text, childText, sizeof text);
            }
            std::printf("  [box] %s -> OK\n", text);
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(boxHook, code, wParam, lParam);
}

// ---- the host window ------------------------------------------------------------------------------------

struct Received {
    std::vector<std::array<std::int32_t, 6>> dataPoints;
    std::uint32_t lastStatus = 0;
    bool statusStopped = false;
};
Received received;

struct DriverFunctions {
    decltype(&cnt_InitHardware) initHardware = nullptr;
    decltype(&cnt_InitDataTransfer) initDataTransfer = nullptr;
    decltype(&cnt_DeInitDataTransfer) deInitDataTransfer = nullptr;
    decltype(&cnt_DeInitHardware) deInitHardware = nullptr;
    decltype(&cnt_IdleAction) idleAction = nullptr;
    decltype(&cnt_GetDataFromBuffer) getDataFromBuffer = nullptr;
    decltype(&cnt_GetAxisResol) getAxisResol = nullptr;
    decltype(&cnt_EnableProbe) enableProbe = nullptr;
    decltype(&cnt_DisableProbe) disableProbe = nullptr;
    decltype(&mot_SetJoystickMode) setJoystickMode = nullptr;
    decltype(&mot_CNCProbewith) probeWith = nullptr;
    decltype(&mot_MoveXYZAbs) moveAbs = nullptr;
    decltype(&mot_GetAxisStatus) getAxisStatus = nullptr;
};
DriverFunctions driver;

LRESULT CALLBACK onWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == ZMK_WM_POINT_READY) {
        const auto index = static_cast<std::int32_t>(wParam);
        const auto kind = static_cast<std::uint32_t>(lParam) >> 16;
        if (kind == 0 && index >= 0 && index < 60) {
            std::array<std::int32_t, 6> record{};
            driver.getDataFromBuffer(index, record.data());
            received.dataPoints.push_back(record);
        }
        return 0;
    }
    if (message == ZMK_WM_STATUS_CHANGED) {
        received.lastStatus = static_cast<std::uint32_t>(lParam);
        if ((received.lastStatus & 0x4u) != 0)
            received.statusStopped = true;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

template <typename F> bool resolve(HMODULE module, const char* name, F& function) {
    FARPROC address = GetProcAddress(module, name);
    std::memcpy(&function, &address, sizeof function);
    if (address == nullptr)
        std::printf("missing export %s\n", name);
    return address != nullptr;
}

// ---- moving and waiting -----------------------------------------------------------------------------------

// Polls the driver every few milliseconds while the machine model moves in real time (the driver's
// direction tracking samples the system tick count), until the move has ended; then reads the status
// word as a host does after every move.
bool waitForMoveEnd() {
    received.statusStopped = false;
    for (int step = 0; step < 6000; ++step) {
        Sleep(5);
        driver.idleAction();
        pump();
        if (received.statusStopped) {
            // The correction point of a touch is announced by the poll after the data point.
            std::uint32_t status = 0;
            driver.getAxisStatus(0, &status);
            for (int i = 0; i < 3; ++i) {
                driver.idleAction();
                pump();
            }
            return true;
        }
    }
    std::printf("  the move did not end\n");
    return false;
}

bool moveTo(const std::array<double, 3>& p, double speed) {
    double point[3] = {p[0], p[1], p[2]};
    if (driver.moveAbs(0, 1, point, speed, 100.0, 0.0) == 0) {
        std::printf("  move to (%.3f, %.3f, %.3f) refused\n", p[0], p[1], p[2]);
        return false;
    }
    return waitForMoveEnd();
}

std::array<double, 3> along(const std::array<double, 3>& from, const std::array<double, 3>& dir, double d) {
    return {from[0] + d * dir[0], from[1] + d * dir[1], from[2] + d * dir[2]};
}

} // namespace

int main(int argc, char** argv) {
    std::string simPath;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--sim") == 0)
            simPath = argv[i + 1];
    if (simPath.empty()) {
        std::printf("usage: vav1host --sim <path of the registered ucc_sim.dll>\n");
        return 2;
    }
    if (simPath.front() == '/')
        simPath = "Z:" + simPath;
    setvbuf(stdout, nullptr, _IONBF, 0);

    // The part: a sphere of radius 12.5 mm on the table, probed with a 1 mm tip.
    const std::array<double, 3> sphereCentre{150.0, 120.0, 40.0};
    const double sphereRadius = 12.5;
    const double tip = 1.0;
    char config[512];
    std::snprintf(config, sizeof config,
                  "clock real\nstart 150 120 120\ntip %.3f\nspeed 200\naccel 0\nsphere %.3f %.3f %.3f %.3f\n"
                  "plane 0 0 0 0 0 1\n",
                  tip, sphereCentre[0], sphereCentre[1], sphereCentre[2], sphereRadius);

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    boxHook = SetWindowsHookExA(WH_CBT, onCbt, nullptr, GetCurrentThreadId());

    WNDCLASSA wc{};
    wc.lpfnWndProc = onWindowMessage;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "vav1host";
    RegisterClassA(&wc);
    HWND window = CreateWindowA("vav1host", "vav1host", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                wc.hInstance, nullptr);

    HMODULE sim = LoadLibraryA(simPath.c_str());
    decltype(&UccSim_Reset) simReset = nullptr;
    decltype(&UccSim_UseMachineModel) useModel = nullptr;
    decltype(&UccSim_TouchCount) touchCount = nullptr;
    decltype(&UccSim_GetTouch) getTouch = nullptr;
    if (sim == nullptr || !resolve(sim, "UccSim_Reset", simReset) ||
        !resolve(sim, "UccSim_UseMachineModel", useModel) || !resolve(sim, "UccSim_TouchCount", touchCount) ||
        !resolve(sim, "UccSim_GetTouch", getTouch)) {
        std::printf("cannot load the virtual controller %s\n", simPath.c_str());
        return 1;
    }
    simReset();
    if (useModel(config) == 0) {
        std::printf("the machine model refused its configuration\n");
        return 1;
    }
    std::printf(
        "virtual part: sphere centre (%.3f, %.3f, %.3f) radius %.3f on a table at z = 0; tip radius %.3f\n",
        sphereCentre[0], sphereCentre[1], sphereCentre[2], sphereRadius, tip);

    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string dll(self);
    dll = dll.substr(0, dll.find_last_of("\\/") + 1) + "ZMK_VAV1.dll";
    HMODULE module = LoadLibraryA(dll.c_str());
    if (module == nullptr) {
        std::printf("cannot load %s\n", dll.c_str());
        return 1;
    }
    const bool ok = resolve(module, "cnt_InitHardware", driver.initHardware) &&
                    resolve(module, "cnt_InitDataTransfer", driver.initDataTransfer) &&
                    resolve(module, "cnt_DeInitDataTransfer", driver.deInitDataTransfer) &&
                    resolve(module, "cnt_DeInitHardware", driver.deInitHardware) &&
                    resolve(module, "cnt_IdleAction", driver.idleAction) &&
                    resolve(module, "cnt_GetDataFromBuffer", driver.getDataFromBuffer) &&
                    resolve(module, "cnt_GetAxisResol", driver.getAxisResol) &&
                    resolve(module, "cnt_EnableProbe", driver.enableProbe) &&
                    resolve(module, "cnt_DisableProbe", driver.disableProbe) &&
                    resolve(module, "mot_SetJoystickMode", driver.setJoystickMode) &&
                    resolve(module, "mot_CNCProbewith", driver.probeWith) &&
                    resolve(module, "mot_MoveXYZAbs", driver.moveAbs) &&
                    resolve(module, "mot_GetAxisStatus", driver.getAxisStatus);
    if (!ok)
        return 1;

    std::printf("cnt_InitHardware\n");
    if (driver.initHardware() == 0) {
        std::printf("start-up failed\n");
        return 1;
    }
    const auto window32 = static_cast<ZmkWindow>(reinterpret_cast<std::uintptr_t>(window));
    driver.initDataTransfer(window32);
    driver.setJoystickMode(0); // program operation
    pump();
    double resolution[3] = {};
    for (int axis = 0; axis < 3; ++axis)
        driver.getAxisResol(axis, &resolution[axis]);

    // Back-off 1.5 mm, touch speed 5 mm/s, back off at touch speed, overrun 2 mm, underrun 5 mm.
    double values[5] = {1.5, 5.0, 1.0, 2.0, 5.0};
    double* valuePointers[5] = {&values[0], &values[1], &values[2], &values[3], &values[4]};
    driver.probeWith(0, 5, valuePointers);

    const double s = std::sqrt(0.5);
    const std::vector<std::array<double, 3>> normals{{0, 0, 1},  {1, 0, 0}, {-1, 0, 0}, {0, 1, 0},
                                                     {0, -1, 0}, {s, 0, s}, {0, -s, s}};
    const double safeZ = sphereCentre[2] + sphereRadius + 30.0;
    bool allMoves = true;
    std::size_t touchesBefore = 0;
    for (const auto& n : normals) {
        const auto approach = along(sphereCentre, n, sphereRadius + tip + 12.0);
        const auto target = along(sphereCentre, n, sphereRadius + tip - 2.0);
        driver.disableProbe();
        allMoves = moveTo({approach[0], approach[1], safeZ}, 100.0) && allMoves;
        allMoves = moveTo(approach, 100.0) && allMoves;
        driver.enableProbe(4, 0.0);
        allMoves = moveTo(target, 100.0) && allMoves;
        const auto touches = static_cast<std::size_t>(touchCount());
        if (touches != touchesBefore + 1)
            std::printf("  expected one touch towards (%.0f, %.0f, %.0f), the model saw %zu\n", -n[0], -n[1],
                        -n[2], touches - touchesBefore);
        touchesBefore = touches;
        driver.disableProbe();
        allMoves = moveTo(approach, 100.0) && allMoves;
        allMoves = moveTo({approach[0], approach[1], safeZ}, 100.0) && allMoves;
    }

    std::printf(
        "\n  #   measured tip centre [mm]               truth [mm]                       error [um]\n");
    std::vector<std::array<double, 3>> measured;
    double worst = 0.0;
    int wrongDirections = 0;
    const auto touches = static_cast<std::size_t>(touchCount());
    for (std::size_t i = 0; i < received.dataPoints.size(); ++i) {
        const auto& r = received.dataPoints[i];
        const std::array<double, 3> p{r[0] * resolution[0], r[1] * resolution[1], r[2] * resolution[2]};
        measured.push_back(p);
        double truth[6] = {};
        const bool haveTruth = i < touches && getTouch(static_cast<std::int32_t>(i), truth) != 0;
        const double error = haveTruth ? std::sqrt((p[0] - truth[0]) * (p[0] - truth[0]) +
                                                   (p[1] - truth[1]) * (p[1] - truth[1]) +
                                                   (p[2] - truth[2]) * (p[2] - truth[2]))
                                       : -1.0;
        worst = std::max(worst, error);
        // The approach direction reported with the point is the direction of travel into the surface.
        if (i < normals.size()) {
            const auto& n = normals[i];
            const double along = -(r[3] * n[0] + r[4] * n[1] + r[5] * n[2]) * 1e-5;
            if (along < 0.99)
                ++wrongDirections;
        }
        std::printf("  %zu  (%9.4f %9.4f %9.4f)   (%9.4f %9.4f %9.4f)   %7.2f   dir (%.3f %.3f %.3f)\n",
                    i + 1, p[0], p[1], p[2], truth[0], truth[1], truth[2], error * 1000.0, r[3] * 1e-5,
                    r[4] * 1e-5, r[5] * 1e-5);
    }

    int status = 0;
    if (!allMoves || received.dataPoints.size() != normals.size() || touches != normals.size()) {
        std::printf("received %zu points for %zu touches (%zu probing moves)\n", received.dataPoints.size(),
                    touches, normals.size());
        status = 1;
    }
    if (wrongDirections != 0) {
        std::printf("%d points carry an approach direction that is not the direction of travel\n",
                    wrongDirections);
        status = 1;
    }
    const auto fit = fitSphere(measured);
    if (fit) {
        const double dc = std::sqrt((fit->centre[0] - sphereCentre[0]) * (fit->centre[0] - sphereCentre[0]) +
                                    (fit->centre[1] - sphereCentre[1]) * (fit->centre[1] - sphereCentre[1]) +
                                    (fit->centre[2] - sphereCentre[2]) * (fit->centre[2] - sphereCentre[2]));
        const double radius = fit->radius - tip;
        std::printf("\nfitted sphere: centre (%.4f, %.4f, %.4f), radius %.4f (tip corrected)\n",
                    fit->centre[0], fit->centre[1], fit->centre[2], radius);
        std::printf("part:          centre (%.4f, %.4f, %.4f), radius %.4f\n", sphereCentre[0],
                    sphereCentre[1], sphereCentre[2], sphereRadius);
        std::printf("centre error %.2f um, radius error %.2f um, worst point error %.2f um\n", dc * 1000.0,
                    (radius - sphereRadius) * 1000.0, worst * 1000.0);
        if (dc > 0.002 || std::fabs(radius - sphereRadius) > 0.002)
            status = 1;
    } else {
        std::printf("no sphere could be fitted\n");
        status = 1;
    }

    driver.deInitDataTransfer();
    std::printf("cnt_DeInitHardware\n");
    driver.deInitHardware();
    pump();
    FreeLibrary(module);
    UnhookWindowsHookEx(boxHook);
    DestroyWindow(window);
    CoUninitialize();
    std::printf(status == 0 ? "measurement OK\n" : "measurement FAILED\n");
    return status;
}
