// Smoke test of the real ZMK_VAV1.dll as a measuring application loads it.
//
// Started without arguments (by ctest, next to the built DLLs) it lays out two throwaway installations,
// <tmp>\CMM\BIN\ with the driver, languages.dll, its text file and a copy of this program, one with and one
// without a LOG folder, and runs the copy from each BIN folder: the driver takes its base directory from
// the host executable's folder. The copy (--inner) loads the DLL by path, resolves every export, calls
// a representative set with no controller installed, answers the message boxes and reads the log back.

#include "driver_api.h"
#include "host_support.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using e2e::Checks;
using e2e::say;

// Formats eight upper-case hex digits after "0x"; for example 0x1A2B gives "0x00001A2B", ten
// characters, which fit the 16-byte buffer with the terminator.
std::string hex(std::uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(value));
    return buffer;
}

// Puts each line in brackets on its own indented line, so trailing blanks stay visible; ">
// mot_inithardware " prints as "[>  mot_inithardware ]".
std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += "\n    [" + line + "]";
    return text;
}

// Checks that exactly one box with this caption and text was shown (and answered with OK).
void expectOneBox(Checks& checks, e2e::BoxAnswerer& boxes, const std::string& call, const std::string& text) {
    // Takes every box recorded since the previous take and reports each one before anything is
    // checked, so a wrong count still shows what appeared.
    const auto shown = boxes.take();
    for (const auto& box : shown)
        say("  box shown: caption \"" + box.caption + "\", text \"" + box.text + "\" -> answered " +
            e2e::buttonName(box.answer));
    // When the count is not exactly one, the function returns before shown[0] is read; only the
    // count failure is recorded then.
    if (!checks.equal(shown.size(), std::size_t{1}, call + ": number of message boxes"))
        return;
    checks.equal(shown[0].caption, std::string("Nelm UCC Interface"), call + ": box caption");
    checks.equal(shown[0].text, text, call + ": box text");
}

// Each box taken here becomes its own failed check, naming the step in "during".
void expectNoBox(Checks& checks, e2e::BoxAnswerer& boxes, const std::string& during) {
    const auto shown = boxes.take();
    for (const auto& box : shown)
        checks.check(false,
                     during + ": unexpected message box \"" + box.caption + "\" / \"" + box.text + "\"");
}

// The log's lines, or nothing when the file does not exist.
std::optional<e2e::LogContents> readLog(const std::string& path) {
    // A missing file gives nullopt, which is different from an existing empty file that splits
    // into no lines.
    auto bytes = e2e::readFileBytes(path);
    if (!bytes)
        return std::nullopt;
    return e2e::splitLogLines(*bytes);
}

// Runs in the copy started from an installation's BIN folder; withLogFolder says which
// installation it is. entries accumulates the exact log lines each call must leave, in call order,
// and the log read back at the end must equal it.
int runInner(bool withLogFolder) {
    Checks checks;
    const std::string binDir = e2e::directoryOf(e2e::executablePath());
    // Dropping the trailing backslash of binDir makes directoryOf return the parent CMM folder,
    // which holds LOG.
    const std::string cmmDir = e2e::directoryOf(binDir.substr(0, binDir.size() - 1));
    const std::string logDir = cmmDir + "LOG\\";
    const std::string logFile = logDir + "ZMK_VAV1.LOG";
    say("host running from " + binDir);
    say("expected log file " + logFile + (withLogFolder ? "" : " (no LOG folder: the log must be dropped)"));

    // A host calls the driver from one thread with COM initialised.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    checks.check(SUCCEEDED(com), "COM initialised on the host thread");

    e2e::BoxAnswerer boxes;
    checks.check(boxes.installed(), "message-box hook installed");
    e2e::HostWindow window("ZMK_VAV1 smoke host");
    e2e::HostWindow secondWindow("ZMK_VAV1 smoke host (second window)");
    checks.check(window.handle() != nullptr && secondWindow.handle() != nullptr, "host windows created");

    // An earlier run's log: it must survive the calls made before start-up and be replaced by it.
    const std::string staleLog = "stale line of an earlier run\r\n";
    // Only the installation with a LOG folder gets the stale log. It shows both that calls before
    // start-up do not write and that start-up replaces the file.
    if (withLogFolder)
        checks.check(e2e::writeFileBytes(logFile, staleLog), "earlier log written");

    const std::string dllPath = binDir + "ZMK_VAV1.dll";
    HMODULE module = LoadLibraryA(dllPath.c_str());
    // GetLastError is read while the message is built, right after LoadLibraryA, so it reports the
    // load failure.
    if (!checks.check(module != nullptr,
                      "LoadLibraryA(" + dllPath + ") (error " + std::to_string(GetLastError()) + ")"))
        return checks.finish("host_smoke");
    say("loaded " + dllPath);

    e2e::DriverApi api;
    // missing lists the export names that GetProcAddress did not find. Each one is reported below,
    // and the count of declared names must be 67.
    const auto missing = e2e::resolveDriverApi(module, api);
    const std::size_t total = e2e::driverExportNames().size();
    say("resolved " + std::to_string(total - missing.size()) + " of " + std::to_string(total) +
        " exported names with GetProcAddress");
    for (const auto& name : missing)
        checks.check(false, "GetProcAddress(\"" + name + "\") found nothing");
    checks.equal(total, std::size_t{67}, "names declared in zmk_vav1.h");
    // The run stops when any export is missing, because the calls below go through the resolved
    // pointers.
    if (!missing.empty())
        return checks.finish("host_smoke");

    // Before start-up: fixed answers, and the log is not bound yet, so entries are lost.
    say("before cnt_InitHardware:");
    checks.equal(api.cnt_GetNoCoord(), 3, "cnt_GetNoCoord()");
    checks.equal(api.mot_GetNoCoord(), 3, "mot_GetNoCoord()");
    checks.equal(api.mot_MotorsInitialized(), ZmkBool{0}, "mot_MotorsInitialized() before start-up");
    checks.equal(api.mot_DeInitMotors(), ZmkBool{0}, "mot_DeInitMotors() before start-up");
    say("  cnt_GetNoCoord = 3, mot_GetNoCoord = 3, mot_MotorsInitialized = 0, mot_DeInitMotors = 0");
    // The file must still be byte for byte the stale log, so nothing was written before start-up.
    if (withLogFolder)
        checks.equal(e2e::readFileBytes(logFile).value_or("<missing>"), staleLog,
                     "log before start-up (entries before cnt_InitHardware are lost)");
    expectNoBox(checks, boxes, "calls before start-up");

    // Start-up with no settings file: "Installed" defaults to false.
    say("cnt_InitHardware() with an empty INI folder:");
    // With no settings file, start-up returns 0 and shows the "UCC not installed" box. It still
    // rebinds the log, which then holds only its own start-up line.
    const ZmkBool started = api.cnt_InitHardware();
    // Pumps the queue so that anything posted during start-up reaches the windows before they are
    // checked for messages.
    e2e::HostWindow::pump();
    checks.equal(started, ZmkBool{0}, "cnt_InitHardware() without an installed controller");
    say("  returned " + std::to_string(started));
    expectOneBox(checks, boxes, "cnt_InitHardware()", "UCC not installed");
    if (withLogFolder) {
        const auto log = readLog(logFile);
        if (checks.check(log.has_value(), "log file exists after cnt_InitHardware"))
            checks.check(log->lines == std::vector<std::string>{">  mot_inithardware "},
                         "log after cnt_InitHardware is exactly \">  mot_inithardware \"; it holds:" +
                             joinLines(log->lines));
    }

    // From here the log is bound, and each call whose entry line is pushed must write that line.
    // Calls with no push, such as cnt_GetNoCoord, cnt_DeInitDataTransfer, cnt_GetAxisResol and
    // cnt_GetProbeInState, must write nothing. The strings must match exactly, including the
    // spelling, case and trailing blank the driver uses.
    std::vector<std::string> entries{">  mot_inithardware "};
    say("calls after start-up:");
    checks.equal(api.mot_MotorsInitialized(), ZmkBool{0}, "mot_MotorsInitialized()");
    entries.push_back(">  mot_MotorsInitialized ");
    checks.equal(api.mot_MotorsInstalled(), ZmkBool{0}, "mot_MotorsInstalled()");
    entries.push_back(">  mot_MotorsInstalled ");
    checks.equal(api.mot_DeInitMotors(), ZmkBool{0}, "mot_DeInitMotors()");
    entries.push_back(">  mot_DeinitMotors ");
    checks.equal(api.mot_GetNoCoord(), 3, "mot_GetNoCoord()");
    entries.push_back(">  mot_getnoofcoords ");
    checks.equal(api.cnt_GetNoCoord(), 3, "cnt_GetNoCoord()");
    say("  mot_MotorsInitialized = 0, mot_MotorsInstalled = 0, mot_DeInitMotors = 0, both coordinate counts "
        "3");

    // The receiving window.
    const ZmkWindow first = api.cnt_SetMsgReciver(window.handle32());
    entries.push_back(">  cnt_setmsgreceiver ");
    checks.equal(first, ZmkWindow{0}, "cnt_SetMsgReciver(window): previous receiver");
    // Setting a second receiver returns the first one, and the first call returned 0 because no
    // receiver had been set yet.
    const ZmkWindow previous = api.cnt_SetMsgReciver(secondWindow.handle32());
    entries.push_back(">  cnt_setmsgreceiver ");
    checks.equal(previous, window.handle32(), "cnt_SetMsgReciver(second window) returns the first window");
    // A sentinel value, so the check proves that the call wrote the current receiver. It is set
    // again before the second read.
    ZmkWindow measured = 0xDEADBEEF;
    checks.equal(api.cnt_GetMeasureWindow(&measured), ZmkBool{1}, "cnt_GetMeasureWindow() result");
    entries.push_back(">  cnt_getmeasurewindow ");
    checks.equal(measured, secondWindow.handle32(), "cnt_GetMeasureWindow() gives the current receiver");
    say("  cnt_SetMsgReciver(" + hex(window.handle32()) + ") -> " + hex(first) + ", cnt_SetMsgReciver(" +
        hex(secondWindow.handle32()) + ") -> " + hex(previous) + ", cnt_GetMeasureWindow -> " +
        hex(measured));
    checks.equal(api.cnt_DeInitDataTransfer(), ZmkBool{1}, "cnt_DeInitDataTransfer()");
    measured = 0xDEADBEEF;
    checks.equal(api.cnt_GetMeasureWindow(&measured), ZmkBool{1},
                 "cnt_GetMeasureWindow() after de-init result");
    entries.push_back(">  cnt_getmeasurewindow ");
    // cnt_DeInitDataTransfer clears the receiver, so the call still succeeds but reports window 0.
    checks.equal(measured, ZmkWindow{0}, "cnt_GetMeasureWindow() after cnt_DeInitDataTransfer");
    say("  cnt_DeInitDataTransfer, then cnt_GetMeasureWindow -> " + hex(measured));

    // Direction-word resolution.
    double resolution = -1.0;
    checks.equal(api.cnt_GetAxisResol(4, &resolution), ZmkBool{1}, "cnt_GetAxisResol(4) result");
    checks.equal(resolution, 0.00001, "cnt_GetAxisResol(4) resolution");
    say("  cnt_GetAxisResol(4) -> " + std::to_string(resolution));

    // Probing switch.
    std::int16_t probeState = -1;
    checks.equal(api.cnt_EnableProbe(5, 0.0), ZmkBool{1}, "cnt_EnableProbe(5)");
    entries.push_back(">  cnt_EnableProbe ");
    checks.equal(api.cnt_GetProbeInState(0, &probeState), ZmkBool{1}, "cnt_GetProbeInState() result");
    // Probing on reports state 3 and probing off reports state 2 for input 0.
    checks.equal(probeState, std::int16_t{3}, "cnt_GetProbeInState() with probing on");
    const std::int16_t stateOn = probeState;
    checks.equal(api.cnt_DisableProbe(), ZmkBool{1}, "cnt_DisableProbe()");
    entries.push_back(">  cnt_disableprober ");
    probeState = -1;
    checks.equal(api.cnt_GetProbeInState(0, &probeState), ZmkBool{1}, "cnt_GetProbeInState() result");
    checks.equal(probeState, std::int16_t{2}, "cnt_GetProbeInState() with probing off");
    say("  probe state after cnt_EnableProbe(5): " + std::to_string(stateOn) +
        ", after cnt_DisableProbe: " + std::to_string(probeState));

    // Axis limits: none reported.
    double low = 123.0, high = 456.0;
    // Without a controller the call returns 0, yet it still sets both limits to 0 over the
    // sentinels 123 and 456.
    checks.equal(api.mot_GetAxisLimits(0, &low, &high), ZmkBool{0}, "mot_GetAxisLimits() result");
    entries.push_back(">  mot_getaxislimits ");
    checks.equal(low, 0.0, "mot_GetAxisLimits() low");
    checks.equal(high, 0.0, "mot_GetAxisLimits() high");
    say("  mot_GetAxisLimits -> low " + std::to_string(low) + ", high " + std::to_string(high));

    // A refused buffer index copies nothing.
    std::int32_t buffer[6] = {11, 22, 33, 44, 55, 66};
    // A negative index is refused, and the six sentinel words must come back unchanged.
    checks.equal(api.cnt_GetDataFromBuffer(-1, buffer), ZmkBool{0}, "cnt_GetDataFromBuffer(-1)");
    entries.push_back(">  cnt_getdatafrombuffer ");
    const std::int32_t untouched[6] = {11, 22, 33, 44, 55, 66};
    checks.check(std::memcmp(buffer, untouched, sizeof buffer) == 0,
                 "cnt_GetDataFromBuffer(-1) leaves the record untouched");
    say("  cnt_GetDataFromBuffer(-1) refused, record untouched");

    expectNoBox(checks, boxes, "calls after start-up");
    // take empties both windows' queues. Nothing may have been posted, since no controller is
    // linked.
    checks.check(window.take().empty() && secondWindow.take().empty(),
                 "no window message posted while no controller is linked");

    if (withLogFolder) {
        const auto log = readLog(logFile);
        if (checks.check(log.has_value(), "log file exists")) {
            say("log read back (" + std::to_string(log->lines.size()) + " lines):" + joinLines(log->lines));
            // allCrLf is only true when every line ended in CR LF, so a bare LF anywhere fails
            // this check.
            checks.check(log->allCrLf, "every log line ends with CR LF");
            checks.check(log->lines == entries,
                         "log holds the start-up line and one entry line per logging call; "
                         "expected:" +
                             joinLines(entries));
        }
        // A second start-up empties the log again.
        say("second cnt_InitHardware():");
        // A second start-up empties the log again, leaving only its own start-up line.
        checks.equal(api.cnt_InitHardware(), ZmkBool{0}, "second cnt_InitHardware()");
        expectOneBox(checks, boxes, "second cnt_InitHardware()", "UCC not installed");
        const auto again = readLog(logFile);
        if (checks.check(again.has_value(), "log file exists after the second start-up"))
            checks.check(again->lines == std::vector<std::string>{">  mot_inithardware "},
                         "second start-up leaves only its own line; the log holds:" +
                             joinLines(again->lines));
    } else {
        // Without a LOG folder the driver must neither create it nor write the log into BIN or CMM
        // instead.
        checks.check(!e2e::directoryExists(logDir), "no LOG folder was created");
        checks.check(!e2e::fileExists(logFile), "no log file was written");
        checks.check(!e2e::fileExists(binDir + "ZMK_VAV1.LOG") && !e2e::fileExists(cmmDir + "ZMK_VAV1.LOG"),
                     "the log was not written anywhere else");
        say("no LOG folder: every call above returned normally and no log file appeared");
    }

    // FreeLibrary returns nonzero on success.
    checks.check(FreeLibrary(module) != 0, "FreeLibrary");
    CoUninitialize();
    return checks.finish(withLogFolder ? "host_smoke (with LOG folder)" : "host_smoke (without LOG folder)");
}

// Lays out the installations and runs this program from their BIN folders.
int runOuter(const std::string& builtBinDir, bool keep) {
    // Each installation gets its own tag. A layout failure skips only that case, so the other case
    // still runs.
    Checks checks;
    struct Case {
        const char* name;
        bool withLogFolder;
    };
    for (const Case& c : {Case{"with LOG folder", true}, Case{"without LOG folder", false}}) {
        say("=== installation " + std::string(c.name) + " ===");
        e2e::LayoutOptions options;
        options.withLogFolder = c.withLogFolder;
        options.tag = c.withLogFolder ? "smoke" : "smoke-nolog";
        const auto inst = e2e::createInstallation(builtBinDir, options);
        if (!checks.check(inst.has_value(), std::string("installation ") + c.name + " laid out"))
            continue;
        say("installation at " + inst->cmm);
        // The copy is told which layout it runs in through the --no-log-folder switch, with a
        // limit of 120000. A copy that does not finish gives no code and fails the check.
        const auto code =
            e2e::runProgram(inst->hostExe, c.withLogFolder ? "--inner" : "--inner --no-log-folder", 120000);
        checks.check(code.has_value() && *code == 0,
                     std::string("host run ") + c.name + " exited with " +
                         (code ? std::to_string(*code) : std::string("no code")));
        // The installation is removed after each case unless --keep is given.
        if (!keep)
            e2e::removeTree(inst->root);
    }
    return checks.finish("host_smoke");
}

} // namespace

int main(int argc, char** argv) {
    bool inner = false, noLogFolder = false, keep = false;
    std::string from;
    // --from consumes the next argument and is only accepted when one follows. Any other unknown
    // argument prints the usage and returns 2.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--inner")
            inner = true;
        else if (arg == "--no-log-folder")
            noLogFolder = true;
        else if (arg == "--keep")
            keep = true;
        else if (arg == "--from" && i + 1 < argc)
            from = argv[++i];
        else {
            std::printf("usage: host_smoke [--from <folder with ZMK_VAV1.dll>] [--keep]\n");
            return 2;
        }
    }
    // The copy runs the checks directly. Otherwise the installations are built from the folder
    // given with --from, or from this program's own folder by default.
    if (inner)
        return runInner(!noLogFolder);
    return runOuter(from.empty() ? e2e::directoryOf(e2e::executablePath()) : from, keep);
}
