// The driver against a prefix where no controller server is registered: the class of the link object
// cannot be created. The operator sees one warning box naming the class, the HRESULT and the system's
// text for it; the log holds the same; the host gets false. The shut-down, which sends its disengage also
// after a failed start-up, completes with its operator text and logs what failed. With "--sim" the
// virtual controller is registered instead, and a call whose COM status fails after a successful
// start-up gives the export's failure value and one log line with the system's text.

#include "driver_api.h"
#include "host_support.h"
#include "sim_scripting.h"

#include <string>
#include <vector>

namespace {

using e2e::Checks;
using e2e::say;

// The status the registration probe must return. The driver's expected texts show it in
// hexadecimal.
constexpr HRESULT classNotRegistered = static_cast<HRESULT>(0x80040154u);
// CoUCC_link's class identifier.
constexpr GUID linkClass = {0x4C5CE8B1, 0xE05C, 0x11D2, {0x99, 0x8F, 0xB1, 0x1D, 0x00, 0xE7, 0x2B, 0x08}};

// FormatMessageA allocates the buffer itself, and LocalFree releases it. Language 0 lets the
// system choose. Trailing CR, LF and spaces are stripped so the text can be compared inside the
// driver's one-line messages. The result is empty when the system has no text.
std::string systemText(HRESULT hr) {
    char* buffer = nullptr;
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(hr), 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text = n > 0 && buffer != nullptr ? std::string(buffer, n) : std::string();
    if (buffer != nullptr)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

int runInner() {
    Checks checks;
    const std::string binDir = e2e::directoryOf(e2e::executablePath());
    // Drops binDir's last character before taking the directory again, so the log is looked up one
    // level above the executable's directory.
    const std::string cmmDir = e2e::directoryOf(binDir.substr(0, binDir.size() - 1));
    checks.check(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)), "COM initialised");
    IUnknown* probe = nullptr;
    // Any result other than classNotRegistered, including success, ends the run, because
    // everything after this expects the class creation to fail.
    const HRESULT registered =
        CoCreateInstance(linkClass, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                         reinterpret_cast<void**>(&probe));
    if (probe != nullptr)
        probe->Release();
    if (!checks.equal(static_cast<unsigned long>(registered), static_cast<unsigned long>(classNotRegistered),
                      "no controller server registered in this prefix"))
        return checks.finish("server_failure (inner)");

    e2e::BoxAnswerer boxes;
    // The hook is set up before any driver call, so the boxes from start-up and shut-down can be
    // taken and compared.
    checks.check(boxes.installed(), "box hook");
    HMODULE driver = LoadLibraryA((binDir + "ZMK_VAV1.dll").c_str());
    e2e::DriverApi api;
    // An empty result from resolveDriverApi counts as every export found.
    if (!checks.check(driver != nullptr && e2e::resolveDriverApi(driver, api).empty(), "driver loaded"))
        return checks.finish("server_failure (inner)");

    // The system's text as FormatMessage gives it (Wine 8 has none for this code; the driver then says so).
    std::string text = systemText(classNotRegistered);
    say("  FormatMessage(0x80040154): \"" + text + "\"");
    // When the system has no text, the expected wording is the driver's fallback, so the box and
    // log comparisons use the same string.
    if (text.empty())
        text = "no system text for this code";
    const std::string failure = "CoUCC_link creation failed, HRESULT 0x80040154: " + text;
    say("cnt_InitHardware() without a registered server:");
    checks.equal(api.cnt_InitHardware(), ZmkBool{0}, "cnt_InitHardware()");
    // take() right after each driver call keeps the start-up's boxes apart from the shut-down's.
    const auto shown = boxes.take();
    if (checks.equal(shown.size(), std::size_t{1}, "one box")) {
        say("  box: \"" + shown[0].text + "\"");
        checks.equal(shown[0].caption, std::string("Nelm UCC Interface"), "box caption");
        checks.equal(shown[0].text, failure, "box names the class, the HRESULT and the system's text");
    }
    checks.equal(api.mot_MotorsInitialized(), ZmkBool{0}, "not initialised");

    say("cnt_DeInitHardware(), whose disengage cannot be created either:");
    // The shut-down must return 1 even though its disengage object cannot be created.
    checks.equal(api.cnt_DeInitHardware(), ZmkBool{1}, "cnt_DeInitHardware() completes");
    const auto shutDown = boxes.take();
    checks.check(shutDown.size() == 1 && shutDown[0].text == "Error disengaging motors",
                 "one box: Error disengaging motors");

    // A missing log reads as empty, so the checks below fail instead of the run stopping.
    const auto log = e2e::splitLogLines(e2e::readFileBytes(cmmDir + "LOG\\ZMK_VAV1.LOG").value_or(""));
    const std::vector<std::string> expectedStart = {">  mot_inithardware ",
                                                    "   cnt_InitHardware: " + failure};
    // The first two lines must be exactly the start-up entry and its failure; the shut-down's
    // failure must be the very last line, whatever lies between.
    checks.check(log.lines.size() >= 2 &&
                     std::vector<std::string>(log.lines.begin(), log.lines.begin() + 2) == expectedStart,
                 "log: the start-up and its failure");
    const std::string shutDownFailure =
        "   cnt_DeInitHardware: CoUCC_cmd_disengage_servo_motors creation failed, HRESULT 0x80040154: " +
        text;
    checks.check(!log.lines.empty() && log.lines.back() == shutDownFailure,
                 "log ends with the shut-down's failure: " + (log.lines.empty() ? "" : log.lines.back()));

    FreeLibrary(driver);
    CoUninitialize();
    return checks.finish("server_failure (inner)");
}

// With the virtual controller registered: a call whose COM status fails after a successful start-up.
int runCallFailure(const std::string& simPath) {
    // Same directory layout as runInner, but with the virtual controller loaded from simPath, so
    // start-up succeeds.
    Checks checks;
    const std::string binDir = e2e::directoryOf(e2e::executablePath());
    const std::string cmmDir = e2e::directoryOf(binDir.substr(0, binDir.size() - 1));
    checks.check(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)), "COM initialised");
    e2e::BoxAnswerer boxes;
    HMODULE simModule = LoadLibraryA(simPath.c_str());
    e2e::SimScripting sim;
    // Null when the module did not load or lacks the UccSim_SetHresult export; the check below
    // then ends the run.
    auto setHresult = simModule != nullptr
                          ? reinterpret_cast<decltype(&UccSim_SetHresult)>(
                                reinterpret_cast<void*>(GetProcAddress(simModule, "UccSim_SetHresult")))
                          : nullptr;
    if (!checks.check(sim.load(simModule) && setHresult != nullptr,
                      "virtual controller loaded from " + simPath))
        return checks.finish("server_failure_call (inner)");
    HMODULE driver = LoadLibraryA((binDir + "ZMK_VAV1.dll").c_str());
    e2e::DriverApi api;
    if (!checks.check(driver != nullptr && e2e::resolveDriverApi(driver, api).empty(), "driver loaded"))
        return checks.finish("server_failure_call (inner)");

    // The simulator is reset and given the extended status named ready before start-up, which must
    // then return 1.
    sim.reset();
    const std::uint8_t ready[8] = {0x40, 0x00, 0x02, 0x02, 0, 0, 0, 0};
    sim.setExtendedStatus(ready);
    checks.equal(api.cnt_InitHardware(), ZmkBool{1}, "cnt_InitHardware()");
    // The successful start-up's boxes are thrown away, so the later check sees only what
    // mot_StopAxis shows.
    boxes.take();

    constexpr HRESULT accessDenied = static_cast<HRESULT>(0x80070005u);
    const std::string text = systemText(accessDenied);
    say("mot_StopAxis() whose abort call fails with 0x80070005 (\"" + text + "\"):");
    // Unlike classNotRegistered, this code must have a system text, because the expected log line
    // ends with it.
    checks.check(!text.empty(), "the system has a text for 0x80070005");
    // Makes the simulator's CoUCC_cmd_abort execute fail with accessDenied; mot_StopAxis(0, 0)
    // then reaches that call.
    setHresult("CoUCC_cmd_abort", "execute", accessDenied);
    checks.equal(api.mot_StopAxis(0, 0), ZmkBool{0}, "mot_StopAxis() gives its failure value");
    checks.check(boxes.take().empty(), "no box outside start-up");
    const auto log = e2e::splitLogLines(e2e::readFileBytes(cmmDir + "LOG\\ZMK_VAV1.LOG").value_or(""));
    checks.equal(log.lines.empty() ? std::string() : log.lines.back(),
                 "   mot_StopAxis: CoUCC_cmd_abort.execute failed, HRESULT 0x80070005: " + text,
                 "log line of the failed call");

    // Set back to 0 before the shut-down, so later calls of that method are no longer failed.
    setHresult("CoUCC_cmd_abort", "execute", 0);
    api.cnt_DeInitHardware();
    boxes.take();
    FreeLibrary(driver);
    FreeLibrary(simModule);
    CoUninitialize();
    return checks.finish("server_failure_call (inner)");
}

// Lays out a fresh installation tagged srvfail, writes its settings, and runs the host with
// --inner. The tree is removed whatever the inner run's exit code was.
int runOuter() {
    Checks checks;
    e2e::LayoutOptions options;
    options.tag = "srvfail";
    const auto inst = e2e::createInstallation(e2e::directoryOf(e2e::executablePath()), options);
    if (!checks.check(inst.has_value(), "installation laid out"))
        return checks.finish("server_failure");
    // The settings file holds only the [Setup] section with Installed=1.
    checks.check(e2e::writeFileBytes(inst->iniDir + "vav1_drv.ini", "[Setup]\r\nInstalled=1\r\n"),
                 "settings written");
    const auto code = e2e::runProgram(inst->hostExe, "--inner", 120000);
    checks.check(code.has_value() && *code == 0,
                 "inner host exited with " + (code ? std::to_string(*code) : std::string("no code")));
    e2e::removeTree(inst->root);
    return checks.finish("server_failure");
}

} // namespace

// "--sim" anywhere switches to the controller scenario, whose parsed arguments choose the inner or
// outer run; a parse failure exits with 2. Otherwise only a first argument "--inner" runs the
// inner check.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--sim") {
            const auto arguments = e2e::parseControllerHostArguments(argc, argv, "server_failure_host");
            if (!arguments)
                return 2;
            return arguments->inner ? runCallFailure(arguments->simPath)
                                    : e2e::runInnerWithController("server_failure_call", "srvcall",
                                                                  arguments->simPath, 120000);
        }
    return argc > 1 && std::string(argv[1]) == "--inner" ? runInner() : runOuter();
}
