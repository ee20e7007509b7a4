// vav1host: measures a virtual part through the real driver, as a measuring application does, on the
// host session library.
//
// Run it from the BIN folder of an installation (<root>/CMM/BIN/ with the driver and this program;
// <root>/CMM/INI/vav1_drv.ini saying a controller is installed; <root>/CMM/LOG/):
//   Windows:  vav1host --sim <path of the registered ucc_sim.dll>
//   natively: vav1host [--sim <path of libucc_sim.so>]   (default: libucc_sim.so beside the program,
//             which is the module the driver library creates its server objects from)
// It switches the virtual controller's machine model on with a sphere on a table, starts a session
// (the driver's message boxes are answered OK and printed), probes seven points on the sphere with touch
// moves (positioning with the probe off in between), fits a sphere through the measured tip centres and
// prints each point next to the truth of its touch.
// Exit code 0 when every touch was received and the fit matches the part within 0.002 mm.

#include "session/session.h"
#include "sphere_fit.h"
#include "ucc_sim_api.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace {

using zmkhost::Vec3;

// ---- the virtual controller's scripting interface -----------------------------------------------------

struct SimScripting {
    decltype(&UccSim_Reset) reset = nullptr;
    decltype(&UccSim_UseMachineModel) useMachineModel = nullptr;
    decltype(&UccSim_TouchCount) touchCount = nullptr;
    decltype(&UccSim_GetTouch) getTouch = nullptr;
};

template <typename F> bool resolve(void* module, const char* name, F& function) {
#if defined(_WIN32)
    FARPROC address = GetProcAddress(reinterpret_cast<HMODULE>(module), name);
#else
    void* address = dlsym(module, name);
#endif
    std::memcpy(&function, &address, sizeof function);
    if (address == nullptr)
        std::printf("the virtual controller lacks %s\n", name);
    return address != nullptr;
}

// Loads the module by the path COM (or the native driver) uses, so that both share its state.
bool loadSim(const std::string& path, SimScripting& sim) {
#if defined(_WIN32)
    void* module = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
#else
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (module == nullptr)
        return false;
    return resolve(module, "UccSim_Reset", sim.reset) &&
           resolve(module, "UccSim_UseMachineModel", sim.useMachineModel) &&
           resolve(module, "UccSim_TouchCount", sim.touchCount) &&
           resolve(module, "UccSim_GetTouch", sim.getTouch);
}

std::string programFolder() {
#if defined(_WIN32)
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path(self);
#else
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<std::size_t>(n) : 0);
#endif
    return path.substr(0, path.find_last_of("\\/") + 1);
}

Vec3 along(const Vec3& from, const Vec3& direction, double d) {
    return {from[0] + d * direction[0], from[1] + d * direction[1], from[2] + d * direction[2]};
}

double distance(const Vec3& a, const Vec3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

} // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    const std::string folder = programFolder();
#if defined(_WIN32)
    const std::string driverPath = folder + "ZMK_VAV1.dll";
    std::string simPath;
#else
    const std::string driverPath = folder + "libZMK_VAV1.so";
    std::string simPath = folder + "libucc_sim.so";
#endif
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--sim") == 0)
            simPath = argv[i + 1];
    if (simPath.empty()) {
        std::printf("usage: vav1host --sim <path of the registered ucc_sim.dll>\n");
        return 2;
    }
#if defined(_WIN32)
    if (simPath.front() == '/')
        simPath = "Z:" + simPath;
#endif

    // The part: a sphere of radius 12.5 mm on the table, probed with a 1 mm tip.
    const Vec3 sphereCentre{150.0, 120.0, 40.0};
    const double sphereRadius = 12.5;
    const double tip = 1.0;
    char config[512];
    std::snprintf(config, sizeof config,
                  "clock real\nstart 150 120 120\ntip %.3f\nspeed 200\naccel 0\nsphere %.3f %.3f %.3f %.3f\n"
                  "plane 0 0 0 0 0 1\n",
                  tip, sphereCentre[0], sphereCentre[1], sphereCentre[2], sphereRadius);

    SimScripting sim;
    if (!loadSim(simPath, sim)) {
        std::printf("cannot load the virtual controller %s\n", simPath.c_str());
        return 1;
    }
    sim.reset();
    if (sim.useMachineModel(config) == 0) {
        std::printf("the machine model refused its configuration\n");
        return 1;
    }
    std::printf(
        "virtual part: sphere centre (%.3f, %.3f, %.3f) radius %.3f on a table at z = 0; tip radius %.3f\n",
        sphereCentre[0], sphereCentre[1], sphereCentre[2], sphereRadius, tip);

    zmkhost::SessionOptions options;
    options.driverPath = driverPath;
    options.boxPolicy = zmkhost::answerSafely();
    options.log = [](const std::string& line) { std::printf("  session: %s\n", line.c_str()); };
    options.speed = 100.0;
    options.acceleration = 100.0;
    options.moveTimeoutMs = 30000;
    auto opened = zmkhost::Session::open(options);
    if (!opened) {
        std::printf("%s\n", zmkhost::describe(opened.error()).c_str());
        return 1;
    }
    auto& session = *opened.value();
    auto started = session.start();
    if (!started) {
        std::printf("%s\n", zmkhost::describe(started.error()).c_str());
        return 1;
    }
    // Back-off 1.5 mm at touch speed 5 mm/s; the driver splits each touch move 2 + 5 mm before its
    // target, so the last 7 mm run at touch speed.
    if (auto probing = session.setProbing({5.0, 1.5, true, 2.0, 5.0}); !probing) {
        std::printf("%s\n", zmkhost::describe(probing.error()).c_str());
        return 1;
    }

    const double s = std::sqrt(0.5);
    const std::vector<Vec3> normals{{0, 0, 1},  {1, 0, 0}, {-1, 0, 0}, {0, 1, 0},
                                    {0, -1, 0}, {s, 0, s}, {0, -s, s}};
    const double safeZ = sphereCentre[2] + sphereRadius + 30.0;
    std::vector<zmkhost::MeasuredPoint> points;
    int failures = 0;
    for (const auto& n : normals) {
        // Nominal tip centre on the sphere grown by the tip; approach from 12 mm, search 2 mm beyond.
        const Vec3 nominal = along(sphereCentre, n, sphereRadius + tip);
        const Vec3 approach = along(nominal, n, 12.0);
        if (auto up = session.moveTo({approach[0], approach[1], safeZ}); !up) {
            std::printf("  %s\n", zmkhost::describe(up.error()).c_str());
            ++failures;
            break;
        }
        auto point = session.probe(nominal, {-n[0], -n[1], -n[2]}, {12.0, 2.0, 12.0});
        if (!point) {
            std::printf("  touch towards (%.0f, %.0f, %.0f): %s\n", -n[0], -n[1], -n[2],
                        zmkhost::describe(point.error()).c_str());
            ++failures;
        } else {
            points.push_back(point.value());
        }
        if (auto up = session.moveTo({approach[0], approach[1], safeZ}); !up) {
            std::printf("  %s\n", zmkhost::describe(up.error()).c_str());
            ++failures;
            break;
        }
    }

    std::printf(
        "\n  #   measured tip centre [mm]               truth [mm]                       error [um]\n");
    std::vector<std::array<double, 3>> measured;
    double worst = 0.0;
    int wrongDirections = 0;
    const auto touches = static_cast<std::size_t>(sim.touchCount());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& p = points[i];
        measured.push_back(p.position);
        double truth[6] = {};
        const bool haveTruth = i < touches && sim.getTouch(static_cast<std::int32_t>(i), truth) != 0;
        const double error = haveTruth ? distance(p.position, {truth[0], truth[1], truth[2]}) : -1.0;
        worst = std::max(worst, error);
        // The approach direction reported with the point is the direction of travel into the surface.
        if (i < normals.size()) {
            const auto& n = normals[i];
            if (-(p.direction[0] * n[0] + p.direction[1] * n[1] + p.direction[2] * n[2]) < 0.99)
                ++wrongDirections;
        }
        std::printf("  %zu  (%9.4f %9.4f %9.4f)   (%9.4f %9.4f %9.4f)   %7.2f   dir (%.3f %.3f %.3f)\n",
                    i + 1, p.position[0], p.position[1], p.position[2], truth[0], truth[1], truth[2],
                    error * 1000.0, p.direction[0], p.direction[1], p.direction[2]);
    }

    int status = 0;
    if (failures != 0 || points.size() != normals.size() || touches != normals.size()) {
        std::printf("received %zu points for %zu touches (%zu probing moves)\n", points.size(), touches,
                    normals.size());
        status = 1;
    }
    if (wrongDirections != 0) {
        std::printf("%d points carry an approach direction that is not the direction of travel\n",
                    wrongDirections);
        status = 1;
    }
    const auto fit = fitSphere(measured);
    if (fit) {
        const double dc = distance(fit->centre, sphereCentre);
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

    const auto& seen = session.counters();
    std::printf(
        "session: %llu moves, %llu polls, %llu points and %llu correction points received, %zu boxes\n",
        static_cast<unsigned long long>(seen.moves), static_cast<unsigned long long>(seen.polls),
        static_cast<unsigned long long>(seen.pointsReceived),
        static_cast<unsigned long long>(seen.correctionPoints), session.boxes().size());
    (void)session.shutDown();
    std::printf(status == 0 ? "measurement OK\n" : "measurement FAILED\n");
    return status;
}
