// The driver's own windows as an operator meets them, in the real ZMK_VAV1.dll driving the registered
// virtual controller.
//
// Started by ctest beside the built libraries (with the path of the registered ucc_sim.dll), it lays out
// an installation and runs a copy of itself from its BIN folder. The copy starts the driver, opens the
// live status window with mot_DriverLive and works it through its controls (labels, the "Stop Axes"
// button reaching the controller, the re-initialise question, closing and reopening), then opens the
// setup dialog with cnt_Setup twice: once edited and cancelled, once confirmed with a changed check box.
// The modal dialog is worked from a thread timer that runs inside the dialog's own message loop.

#include "driver_api.h"
#include "host_support.h"
#include "sim_scripting.h"
#include "ui/win32/control_ids.h"
#include "window_capture.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using e2e::Checks;
using e2e::say;
namespace ids = zmk::ui;

// Counts the lines that start with `prefix`. `rfind(prefix, 0) == 0` only matches at position 0,
// so it is a prefix test. An empty prefix counts every line. The live-window checks call it before
// and after a click on the simulator's call log, so the difference counts only the commands that
// click caused.
std::size_t countPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    std::size_t n = 0;
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0)
            ++n;
    return n;
}

// A control of a window by its id, also when it lies on a page (a child dialog) of the window.
HWND control(HWND window, int id) {
    // Looks on the window itself first, then one level down among its direct children, and returns
    // the first match. Controls nested deeper than a page are not found, and nullptr comes back
    // when no window holds the id.
    if (HWND direct = GetDlgItem(window, id))
        return direct;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (HWND found = GetDlgItem(child, id))
            return found;
    return nullptr;
}

// If the id is found nowhere, `control` gives nullptr, GetWindowTextA fails and the zeroed buffer
// yields an empty string. Longer texts are cut to 1023 characters.
std::string itemText(HWND parent, int id) {
    char text[1024] = {};
    GetWindowTextA(control(parent, id), text, sizeof text);
    return text;
}

// Caption of the window itself, cut to 511 characters; empty when the handle names no window.
std::string windowCaption(HWND window) {
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// Only BST_CHECKED counts, so an indeterminate or missing box reads as unchecked.
bool checked(HWND parent, int id) {
    return SendMessageA(control(parent, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// BM_CLICK makes the button act as if pressed with the mouse. The callers pump the host's messages
// afterwards for anything the click posts.
void click(HWND parent, int id) {
    SendMessageA(control(parent, id), BM_CLICK, 0, 0);
}

// A cell of a list view grid (row 0 is the column heading).
std::string gridCell(HWND parent, int id, int column, int row) {
    // Row 0 reads the column heading with LVM_GETCOLUMNA. Any other row n reads item n-1 with
    // LVM_GETITEMTEXTA, with `column` as the subitem. For example, gridCell(dialog, grid, 5, 14)
    // reads subitem 5 of item 13. Texts are capped at 255 characters, and a missing grid gives an
    // empty string.
    HWND list = control(parent, id);
    char text[256] = {};
    if (row == 0) {
        LVCOLUMNA heading{};
        heading.mask = LVCF_TEXT;
        heading.pszText = text;
        heading.cchTextMax = sizeof text;
        SendMessageA(list, LVM_GETCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&heading));
        return text;
    }
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row - 1), reinterpret_cast<LPARAM>(&item));
    return text;
}

// Types characters into an edit the way the keyboard does (WM_CHAR after the focus is in it).
void type(HWND edit, const std::string& keys) {
    // Each byte goes through `unsigned char` so characters above 127 do not sign-extend into a
    // huge WPARAM. lParam 1 is a repeat count of one. The message goes straight to the edit, so
    // its own character filtering sees every key.
    for (char c : keys)
        SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 1);
}

// TCM_SETCURSEL moves the tab highlight but does not notify the parent. The TCN_SELCHANGE a user's
// click would produce is therefore built here and sent to the dialog, so that the dialog swaps the
// page it shows.
void selectPage(HWND dialog, int page) {
    HWND tabs = GetDlgItem(dialog, ids::idSetupTabs);
    SendMessageA(tabs, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
    NMHDR change{};
    change.hwndFrom = tabs;
    change.idFrom = static_cast<UINT_PTR>(ids::idSetupTabs);
    change.code = static_cast<UINT>(TCN_SELCHANGE);
    SendMessageA(dialog, WM_NOTIFY, static_cast<WPARAM>(ids::idSetupTabs), reinterpret_cast<LPARAM>(&change));
}

// Where the pictures of the windows go (ZMK_CAPTURE_DIR, set by the test); empty: nowhere.
std::string captureDir() {
    // Unset and set-but-empty both mean no pictures are saved.
    const char* dir = std::getenv("ZMK_CAPTURE_DIR");
    return dir != nullptr ? dir : "";
}

// Looks at a window the way a person would: takes its picture (kept as <name>.bmp), then checks that
// every caption fits its control, that no control lies on another or across a group frame, and that the
// group boxes and labels are drawn on the window's background.
void lookAt(HWND window, const std::string& name,
            const std::function<COLORREF(const e2e::WindowImage&)>& backgroundOf, Checks& checks) {
    // The picture is taken first. If it comes back empty, the layout checks are skipped, because
    // the background test needs it.
    say("  looking at " + name + ":");
    const e2e::WindowImage image = e2e::captureWindow(window);
    if (!checks.check(!image.empty(), name + ": picture taken"))
        return;
    if (const std::string dir = captureDir(); !dir.empty()) {
        const std::string path = e2e::joinPath(dir, name + ".bmp");
        checks.check(e2e::saveBmp(image, path), name + ": picture saved as " + path);
    }
    // ZMK_CAPTURE_HOLD_MS keeps the window on the screen a while for a screenshot taken from outside.
    if (const char* hold = std::getenv("ZMK_CAPTURE_HOLD_MS")) {
        // `until` may wrap past the top of the tick counter. Comparing the signed difference keeps
        // the wait correct across the wrap. A value strtoul cannot read gives 0, and then there is
        // no wait. Pumping keeps the window painted and responsive while it is held.
        const DWORD until = GetTickCount() + static_cast<DWORD>(std::strtoul(hold, nullptr, 10));
        while (static_cast<LONG>(until - GetTickCount()) > 0) {
            e2e::HostWindow::pump();
            Sleep(20);
        }
    }
    // Prints each problem the helper found, then records one pass or fail for the whole group.
    auto report = [&](const std::vector<std::string>& problems, const std::string& what) {
        for (const auto& problem : problems)
            say("    " + problem);
        checks.check(problems.empty(), name + ": " + what);
    };
    // The caller decides what the background is: the system button face for the live window, and
    // the bare tab body for setup pages.
    const COLORREF background = backgroundOf(image);
    report(e2e::clippedCaptions(window), "every caption fits its control");
    report(e2e::overlappingControls(window),
           "no control overlaps another, a group frame or its parent's edge");
    report(e2e::offBackground(window, image, background),
           "group boxes and labels on the background " + e2e::colourText(background));
}

// The colour of the page control's own body: what shows in its display area with the page lifted off
// (a page must look like the body it lies on).
COLORREF pageBackground(HWND dialog) {
    // GetWindowRect gives screen coordinates. TCM_ADJUSTRECT with FALSE shrinks the tab control's
    // window rectangle to its display area, the part that holds the pages.
    HWND tabs = GetDlgItem(dialog, ids::idSetupTabs);
    RECT body{};
    GetWindowRect(tabs, &body);
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&body));
    std::vector<HWND> pages;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child) && child != tabs) {
            RECT r{};
            GetWindowRect(child, &r);
            // A visible child other than the tabs counts as a page when its top-left corner lies
            // at or before the display area's corner, with up to 4 pixels of slack.
            if (r.left <= body.left + 4 && r.top <= body.top + 4) // lies over the display area
                pages.push_back(child);
        }
    // The pages are hidden only for the capture and shown again with SW_SHOWNA, so restoring them
    // does not move activation.
    for (HWND page : pages)
        ShowWindow(page, SW_HIDE);
    const e2e::WindowImage bare = e2e::captureWindow(dialog);
    for (HWND page : pages)
        ShowWindow(page, SW_SHOWNA);
    RECT frame{};
    GetWindowRect(dialog, &frame);
    // The sample point is the middle of the display area, turned from screen into window-relative
    // coordinates. For example, a body spanning left 100 to right 500 on a frame whose left is 80
    // gives x = 300 - 80 = 220.
    const int x = (body.left + body.right) / 2 - frame.left;
    const int y = (body.top + body.bottom) / 2 - frame.top;
    // CLR_INVALID stands for "no colour" when the capture failed or the point falls beyond the
    // picture.
    return bare.empty() || x >= bare.width || y >= bare.height ? CLR_INVALID : bare.at(x, y);
}

// Works the setup dialog from inside its modal loop: a thread timer looks for the dialog and, once it is
// there, runs the script on it (once).
struct DialogScript {
    // `run` is the script, `done` stops it from running twice, and `ticks` counts timer ticks that
    // found no dialog.
    std::function<void(HWND)> run;
    bool done = false;
    int ticks = 0;
};
// A thread timer's callback receives no user data, so the script is reached through this pointer.
// It is set only while withSetupDialog waits in `open`.
DialogScript* activeScript = nullptr;

// A timer with no window fires from whatever message loop runs on this thread, including the modal
// loop of the dialog that `open` starts. That is how the script gets to act while the export has
// not yet returned.
void CALLBACK scriptTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    DialogScript* script = activeScript;
    if (script == nullptr || script->done)
        return;
    // The dialog is recognised by the standard dialog class and its caption, and it must also be
    // visible. Before it shows, the tick only counts.
    HWND dialog = FindWindowA("#32770", "VAV1 Setup");
    if (dialog == nullptr || !IsWindowVisible(dialog)) {
        // No dialog after 20 s: give up so that the call can return at all.
        if (++script->ticks > 400) {
            script->done = true;
            KillTimer(nullptr, timer);
        }
        return;
    }
    // `done` is set and the timer killed before the script runs. The script itself pumps messages
    // (lookAt, the clicks), and a still-live timer could otherwise enter it a second time from
    // inside.
    script->done = true;
    KillTimer(nullptr, timer);
    script->run(dialog);
}

// Calls `open` (cnt_Setup or mot_Setup) while the timer works the dialog; returns the export's result.
ZmkBool withSetupDialog(const std::function<ZmkBool()>& open, const std::function<void(HWND)>& run,
                        Checks& checks) {
    // The script lives on this stack frame, so activeScript must be cleared before returning; a
    // late tick then finds nullptr and does nothing.
    DialogScript script{run};
    activeScript = &script;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, &scriptTimer);
    checks.check(timer != 0, "script timer set");
    const ZmkBool result = open();
    // If the dialog was never seen, the timer is still running, so it is killed here.
    if (!script.done)
        KillTimer(nullptr, timer);
    activeScript = nullptr;
    // A give-up also sets `done`, but with ticks at 401. So `ticks <= 400` tells a worked dialog
    // from a timeout.
    checks.check(script.done && script.ticks <= 400, "the setup dialog appeared and was worked");
    checks.check(FindWindowA("#32770", "VAV1 Setup") == nullptr, "the setup dialog is gone after the call");
    return result;
}

// take() drains the boxes the hook answered. Each one is logged with the button used, and returned
// as "caption|text" for exact comparison. Calls that ignore the result only clear the record, so a
// later check starts from empty.
std::vector<std::string> boxesSeen(e2e::BoxAnswerer& boxes) {
    std::vector<std::string> texts;
    for (const auto& box : boxes.take()) {
        say("  box \"" + box.caption + "\": \"" + box.text + "\" -> " + e2e::buttonName(box.answer));
        texts.push_back(box.caption + "|" + box.text);
    }
    return texts;
}

// Order matters here. The poll checks need the window open, the Stop Axes and re-initialise checks
// need a live controller, and the close-then-reopen step relies on the position set just before
// Close.
void liveWindowChecks(e2e::DriverApi& api, const e2e::SimScripting& sim, e2e::HostWindow& host,
                      e2e::BoxAnswerer& boxes, Checks& checks) {
    say("mot_DriverLive(host window):");
    checks.check(FindWindowA(nullptr, "VAV1Live") == nullptr, "no live window before mot_DriverLive");
    api.mot_DriverLive(host.handle32());
    e2e::HostWindow::pump();
    HWND live = FindWindowA(nullptr, "VAV1Live");
    if (!checks.check(live != nullptr, "live window \"VAV1Live\" exists"))
        return;
    checks.check(IsWindowVisible(live) != FALSE, "live window is visible");
    // The export takes the 32-bit form of the host handle, and ownership is compared against the
    // host's full handle.
    checks.check(GetWindow(live, GW_OWNER) == host.handle(), "live window is owned by the host's window");
    checks.equal(itemText(live, ids::idLabelInitialized), std::string("INITIALIZED"), "LabelInitialized");
    checks.equal(itemText(live, ids::idStatusGroup), std::string("VAV1 Status:  "), "status group caption");
    checks.equal(itemText(live, ids::idBtnStopAxes), std::string("Stop Axes"), "BtnStopAxes caption");
    checks.equal(itemText(live, ids::idBitBtn2), std::string("&Close"), "BitBtn2 caption");
    checks.equal(itemText(live, ids::idSpinEditX), std::string("10"), "SpinEditX initial value");
    checks.equal(itemText(live, ids::idSpinEditY), std::string("0"), "SpinEditY initial value");
    checks.equal(itemText(live, ids::idSpinEditSpeed), std::string("50"), "SpinEditSpeed initial value");
    checks.check(checked(live, ids::idRadioButtonAuto) && !checked(live, ids::idRadioButtonManual),
                 "head mode shown as Auto");
    checks.equal(itemText(live, ids::idLabelA), std::string("0"), "LabelA: head angle A");
    checks.equal(itemText(live, ids::idLabelB), std::string("0"), "LabelB: head angle B");
    // The status labels keep their texts until the next poll refreshes them.
    checks.equal(itemText(live, ids::idLbState), std::string("_"), "lbState before a poll");

    // cnt_IdleAction is the poll that refreshes the status labels. The expected texts follow from
    // the extended status the simulator was given in runInner.
    api.cnt_IdleAction();
    checks.equal(itemText(live, ids::idLbState), std::string("Ready"), "lbState after a poll");
    checks.equal(itemText(live, ids::idLbNmProbe), std::string("OFF"), "lbNmProbe after a poll");
    checks.equal(itemText(live, ids::idLbNmMode), std::string("Joystick"), "lbNmMode after a poll");
    checks.equal(itemText(live, ids::idLbServo), std::string("Engaged"), "lbServo after a poll");
    lookAt(
        live, "live_window", [](const e2e::WindowImage&) { return GetSysColor(COLOR_BTNFACE); }, checks);

    say("  \"Stop Axes\":");
    // Taking the count before the click keeps aborts sent earlier (during initialisation, say) out
    // of the result.
    const std::size_t abortsBefore = countPrefix(sim.calls(), "CoUCC_cmd_abort.execute(CoUCC_link#1)");
    click(live, ids::idBtnStopAxes);
    e2e::HostWindow::pump();
    const std::size_t aborts =
        countPrefix(sim.calls(), "CoUCC_cmd_abort.execute(CoUCC_link#1)") - abortsBefore;
    checks.equal(aborts, std::size_t{3}, "one abort per axis sent to the controller");
    checks.check(boxesSeen(boxes).empty(), "no box after Stop Axes");

    say("  \"Re-Initialize UCC\" answered No:");
    const std::size_t callsBefore = sim.calls().size();
    // The answer is queued before the click because the question box is modal and comes and goes
    // inside the click. The hook then presses No for it.
    boxes.queueAnswer(IDNO);
    click(live, ids::idBitBtn5);
    e2e::HostWindow::pump();
    const auto question = boxesSeen(boxes);
    checks.check(
        question ==
            std::vector<std::string>{"Nelm UCC Interface|Are you sure to try re-initialize UCC interface ?"},
        "the re-initialise question was asked once");
    // Comparing the whole call count proves that nothing at all, not just no abort, reached the
    // controller after No.
    checks.equal(sim.calls().size(), callsBefore, "nothing sent to the controller after No");
    checks.equal(itemText(live, ids::idLabelInitialized), std::string("INITIALIZED"),
                 "LabelInitialized after No");
    checks.equal(api.mot_MotorsInitialized(), ZmkBool{1}, "driver still initialised after No");

    say("  mot_DriverLive again shows the same window:");
    // A second call while the window is open must show the same window, not create another.
    api.mot_DriverLive(host.handle32());
    checks.check(FindWindowA(nullptr, "VAV1Live") == live, "the existing window is shown, no second one");

    say("  moved, then \"&Close\":");
    // The window is moved only: no size change, z-order change or activation. These screen
    // coordinates are what the reopened window is expected to keep.
    SetWindowPos(live, nullptr, 123, 87, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    click(live, ids::idBitBtn2);
    e2e::HostWindow::pump();
    checks.check(IsWindow(live) == FALSE && FindWindowA(nullptr, "VAV1Live") == nullptr,
                 "the live window is gone after Close");
    api.cnt_IdleAction(); // a poll without a window must not touch it

    say("  mot_DriverLive after the close opens a new window where the last one was:");
    api.mot_DriverLive(host.handle32());
    HWND again = FindWindowA(nullptr, "VAV1Live");
    if (checks.check(again != nullptr, "a new live window exists")) {
        RECT frame{};
        GetWindowRect(again, &frame);
        checks.equal(static_cast<int>(frame.left), 123, "reopened at the remembered left");
        checks.equal(static_cast<int>(frame.top), 87, "reopened at the remembered top");
        // WM_CLOSE is what the caption's close box sends. After it, no window with that title may
        // remain.
        SendMessageA(again, WM_CLOSE, 0, 0);
        e2e::HostWindow::pump();
        checks.check(FindWindowA(nullptr, "VAV1Live") == nullptr, "the window's close box frees it");
    }
}

void setupDialogChecks(e2e::DriverApi& api, const std::string& settingsPath, e2e::HostWindow& host,
                       e2e::BoxAnswerer& boxes, Checks& checks) {
    // The file's bytes are kept so that Cancel can be shown to leave the file exactly as it was.
    const auto settingsBefore = e2e::readFileBytes(settingsPath);
    // Arc moves start off, matching the unchecked "circular moves" box the dialog is expected to
    // show from the settings.
    checks.equal(api.Mot_MoveArcImplemented(), ZmkBool{0}, "Mot_MoveArcImplemented() before the dialog");

    say("cnt_Setup(), edited, then Cancel:");
    const ZmkBool cancelled = withSetupDialog(
        [&] { return api.cnt_Setup(); },
        [&](HWND dialog) {
            checks.equal(windowCaption(dialog), std::string("VAV1 Setup"), "dialog caption");
            checks.check(GetWindow(dialog, GW_OWNER) == host.handle(),
                         "dialog owned by the message receiver");
            HWND tabs = GetDlgItem(dialog, ids::idSetupTabs);
            checks.equal(static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0)), 4, "four pages");
            char tabText[64] = {};
            TCITEMA tab{};
            tab.mask = TCIF_TEXT;
            tab.pszText = tabText;
            tab.cchTextMax = sizeof tabText;
            // Index 1 is the second tab; its text is read into the local buffer.
            SendMessageA(tabs, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&tab));
            checks.equal(std::string(tabText), std::string("Machine Class Definition"),
                         "second page's caption");
            checks.equal(itemText(dialog, ids::idCheckBox1), std::string("   Installed"),
                         "CheckBox1 caption");
            checks.check(checked(dialog, ids::idCheckBox1), "\"Installed\" checked from the settings");
            checks.check(!checked(dialog, ids::idCheckCircMove),
                         "circular moves unchecked from the settings");
            checks.equal(itemText(dialog, ids::idCheckCircMove), std::string("Use UCC Circular Move command"),
                         "CheckCircMove caption");
            checks.equal(itemText(dialog, ids::idNmFloatEdit21), std::string("0.0100"), "accurate tolerance");
            checks.equal(itemText(dialog, ids::idNmFloatEdit22), std::string("0.1000"),
                         "approximate tolerance");
            checks.equal(itemText(dialog, ids::idEdit3), std::string("Virtual CMM"), "machine description");
            checks.equal(itemText(dialog, ids::idSetupHelp), std::string("&Help"), "Help button caption");
            // GetDlgItem on the dialog itself: BtnStatus is a direct child of the dialog, not part
            // of a page.
            checks.check(IsWindowVisible(GetDlgItem(dialog, ids::idSetupBtnStatus)) == FALSE,
                         "BtnStatus hidden on the first page");

            // One picture per page, in tab order. Each page is shown before it is looked at,
            // because pageBackground samples the tab body under whatever page is visible.
            const char* const pictures[4] = {"setup_controller_setup", "setup_machine_class_definition",
                                             "setup_machine_specific", "setup_live_machine_status"};
            for (int page = 0; page < 4; ++page) {
                selectPage(dialog, page);
                lookAt(
                    dialog, pictures[page],
                    [dialog](const e2e::WindowImage&) { return pageBackground(dialog); }, checks);
            }
            // Back to the first page, because the Tab-order checks below depend on which page is
            // shown; GetNextDlgTabItem skips hidden and disabled controls.
            selectPage(dialog, 0);

            // Page "Machine Class Definition" shows values only: every field and both unit choices are
            // disabled, "mm" chosen.
            const int displayOnly[] = {ids::idEdit3, ids::idEdit4, ids::idRadioMm, ids::idRadioInch};
            // The null test comes first, so a missing control fails the check instead of passing
            // because a null window reads as disabled.
            for (int id : displayOnly)
                checks.check(control(dialog, id) != nullptr && IsWindowEnabled(control(dialog, id)) == FALSE,
                             "control " + std::to_string(id) +
                                 " of page \"Machine Class Definition\" disabled");
            // Fields 1 to 20 are expected disabled, while 21 and 22, the tolerances, are edited
            // below.
            for (int number = 1; number <= 20; ++number)
                checks.check(IsWindowEnabled(control(dialog, ids::idNmFloatEdit(number))) == FALSE,
                             "NmFloatEdit" + std::to_string(number) + " disabled");
            checks.check(checked(dialog, ids::idRadioMm) && !checked(dialog, ids::idRadioInch),
                         "Measuring Units: \"mm\" chosen");

            // The Tab key goes from control to control within the page shown, then on to the buttons.
            checks.check(GetNextDlgTabItem(dialog, control(dialog, ids::idCheckBox1), FALSE) ==
                             control(dialog, ids::idEdit2),
                         "Tab from \"Installed\" reaches the setup file field");
            checks.check(GetNextDlgTabItem(dialog, control(dialog, ids::idCheckCircMove), FALSE) ==
                             GetDlgItem(dialog, IDOK),
                         "Tab from the page's last control reaches OK");

            // The float edit takes only a well-formed number with at most four decimals.
            HWND tolerance = control(dialog, ids::idNmFloatEdit21);
            // Focus and a full selection come first, so the first accepted key replaces the whole
            // old text. In "x-7", x and the minus are refused and 7 replaces "0.0100", giving "7".
            // Then ".12345" adds four decimals and refuses the 5, giving "7.1234".
            SetFocus(tolerance);
            SendMessageA(tolerance, EM_SETSEL, 0, -1);
            type(tolerance, "x-7");
            checks.equal(itemText(dialog, ids::idNmFloatEdit21), std::string("7"),
                         "letter and minus refused, digit replaces the selection");
            type(tolerance, ".12345");
            checks.equal(itemText(dialog, ids::idNmFloatEdit21), std::string("7.1234"),
                         "a fifth decimal refused");
            // Moving focus away gives the edit its chance to reformat or reject the text on
            // leaving; the value must stay as typed.
            SetFocus(control(dialog, ids::idCheckBox1));
            checks.equal(itemText(dialog, ids::idNmFloatEdit21), std::string("7.1234"),
                         "value kept on leaving");
            // This change and the tolerance edit are made only so that Cancel can be shown to
            // discard them.
            click(dialog, ids::idCheckCircMove);
            checks.check(checked(dialog, ids::idCheckCircMove), "circular moves checked by the click");

            // Page 3 is "Live Machine Status". Grid rows here follow gridCell's numbering, with
            // row 0 the heading.
            selectPage(dialog, 3);
            checks.check(IsWindowVisible(GetDlgItem(dialog, ids::idSetupBtnStatus)) != FALSE,
                         "BtnStatus shown on page \"Live Machine Status\"");
            checks.equal(itemText(dialog, ids::idSetupBtnStatus), std::string("Next"), "BtnStatus caption");
            checks.equal(gridCell(dialog, ids::idStringGrid2, 1, 0), std::string("Name"),
                         "status grid heading");
            checks.equal(gridCell(dialog, ids::idStringGrid2, 1, 1), std::string("System Units        "),
                         "status grid: first item's name");
            checks.equal(gridCell(dialog, ids::idStringGrid2, 5, 14), std::string("O. vector Z dir [2] "),
                         "status grid: last item's name");
            // The button toggles between the two halves of the status list, and its caption flips
            // from Next to Previous.
            click(dialog, ids::idSetupBtnStatus);
            checks.equal(itemText(dialog, ids::idSetupBtnStatus), std::string("Previous"),
                         "BtnStatus toggled");
            checks.equal(gridCell(dialog, ids::idStringGrid2, 0, 1), std::string("29"),
                         "second status page numbers");
            checks.equal(gridCell(dialog, ids::idStringGrid2, 1, 1), std::string("X Filter Constant 1 "),
                         "second status page names");
            // Leaving the status page must hide BtnStatus again.
            selectPage(dialog, 2);
            checks.equal(gridCell(dialog, ids::idStringGrid1, 0, 1), std::string("Proportional Gain"),
                         "machine grid: first row name");
            checks.check(IsWindowVisible(GetDlgItem(dialog, ids::idSetupBtnStatus)) == FALSE,
                         "BtnStatus hidden again on another page");

            // Cancel ends the modal loop, so cnt_Setup returns after this script finishes.
            click(dialog, IDCANCEL);
        },
        checks);
    // Besides the 0 result, neither the file nor the driver's arc setting may change after Cancel.
    checks.equal(cancelled, ZmkBool{0}, "cnt_Setup() after Cancel");
    checks.check(boxesSeen(boxes).empty(), "no box around the cancelled dialog");
    checks.check(e2e::readFileBytes(settingsPath) == settingsBefore, "settings file unchanged after Cancel");
    checks.equal(api.Mot_MoveArcImplemented(), ZmkBool{0}, "Mot_MoveArcImplemented() after Cancel");

    say("cnt_Setup(), circular moves switched on, then OK:");
    const ZmkBool confirmed = withSetupDialog(
        [&] { return api.cnt_Setup(); },
        [&](HWND dialog) {
            // The second opening reads the settings afresh, so neither change from the cancelled
            // dialog may show.
            checks.equal(itemText(dialog, ids::idNmFloatEdit21), std::string("0.0100"),
                         "the cancelled edit was not kept");
            checks.check(!checked(dialog, ids::idCheckCircMove), "the cancelled click was not kept");
            click(dialog, ids::idCheckCircMove);
            click(dialog, IDOK);
        },
        checks);
    // The export is expected to give 0 even after OK, as after Cancel; what OK changes is shown by
    // the settings file.
    checks.equal(confirmed, ZmkBool{0}, "cnt_Setup() after OK");
    checks.check(boxesSeen(boxes).empty(), "no box around the confirmed dialog");
    // A missing file reads as empty, and then every substring check below fails.
    const std::string settings = e2e::readFileBytes(settingsPath).value_or("");
    checks.check(settings.find("UseArcMove=1") != std::string::npos, "settings file holds UseArcMove=1");
    checks.check(settings.find("Installed=1") != std::string::npos, "settings file keeps Installed=1");
    checks.check(settings.find("Accurate Positional Tolerance=0.01") != std::string::npos,
                 "settings file holds the unchanged tolerance");

    say("mot_Setup(), closed with the close box:");
    // mot_Setup opens the same dialog and must show the setting that OK saved; the close box ends
    // it without a further change.
    const ZmkBool closed = withSetupDialog([&] { return api.mot_Setup(); },
                                           [&](HWND dialog) {
                                               checks.check(checked(dialog, ids::idCheckCircMove),
                                                            "the confirmed circular moves are shown");
                                               SendMessageA(dialog, WM_CLOSE, 0, 0);
                                           },
                                           checks);
    checks.equal(closed, ZmkBool{0}, "mot_Setup() after the close box");

    say("cnt_DeInitHardware() and cnt_InitHardware() read the saved settings:");
    // A restart of the hardware link is what makes the driver read the saved file. Only after it
    // does Mot_MoveArcImplemented report arc moves.
    checks.equal(api.cnt_DeInitHardware(), ZmkBool{1}, "cnt_DeInitHardware()");
    checks.equal(api.cnt_InitHardware(), ZmkBool{1}, "cnt_InitHardware()");
    // Drains any boxes the restart showed so they do not count against later checks.
    boxesSeen(boxes);
    checks.equal(api.Mot_MoveArcImplemented(), ZmkBool{1}, "Mot_MoveArcImplemented() after the restart");
}

// Runs in the copy started from the installation's BIN folder, with the simulator path passed down
// from the outer run.
int runInner(const std::string& simPath) {
    Checks checks;
    const std::string binDir = e2e::directoryOf(e2e::executablePath());
    // binDir has file names appended directly, so it ends in a separator. Dropping that last
    // character lets directoryOf give the folder that holds BIN, where INI lives.
    const std::string cmmDir = e2e::directoryOf(binDir.substr(0, binDir.size() - 1));
    // COM is set up single-threaded on this thread and released at the end.
    checks.check(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)), "COM initialised");

    e2e::BoxAnswerer boxes;
    // The setup dialog shares the standard dialog class with message boxes, so the hook is told to
    // leave it alone; the timer script works it instead.
    boxes.ignoreCaption("VAV1 Setup");
    e2e::HostWindow host("ZMK_VAV1 operator windows host");
    checks.check(boxes.installed() && host.handle() != nullptr, "box hook and host window");

    HMODULE simModule = LoadLibraryA(simPath.c_str());
    e2e::SimScripting sim;
    const bool simOk = sim.load(simModule);
    if (!checks.check(simOk, "virtual controller loaded from " + simPath))
        return checks.finish("operator_windows");

    HMODULE driver = LoadLibraryA((binDir + "ZMK_VAV1.dll").c_str());
    e2e::DriverApi api;
    // An empty result from resolveDriverApi is taken as every needed export being found.
    if (!checks.check(driver != nullptr && e2e::resolveDriverApi(driver, api).empty(), "driver loaded"))
        return checks.finish("operator_windows");

    // The simulator's status and position are set before cnt_InitHardware so the driver finds them
    // from its first contact.
    sim.reset();
    const std::uint8_t ready[8] = {0x40, 0x00, 0x02, 0x02, 0, 0, 0, 0}; // engaged, holding, datum set
    sim.setExtendedStatus(ready);
    sim.setPosition(10.0, 20.0, 30.0);
    say("cnt_InitHardware(), cnt_InitDataTransfer(host window):");
    checks.equal(api.cnt_InitHardware(), ZmkBool{1}, "cnt_InitHardware()");
    checks.equal(api.cnt_InitDataTransfer(host.handle32()), ZmkBool{1}, "cnt_InitDataTransfer()");
    std::uint32_t status = 0;
    api.mot_GetAxisStatus(0, &status);
    boxesSeen(boxes);

    liveWindowChecks(api, sim, host, boxes, checks);
    setupDialogChecks(api, cmmDir + "INI\\vav1_drv.ini", host, boxes, checks);

    say("mot_DriverLive(no window) cannot create the window:");
    api.mot_DriverLive(0x7ffe0u); // a handle that names no window
    const auto failed = boxes.take();
    // "Error in form: " is 15 characters long, so a text longer than 15 means a reason follows the
    // prefix.
    if (checks.equal(failed.size(), std::size_t{1}, "one box for the failed creation")) {
        say("  box \"" + failed[0].caption + "\": \"" + failed[0].text + "\"");
        checks.check(failed[0].text.rfind("Error in form: ", 0) == 0 && failed[0].text.size() > 15,
                     "the box says \"Error in form: \" and the reason");
    }
    checks.check(FindWindowA(nullptr, "VAV1Live") == nullptr, "no live window after the failure");

    say("the library unloaded while its live window is open:");
    // The window is reopened, then the hardware link is shut down and the library freed, to check
    // that unloading the driver also destroys a window it still has open.
    api.mot_DriverLive(host.handle32());
    checks.check(FindWindowA(nullptr, "VAV1Live") != nullptr, "live window open before the unload");
    api.cnt_DeInitHardware();
    boxesSeen(boxes);
    FreeLibrary(driver);
    checks.check(FindWindowA(nullptr, "VAV1Live") == nullptr, "the unload took the live window with it");
    // Messages left by the destroyed window are pumped before the simulator is freed and COM is
    // released.
    e2e::HostWindow::pump();
    FreeLibrary(simModule);
    CoUninitialize();
    return checks.finish("operator_windows (inner)");
}

} // namespace

// Bad arguments end with 2. The copy started inside the installation runs the checks itself; the
// outer run hands the layout, launch and wait to runInnerWithController.
int main(int argc, char** argv) {
    const auto arguments = e2e::parseControllerHostArguments(argc, argv, "operator_windows");
    if (!arguments)
        return 2;
    return arguments->inner
               ? runInner(arguments->simPath)
               : e2e::runInnerWithController("operator_windows", "windows", arguments->simPath, 180000);
}
