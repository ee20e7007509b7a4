// The real ZMK_VAV1.dll driving the registered virtual controller, as a measuring application does.
//
// Started by ctest beside the built libraries (with the path of the registered ucc_sim.dll), it lays out
// an installation whose settings say a controller is installed and runs a copy of itself from its BIN
// folder. The copy loads the driver, scripts the virtual controller through the scripting interface of
// the very module COM loads, and checks what a host sees: results, message boxes, posted messages, the
// buffered points and the log.

#include "driver_api.h"
#include "host_support.h"
#include "sim_scripting.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using e2e::Checks;
using e2e::say;

// True only when some element equals the line exactly, with case and trailing blanks counting; an
// empty list gives false.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    for (const auto& l : lines)
        if (l == line)
            return true;
    return false;
}

// Takes the boxes the answerer recorded since the last take and reports each with the button that
// answered it. Each must carry the driver's caption. The texts come back in the order the boxes
// appeared, so callers can check them by position.
std::vector<std::string> boxTexts(e2e::BoxAnswerer& boxes, Checks& checks) {
    std::vector<std::string> texts;
    for (const auto& box : boxes.take()) {
        say("  box: \"" + box.text + "\" -> " + e2e::buttonName(box.answer));
        checks.equal(box.caption, std::string("Nelm UCC Interface"), "box caption");
        texts.push_back(box.text);
    }
    return texts;
}

// Pumps the thread's queue first so that posted messages reach the window. It then takes
// everything the window received and keeps only ZMK_WM_POINT_READY. Every other message taken here
// is dropped, so a call with the result ignored clears the backlog.
std::vector<e2e::PostedMessage> pointMessages(e2e::HostWindow& window) {
    e2e::HostWindow::pump();
    std::vector<e2e::PostedMessage> points;
    for (const auto& m : window.take())
        if (m.message == ZMK_WM_POINT_READY)
            points.push_back(m);
    return points;
}

// Formats a six-word buffer record as numbers each led by a space; for example {10400, 20000,
// 30000, 100000, 0, 0} gives " 10400 20000 30000 100000 0 0".
std::string recordText(const std::int32_t (&r)[6]) {
    std::string text;
    for (std::int32_t w : r)
        text += " " + std::to_string(w);
    return text;
}

// Runs in the copy started from the installation's BIN folder. The order of the steps matters:
// each driver call is preceded by the script it needs and by queued box answers. The call record
// is reset before the successful start-up so that its checks see only that start-up.
int runInner(const std::string& simPath) {
    Checks checks;
    const std::string binDir = e2e::directoryOf(e2e::executablePath());
    // binDir ends in a backslash, so dropping the last character lets directoryOf return the
    // parent folder. For example, "C:\t\CMM\BIN\" gives the CMM folder, which holds LOG.
    const std::string cmmDir = e2e::directoryOf(binDir.substr(0, binDir.size() - 1));
    checks.check(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)), "COM initialised");

    e2e::BoxAnswerer boxes;
    e2e::HostWindow window("ZMK_VAV1 controller host");
    // Later steps answer boxes and read posted messages, so both are needed; a failure is recorded
    // and the run goes on.
    checks.check(boxes.installed() && window.handle() != nullptr, "box hook and host window");

    // The same module COM loads for the registered classes, so its scripting interface is shared.
    HMODULE simModule = LoadLibraryA(simPath.c_str());
    e2e::SimScripting sim;
    // load also fails when LoadLibraryA returned null, because it checks the handle first. The run
    // then stops, since every later step scripts the controller.
    const bool simOk = sim.load(simModule);
    if (!checks.check(simOk, "virtual controller loaded from " + simPath))
        return checks.finish("host_controller");

    HMODULE driver = LoadLibraryA((binDir + "ZMK_VAV1.dll").c_str());
    e2e::DriverApi api;
    // resolveDriverApi returns the export names it could not find, so an empty list means every
    // pointer in api is set.
    if (!checks.check(driver != nullptr && e2e::resolveDriverApi(driver, api).empty(), "driver loaded"))
        return checks.finish("host_controller");

    // Starts from a reset controller that reports the ready status at position (10, 20, 30). The
    // touch later moves from there along X.
    sim.reset();
    const std::uint8_t ready[8] = {0x40, 0x00, 0x02, 0x02, 0, 0, 0, 0}; // engaged, holding, datum set
    sim.setExtendedStatus(ready);
    sim.setPosition(10.0, 20.0, 30.0);

    // A controller that does not answer: the link step's message, the start-up text, the question.
    say("cnt_InitHardware() with Open refused, operator answers No:");
    // Open is scripted to fail with code 17, and the error text for 17 is what the first box must
    // show. The three queued answers match the three boxes in order; the last answer, No, declines
    // the retry.
    sim.setResult("CoUCC_link", "Open", 0, 17);
    sim.setErrorText(17, "no controller on the bus");
    boxes.queueAnswer(IDOK);
    boxes.queueAnswer(IDOK);
    boxes.queueAnswer(IDNO);
    checks.equal(api.cnt_InitHardware(), ZmkBool{0}, "cnt_InitHardware() with the link refused");
    const auto refused = boxTexts(boxes, checks);
    // The texts are only indexed when exactly three boxes came back.
    if (checks.equal(refused.size(), std::size_t{3}, "boxes of a refused link")) {
        checks.equal(refused[0], std::string("Error in UCC_link.Open:    no controller on the bus"),
                     "first box");
        checks.equal(refused[1], std::string("Error when trying to link to VAV1 controller"), "second box");
        checks.check(refused[2].find("Do you want to try reinitialize UCC interface ?") != std::string::npos,
                     "third box asks whether to retry: " + refused[2]);
    }
    // A failed Open must end the start-up before the address search is sent.
    checks.check(!contains(sim.calls(), "CoUCC_link.SearchAndSetAddress()"),
                 "no address search after Open failed");

    // The controller answers now.
    say("cnt_InitHardware() against the virtual controller:");
    // Open now succeeds. The reset clears the calls of the refused attempt, so startCalls holds
    // only this start-up, and status and position are scripted again after it.
    sim.setResult("CoUCC_link", "Open", 1, 0);
    sim.reset();
    sim.setExtendedStatus(ready);
    sim.setPosition(10.0, 20.0, 30.0);
    checks.equal(api.cnt_InitHardware(), ZmkBool{1}, "cnt_InitHardware()");
    checks.check(boxTexts(boxes, checks) == std::vector<std::string>{"UCC initialized"},
                 "one box: UCC initialized");
    checks.equal(api.mot_MotorsInitialized(), ZmkBool{1}, "mot_MotorsInitialized()");
    // Each listed call must appear somewhere in the record; the order of the calls is not checked.
    const auto startCalls = sim.calls();
    for (const char* expected :
         {"CoUCC_link.Open()", "CoUCC_link.SearchAndSetAddress()", "CoUCC_link.Reset()",
          "CoUCC_MCUAssessor.attach(CoUCC_link#1)", "CoUCC_axis_position_and_status.initialise(CoUCC_link#1)",
          "CoUCC_configuration.configureController()", "CoUCC_configuration.configureForMetrology()"})
        checks.check(contains(startCalls, expected), std::string("controller saw ") + expected);

    // Data transfer to the host window, probing on, then a touch.
    say("cnt_InitDataTransfer(window), probing on, a touch along +X:");
    // Points go to this window, and probing is switched on before any touch so that the touch poll
    // can produce points.
    checks.equal(api.cnt_InitDataTransfer(window.handle32()), ZmkBool{1}, "cnt_InitDataTransfer()");
    checks.equal(api.cnt_EnableProbe(5, 0.0), ZmkBool{1}, "cnt_EnableProbe(5)");
    // Drains the messages already posted so that the counts below see only what the polls produce.
    pointMessages(window);
    // The pauses space the polls in real time. The poll at 10.3 falls between the start position
    // and the touch at 10.4.
    Sleep(250);
    sim.setPosition(10.3, 20.0, 30.0);
    api.cnt_IdleAction();
    Sleep(250);
    // The ready status with 0x80 added to the first byte, which this test scripts as the touch.
    const std::uint8_t touched[8] = {0x40 | 0x80, 0x00, 0x02, 0x02, 0, 0, 0, 0};
    sim.setExtendedStatus(touched);
    sim.setPosition(10.4, 20.0, 30.0);
    // Returns 0 on the touch poll, which the check names as no backlog.
    checks.equal(api.cnt_IdleAction(), ZmkBool{0}, "cnt_IdleAction() on the touch poll (no backlog)");
    auto points = pointMessages(window);
    // Exactly one point-ready message is expected. Its wParam 1 is the buffer index of the data
    // point.
    if (checks.equal(points.size(), std::size_t{1}, "point-ready messages after the touch poll")) {
        checks.equal(static_cast<std::uint32_t>(points[0].wParam), 1u, "data point index");
        checks.equal(static_cast<std::uint32_t>(points[0].lParam), 0u, "data point lParam");
    }
    // With the status back to ready, the next poll posts the correction point with index 2.
    sim.setExtendedStatus(ready);
    api.cnt_IdleAction();
    points = pointMessages(window);
    if (checks.equal(points.size(), std::size_t{1}, "point-ready messages on the next poll")) {
        checks.equal(static_cast<std::uint32_t>(points[0].wParam), 2u, "correction point index");
        checks.equal(static_cast<std::uint32_t>(points[0].lParam), 65536u, "correction point lParam");
    }
    // The indices from the messages fetch the records. At 0.001 per count, X 10.4 gives 10400, and
    // the X direction component 1 appears as 100000. The correction point holds (10, 20, 30), the
    // counts from two polls before the touch.
    std::int32_t data[6] = {}, correction[6] = {};
    checks.equal(api.cnt_GetDataFromBuffer(1, data), ZmkBool{1}, "cnt_GetDataFromBuffer(1)");
    checks.equal(api.cnt_GetDataFromBuffer(2, correction), ZmkBool{1}, "cnt_GetDataFromBuffer(2)");
    say("  data point:" + recordText(data) + "; correction point:" + recordText(correction));
    const std::int32_t expectedData[6] = {10400, 20000, 30000, 100000, 0, 0};
    const std::int32_t expectedCorrection[6] = {10000, 20000, 30000, 0, 0, 0};
    checks.check(std::memcmp(data, expectedData, sizeof data) == 0,
                 "data point: counts and direction (1, 0, 0)");
    checks.check(std::memcmp(correction, expectedCorrection, sizeof correction) == 0,
                 "correction point: counts two polls before the touch, marker cleared");
    // Resolution 0.001 is the scale behind the counts above: 10.4 / 0.001 = 10400.
    double resolution = 0;
    api.cnt_GetAxisResol(0, &resolution);
    checks.equal(resolution, 0.001, "X resolution");

    std::uint32_t status = 0;
    checks.equal(api.mot_GetAxisStatus(0, &status), ZmkBool{1}, "mot_GetAxisStatus()");
    checks.equal(status, 0x6u, "status word: servo engaged, motion stopped");

    say("cnt_DeInitHardware():");
    // Shut-down shows one box, sends the disengage command with the link, and leaves the motors
    // reported as uninitialised.
    checks.equal(api.cnt_DeInitHardware(), ZmkBool{1}, "cnt_DeInitHardware()");
    checks.check(boxTexts(boxes, checks) == std::vector<std::string>{"Motors disengaged"},
                 "one box: Motors disengaged");
    checks.check(contains(sim.calls(), "CoUCC_cmd_disengage_servo_motors.execute(CoUCC_link#1)"),
                 "disengage sent with the link");
    checks.equal(api.mot_MotorsInitialized(), ZmkBool{0}, "not initialised after shut-down");

    // A missing log reads as empty text, so the first check fails rather than the run stopping.
    // Lines are compared exactly, including their trailing blanks.
    const auto log = e2e::splitLogLines(e2e::readFileBytes(cmmDir + "LOG\\ZMK_VAV1.LOG").value_or(""));
    checks.check(!log.lines.empty() && log.lines.front() == ">  mot_inithardware ",
                 "log starts with the start-up");
    checks.check(contains(log.lines,
                          "   data       point      10.4000   20.0000   30.0000   dir:   1.000000  0.000000"
                          "  0.000000 dn:   0.300000"),
                 "log holds the data point line");
    checks.check(contains(log.lines, "   correction point      10.0000   20.0000   30.0000"),
                 "log holds the correction point line");
    checks.check(contains(log.lines, ">  cnt_deinithardware "), "log holds the shut-down");

    // Releases the driver first, then the scripting module, then COM.
    FreeLibrary(driver);
    FreeLibrary(simModule);
    CoUninitialize();
    return checks.finish("host_controller (inner)");
}

} // namespace

// Exits with 2 when the arguments do not parse. The inner copy runs the checks against the
// simulator path. Otherwise runInnerWithController lays out the installation and runs the copy
// with a limit of 120000, the same value host_smoke passes to runProgram.
int main(int argc, char** argv) {
    const auto arguments = e2e::parseControllerHostArguments(argc, argv, "host_controller");
    if (!arguments)
        return 2;
    return arguments->inner
               ? runInner(arguments->simPath)
               : e2e::runInnerWithController("host_controller", "controller", arguments->simPath, 120000);
}
