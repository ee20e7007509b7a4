/*
 * Builds and runs the modeless "VAV1Live" window around a LiveWindowModel. create registers the
 * class, creates the window hidden, subclasses it to windowProc, lays out every control in build,
 * and then places the window at the model's remembered position or centred. The model's change
 * listener calls refresh, which copies the model's texts into the controls. Button clicks pass
 * through command to model operations, and any error text they return is shown by report in a
 * message box. The view owns itself: it is deleted on WM_NCDESTROY, or in destroy when no window
 * is left, and the gone callback runs after that.
 */
#include "ui/win32/live_window_view.h"

#include "ui/live_window_model.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/win32_controls.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

namespace zmk::ui {
namespace {

constexpr char liveWindowClass[] = "ZmkVav1LiveWindow";
// Not WS_CLIPCHILDREN: a group box paints only its frame and caption, so the window must paint its
// background beneath the group's interior.
constexpr DWORD windowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
// WS_EX_CONTROLPARENT makes the children of this window take part in dialog keyboard navigation
// such as Tab.
constexpr DWORD windowExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

constexpr DWORD labelStyle = WS_VISIBLE | SS_LEFT;
constexpr DWORD groupStyle = WS_VISIBLE | BS_GROUPBOX;
constexpr DWORD buttonStyle = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// Style for the two read-only multi-line edits, Memo1 and MemoError.
constexpr DWORD memoStyle = WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;

void registerWindowClass() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // The class is registered only once per module; GetClassInfoExA filled wc, so wc is cleared
    // before it is filled again.
    if (GetClassInfoExA(moduleInstance(), liveWindowClass, &wc))
        return;
    wc = WNDCLASSEXA{};
    wc.cbSize = sizeof wc;
    // The class procedure is DefWindowProcA; create subclasses each window to windowProc once the
    // window exists, so the messages sent during creation reach only the default procedure.
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = moduleInstance();
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A system colour index plus one is accepted as a class background brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = liveWindowClass;
    if (RegisterClassExA(&wc) == 0)
        throwLastError("Cannot register the live window class");
}

// Joins the lines with "\r\n", which a multi-line edit needs for line breaks; for example {"a",
// "b"} gives "a\r\nb", and an empty list gives "".
std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += lines[i];
    }
    return text;
}

} // namespace

void unregisterLiveWindowClass() {
    UnregisterClassA(liveWindowClass, moduleInstance());
}

LiveWindowView::LiveWindowView(DriverContext& ctx, std::function<void()> gone)
    : ctx_(ctx), gone_(std::move(gone)) {}

LiveWindowView::~LiveWindowView() = default;

LiveWindowView* LiveWindowView::create(DriverContext& ctx, HWND owner, std::function<void()> gone) {
    initCommonControls();
    registerWindowClass();
    // The unique_ptr frees the view if window creation throws, because no window exists yet to
    // delete it.
    std::unique_ptr<LiveWindowView> view(new LiveWindowView(ctx, std::move(gone)));
    view->model_ = std::make_unique<LiveWindowModel>(ctx);

    // Created hidden with a provisional size; the controls, laid out for the font, give the real one.
    HWND window = CreateWindowExA(windowExStyle, liveWindowClass, std::string(liveWindowCaption).c_str(),
                                  windowStyle, 0, 0, 640, 580, owner, nullptr, moduleInstance(), nullptr);
    if (window == nullptr)
        throwLastError("Cannot create the live window");
    view->window_ = window;
    // The view pointer is stored before the procedure swap, so windowProc never sees a window
    // without its view.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view.get()));
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LiveWindowView::windowProc));
    try {
        const SIZE client = view->build();
        RECT frame = centredWindowRect(client.cx, client.cy, windowStyle, windowExStyle);
        if (const auto position = view->model_->initialPosition())
            OffsetRect(&frame, position->left - frame.left, position->top - frame.top);
        SetWindowPos(window, nullptr, frame.left, frame.top, frame.right - frame.left,
                     frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
    } catch (...) {
        // The window was not finished: it goes, and the view with it.
        view.release()->destroy();
        throw;
    }
    // The raw pointer stays valid because WM_DESTROY resets the model, and the listener with it,
    // before WM_NCDESTROY deletes the view.
    view->model_->setChangeListener([v = view.get()] { v->refresh(); });
    view->refresh();
    // The caller receives a pointer it does not own; the view deletes itself when its window goes.
    return view.release();
}

void LiveWindowView::show() {
    // A window that is already visible is only raised and activated, so onShow runs only when a
    // hidden window becomes visible.
    if (IsWindowVisible(window_)) {
        SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(window_);
        return;
    }
    ShowWindow(window_, SW_SHOWNORMAL);
    model_->onShow();
}

// Returns true when the view was deleted on the spot; otherwise the result is that of
// DestroyWindow, and the deletion follows in WM_NCDESTROY.
bool LiveWindowView::destroy() {
    if (window_ == nullptr || !IsWindow(window_)) {
        // No window left to take the view with it.
        if (gone_)
            gone_();
        delete this;
        return true;
    }
    return DestroyWindow(window_) != FALSE;
}

LRESULT CALLBACK LiveWindowView::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* view = reinterpret_cast<LiveWindowView*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (view == nullptr)
        return DefWindowProcA(window, message, wParam, lParam);
    // WM_NCDESTROY is the window's last message. Clearing the user data sends any later message to
    // the default procedure. The callback is moved out first because it is a member of the view
    // being deleted.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        view->window_ = nullptr;
        auto gone = std::move(view->gone_);
        delete view;
        if (gone)
            gone();
        return DefWindowProcA(window, message, wParam, lParam);
    }
    // An exception from any handler ends here as an error box and the result 0, so it never leaves
    // the window procedure.
    try {
        return view->handle(message, wParam, lParam);
    } catch (const std::exception& e) {
        // An event that failed part-way reports like a button whose operation failed.
        view->report(std::string(e.what()));
    } catch (...) {
        view->report(std::string("unknown error"));
    }
    return 0;
}

LRESULT LiveWindowView::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // Only button notifications with a control handle count; menus and accelerators send an
        // lParam of 0.
        if (HIWORD(wParam) == BN_CLICKED && lParam != 0)
            command(LOWORD(wParam));
        return 0;
    case WM_CLOSE: {
        // The frame position is taken before destroying, so the model can remember where the
        // window stood.
        RECT frame{};
        GetWindowRect(window_, &frame);
        if (model_)
            model_->onClose(WindowPosition{frame.left, frame.top});
        DestroyWindow(window_);
        return 0;
    }
    case WM_DESTROY:
        // The driver stops refreshing the window at once.
        model_.reset();
        return 0;
    default:
        return DefWindowProcA(window_, message, wParam, lParam);
    }
}

// Creates every control at its pixel position and returns the client size the controls need; each
// group's height is the sum of its rows.
SIZE LiveWindowView::build() {
    HWND w = window_;
    const int lineH = labelHeight();
    const int editH = editHeight();
    const int buttonH = buttonHeight();
    auto label = [&](std::string_view text, int x, int y, int width, int id = -1) {
        return createControl(w, "STATIC", text, labelStyle, x, y, width, lineH, id);
    };
    auto group = [w](std::string_view text, int x, int y, int width, int height, int id) {
        return createControl(w, "BUTTON", text, groupStyle, x, y, width, height, id);
    };
    auto button = [&](std::string_view text, int x, int y, int width, int id) {
        return createControl(w, "BUTTON", text, buttonStyle, x, y, width, buttonH, id);
    };
    // An edit with an up-down control as its buddy, whose id is the edit's id plus
    // spinUpDownOffset; UDS_SETBUDDYINT makes the arrows write the position into the edit's text.
    auto spin = [&](std::int32_t value, int low, int high, int x, int y, int width, int id) {
        HWND edit = createControl(w, "EDIT", std::to_string(value),
                                  WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_RIGHT, x, y, width, editH, id);
        HWND upDown =
            createControl(w, UPDOWN_CLASSA, "",
                          WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0,
                          0, 0, 0, id + spinUpDownOffset);
        SendMessageA(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
        SendMessageA(upDown, UDM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
        SendMessageA(upDown, UDM_SETPOS32, 0, static_cast<LPARAM>(value));
    };
    // A push button wide enough for its caption.
    auto buttonWidth = [](std::initializer_list<std::string_view> captions, int least) {
        // The 24 pixels leave room for the button frame around the caption.
        return std::max(least, widestText(captions) + 24);
    };

    // Every column is as wide as its longest text in the dialog font, labels and values alike.
    constexpr int margin = 8; // window edge and gap between groups
    constexpr int inset = 12; // group frame to its controls
    constexpr int gap = 8;    // label to value, control to control
    const int rowStep = std::max(lineH, buttonH) + 6;
    const int groupTop = lineH + 4; // a group's first row, below its caption

    LiveWindowModel& m = *model_;
    // ---- left column: "VAV1 Status:  ", Memo1, "Nelm Status", "UCC Initialize" ------------------------
    const int nameWidth = widestText({"System:", "Servo:", "Probe:", "Data: ", "Faults:", "Mode:"}) + 4;
    // The value column fits the widest of three sets: the status words, the mode words, and a Nelm
    // state followed by an eight-digit value; 4 pixels are added as slack.
    const int valueWidth =
        std::max({widestText({"not Deflected", "probed point", "current CMM", "Disengaged", "Fatal error",
                              "no Fatal", "CNC operation", "Joystick"}),
                  widestText(
                      {"K P S Cylinder", "Joystick Mode", "Joystick Wait", "Freeing Probe", "Blended Move"}),
                  widestText({"not recognised", "Datum Search"}) + gap + widestText({"00000000"})}) +
        4;
    const int leftX = margin;
    // The left column is at least 300 pixels wide, even when its texts are narrower.
    const int leftWidth = std::max(300, inset + nameWidth + gap + valueWidth + inset);
    const int valueX = leftX + inset + nameWidth + gap;
    const int leftValueWidth = leftX + leftWidth - inset - valueX;

    int y = margin;
    const char* const statusNames[5] = {"System:", "Servo:", "Probe:", "Data: ", "Faults:"};
    const int statusIds[5] = {idLbSystem, idLbServo, idLbProbe, idLbData, idLbFaults};
    // Five rows of lineH + 6 each, less the last row's trailing 6; with lineH 13: 17 + 95 + 12 - 6
    // = 118.
    const int statusHeight = groupTop + 5 * (lineH + 6) + inset - 6;
    group("VAV1 Status:  ", leftX, y, leftWidth, statusHeight, idStatusGroup);
    for (int i = 0; i < 5; ++i) {
        const int rowY = y + groupTop + i * (lineH + 6);
        label(statusNames[i], leftX + inset, rowY, nameWidth);
        label("", valueX, rowY, leftValueWidth, statusIds[i]);
    }
    y += statusHeight + gap;
    // Eight line heights of the font plus 8 pixels for the border, enough for eight lines.
    const int memoHeight = 8 * static_cast<int>(textExtent("").cy) + 8; // eight lines
    createControl(w, "EDIT", "", memoStyle, leftX, y, leftWidth, memoHeight, idMemo1);
    y += memoHeight + gap;

    const int nelmHeight = groupTop + 3 * (lineH + 6) + inset - 6;
    group("Nelm Status", leftX, y, leftWidth, nelmHeight, idNelmStatusGroup);
    {
        const int stateWidth = widestText({"not recognised", "Datum Search", "Command"}) + 4;
        int rowY = y + groupTop;
        label("", leftX + inset, rowY, stateWidth, idLbState);
        // The status label fills the rest of the row after the state label.
        label("", leftX + inset + stateWidth + gap, rowY,
              leftX + leftWidth - inset - (leftX + inset + stateWidth + gap), idLbNmStatus);
        rowY += lineH + 6;
        label("Probe:", leftX + inset, rowY, nameWidth);
        label("", valueX, rowY, leftValueWidth, idLbNmProbe);
        rowY += lineH + 6;
        label("Mode:", leftX + inset, rowY, nameWidth);
        label("", valueX, rowY, leftValueWidth, idLbNmMode);
    }
    y += nelmHeight + gap;

    const int uccHeight = groupTop + buttonH + inset;
    group("UCC Initialize", leftX, y, leftWidth, uccHeight, idUccGroup);
    {
        const int reinitWidth = buttonWidth({"Re-Initialize UCC"}, 120);
        const int buttonX = leftX + leftWidth - inset - reinitWidth;
        const int rowY = y + groupTop;
        // The label is centred against the taller button and ends one gap before it.
        label("", leftX + inset, rowY + (buttonH - lineH) / 2, buttonX - gap - (leftX + inset),
              idLabelInitialized);
        button("Re-Initialize UCC", buttonX, rowY, reinitWidth, idBitBtn5);
    }
    const int leftBottom = y + uccHeight;

    // ---- right column: "Joystick", "Start Relative Move XYZ (mm)", "PH probe" ---------------------------
    const int rightX = leftX + leftWidth + margin;
    const int commandWidth =
        widestText({"MCU mode command:", "Joystick mode command:", "Nelm routine for Joystick:", "JOG Mode:",
                    "MCU Mode:", "NoMCU:", "MCU 1:", "MCU 2:", "rsrvd:"}) +
        4;
    const int pairWidth = buttonWidth({"Joystick", "Auto", "On", "Off", "ON", "OFF"}, 72);
    const int joystickWidth = inset + commandWidth + gap + 2 * pairWidth + gap + inset;
    const int probeButtonWidth = buttonWidth({"RE-SET last position", "Re-Initialize PHC"}, 120);
    const int spinWidth = 80;
    // The right column is at least 312 pixels wide and wide enough for each of its rows: the
    // joystick commands, the two probe buttons, and three spins with 16 pixels between them.
    const int rightWidth = std::max({312, joystickWidth, inset + 2 * probeButtonWidth + gap + inset,
                                     inset + 3 * spinWidth + 2 * 16 + inset});
    const int commandX = rightX + inset + commandWidth + gap;

    y = margin;
    // Two label rows followed by three button rows, less the last row's trailing 6.
    const int joystickHeight = groupTop + 2 * (lineH + 6) + 3 * rowStep + inset - 6;
    group("Joystick", rightX, y, rightWidth, joystickHeight, idJoystickGroup);
    {
        int rowY = y + groupTop;
        const int mcuValueWidth = rightX + rightWidth - inset - commandX;
        label("", rightX + inset, rowY, commandWidth, idLabelMcuType);
        label("", commandX, rowY, mcuValueWidth, idLabelMcuMode);
        rowY += lineH + 6;
        label("JOG Mode:", rightX + inset, rowY, commandWidth);
        label("", commandX, rowY, mcuValueWidth, idLabelJMode);
        rowY += lineH + 6;
        const char* const commands[3] = {
            "MCU mode command:", "Joystick mode command:", "Nelm routine for Joystick:"};
        const char* const captions[3][2] = {{"Joystick", "Auto"}, {"On", "Off"}, {"ON", "OFF"}};
        const int ids[3][2] = {{idMcuModeJoystick, idBitBtn6}, {idMcuJon, idMcuJoff}, {idBtnJon, idBtnJoff}};
        for (int i = 0; i < 3; ++i) {
            label(commands[i], rightX + inset, rowY + (buttonH - lineH) / 2, commandWidth);
            button(captions[i][0], commandX, rowY, pairWidth, ids[i][0]);
            button(captions[i][1], commandX + pairWidth + gap, rowY, pairWidth, ids[i][1]);
            rowY += rowStep;
        }
    }
    y += joystickHeight + gap;

    const int moveHeight = groupTop + 2 * (editH + 10) + buttonH + inset;
    group("Start Relative Move XYZ (mm)", rightX, y, rightWidth, moveHeight, idMoveGroup);
    {
        int rowY = y + groupTop;
        // The three spins are spread so that X starts at the left inset and Z ends at the right
        // one; for example, with rightWidth 312: (312 - 24 - 80) / 2 = 104, so X, Y and Z sit at
        // offsets 12, 116 and 220, and Z ends at 300.
        const int spinStep = (rightWidth - 2 * inset - spinWidth) / 2;
        // The axis distances may take any 32-bit value; only the speed has its own limits.
        spin(m.spinX, INT_MIN, INT_MAX, rightX + inset, rowY, spinWidth, idSpinEditX);
        spin(m.spinY, INT_MIN, INT_MAX, rightX + inset + spinStep, rowY, spinWidth, idSpinEditY);
        spin(m.spinZ, INT_MIN, INT_MAX, rightX + inset + 2 * spinStep, rowY, spinWidth, idSpinEditZ);
        rowY += editH + 10;
        const int speedLabelWidth = widestText({"Speed (mm/sec)"}) + 4;
        label("Speed (mm/sec)", rightX + inset, rowY + (editH - lineH) / 2, speedLabelWidth);
        spin(m.spinSpeed, speedSpinMin, speedSpinMax, rightX + inset + speedLabelWidth + gap, rowY, spinWidth,
             idSpinEditSpeed);
        rowY += editH + 10;
        const int moveButtonWidth = buttonWidth({"Start", "Stop Axes"}, 100);
        button("Start", rightX + inset, rowY, moveButtonWidth, idBtnStartMove);
        button("Stop Axes", rightX + inset + moveButtonWidth + gap, rowY, moveButtonWidth, idBtnStopAxes);
    }
    y += moveHeight + gap;

    const int memoErrorHeight = 3 * static_cast<int>(textExtent("").cy) + 8;
    const int radioHeight = lineH + 2;
    // The rows from top to bottom: the heading, the error memo, the position line, the two buttons
    // and the radio pair, each followed by its gap.
    const int probeHeight =
        groupTop + lineH + 4 + memoErrorHeight + 8 + lineH + 8 + buttonH + 8 + radioHeight + inset;
    group("PH probe", rightX, y, rightWidth, probeHeight, idProbeGroup);
    {
        int rowY = y + groupTop;
        label("Last Error Status :", rightX + inset, rowY, widestText({"Last Error Status :"}) + 4);
        rowY += lineH + 4;
        createControl(w, "EDIT", "", memoStyle, rightX + inset, rowY, rightWidth - 2 * inset, memoErrorHeight,
                      idMemoError);
        rowY += memoErrorHeight + 8;
        const int positionLabelWidth = widestText({"Last Position Set :"}) + 4;
        const int angleX = rightX + inset + positionLabelWidth + gap;
        const int angleWidth = (rightX + rightWidth - inset - angleX - gap) / 2;
        label("Last Position Set :", rightX + inset, rowY, positionLabelWidth);
        label("", angleX, rowY, angleWidth, idLabelA);
        label("", angleX + angleWidth + gap, rowY, angleWidth, idLabelB);
        rowY += lineH + 8;
        button("RE-SET last position", rightX + inset, rowY, probeButtonWidth, idBitBtn3);
        button("Re-Initialize PHC", rightX + inset + probeButtonWidth + gap, rowY, probeButtonWidth,
               idBitBtn4);
        rowY += buttonH + 8;
        const int radioWidth = widestText({"Manual"}) + GetSystemMetrics(SM_CXMENUCHECK) + 16;
        // BS_RADIOBUTTON does not check itself when clicked: refresh and command set both buttons.
        // Only "Auto" carries WS_TABSTOP, so the pair forms a single tab stop.
        createControl(w, "BUTTON", "Auto", WS_VISIBLE | WS_TABSTOP | BS_RADIOBUTTON, rightX + inset, rowY,
                      radioWidth, radioHeight, idRadioButtonAuto);
        createControl(w, "BUTTON", "Manual", WS_VISIBLE | BS_RADIOBUTTON, rightX + inset + radioWidth + gap,
                      rowY, radioWidth, radioHeight, idRadioButtonManual);
    }
    const int rightBottom = y + probeHeight;

    const int closeWidth = buttonWidth({"&Close"}, 100);
    // "&Close" sits below the taller column, right-aligned with the right column.
    const int closeY = std::max(leftBottom, rightBottom) + gap + 4;
    button("&Close", rightX + rightWidth - closeWidth, closeY, closeWidth, idBitBtn2);
    return SIZE{rightX + rightWidth + margin, closeY + buttonH + margin};
}

void LiveWindowView::refresh() {
    // Returns early once the model is gone or the window has been destroyed.
    if (!model_ || window_ == nullptr)
        return;
    const LiveWindowModel& m = *model_;
    auto set = [this](int id, std::string_view text) {
        setWindowTextIfChanged(GetDlgItem(window_, id), text);
    };
    set(idLbSystem, m.lbSystem());
    set(idLbServo, m.lbServo());
    set(idLbProbe, m.lbProbe());
    set(idLbData, m.lbData());
    set(idLbFaults, m.lbFaults());
    set(idMemo1, joinLines(m.memo1()));
    set(idLbState, m.lbState());
    set(idLbNmStatus, m.lbNmStatus());
    set(idLbNmProbe, m.lbNmProbe());
    set(idLbNmMode, m.lbNmMode());
    set(idLabelMcuType, m.labelMcuType());
    set(idLabelMcuMode, m.labelMcuMode());
    set(idLabelJMode, m.labelJMode());
    set(idMemoError, joinLines(m.memoError()));
    set(idLabelA, m.labelA());
    set(idLabelB, m.labelB());
    set(idLabelInitialized, m.labelInitialized());
    // Setting the radio buttons sends no click: the window's own setting is never an operator's choice.
    CheckDlgButton(window_, idRadioButtonAuto, m.radioAutoChecked() ? BST_CHECKED : BST_UNCHECKED);
    // Exactly one radio button is checked: Manual whenever Auto is not.
    CheckDlgButton(window_, idRadioButtonManual, m.radioAutoChecked() ? BST_UNCHECKED : BST_CHECKED);
}

void LiveWindowView::readSpinEdits() {
    // GetDlgItemInt reads the text as a signed number; when it cannot be read, ok stays FALSE and
    // the fallback is used.
    auto read = [this](int id, std::int32_t fallback) {
        BOOL ok = FALSE;
        const int value = static_cast<int>(GetDlgItemInt(window_, id, &ok, TRUE));
        return ok ? static_cast<std::int32_t>(value) : fallback;
    };
    // A text that is no whole number reads as the spin edit's minimum (0 without limits).
    model_->spinX = read(idSpinEditX, 0);
    model_->spinY = read(idSpinEditY, 0);
    model_->spinZ = read(idSpinEditZ, 0);
    std::int32_t speed = read(idSpinEditSpeed, speedSpinMin);
    // The speed is clamped into speedSpinMin..speedSpinMax, because a typed value is not limited
    // by the up-down range.
    if (speed < speedSpinMin)
        speed = speedSpinMin;
    if (speed > speedSpinMax)
        speed = speedSpinMax;
    model_->spinSpeed = speed;
}

// An empty optional means that the operation succeeded, and no box is shown.
void LiveWindowView::report(const std::optional<std::string>& error) {
    if (error)
        ctx_.platform.messageBox(*error, liveErrorCaption, liveErrorStyle);
}

void LiveWindowView::command(int id) {
    // After WM_DESTROY a late click does nothing.
    if (!model_)
        return;
    LiveWindowModel& m = *model_;
    switch (id) {
    case idMcuModeJoystick:
        report(m.mcuModeJoystick());
        break;
    case idBitBtn6:
        report(m.mcuModeAuto());
        break;
    case idMcuJon:
        report(m.joystickEnable(true));
        break;
    case idMcuJoff:
        report(m.joystickEnable(false));
        break;
    case idBtnJon:
        report(m.nelmJoystick(true));
        break;
    case idBtnJoff:
        report(m.nelmJoystick(false));
        break;
    case idBtnStartMove:
        // The typed spin values go into the model before startMove uses them.
        readSpinEdits();
        report(m.startMove());
        break;
    case idBtnStopAxes:
        report(m.stopAxes());
        break;
    case idBitBtn3:
        report(m.resetLastPosition());
        break;
    case idBitBtn4:
        report(m.reinitializePhc());
        break;
    case idRadioButtonAuto:
    case idRadioButtonManual: {
        const bool automatic = id == idRadioButtonAuto;
        // Both radio buttons are set here before the model is told, because this style does not
        // check itself on a click.
        CheckDlgButton(window_, idRadioButtonAuto, automatic ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(window_, idRadioButtonManual, automatic ? BST_UNCHECKED : BST_CHECKED);
        report(m.radioClicked(automatic));
        break;
    }
    case idBitBtn5:
        report(m.reinitializeUcc());
        break;
    case idBitBtn2:
        // Posting WM_CLOSE takes the same path as the title bar's close button, so the position is
        // saved; the window is destroyed after this click has been handled.
        PostMessageA(window_, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

} // namespace zmk::ui
