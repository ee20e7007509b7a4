#include "ui/win32/live_window_view.h"

#include "ui/live_window_model.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/win32_controls.h"

#include <commctrl.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

namespace zmk::ui {
namespace {

constexpr char liveWindowClass[] = "ZmkVav1LiveWindow";
constexpr int clientWidth = 640;
constexpr int clientHeight = 580;
constexpr DWORD windowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD windowExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

constexpr DWORD labelStyle = WS_VISIBLE | SS_LEFT;
constexpr DWORD groupStyle = WS_VISIBLE | BS_GROUPBOX;
constexpr DWORD buttonStyle = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD memoStyle = WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;

void registerWindowClass() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExA(moduleInstance(), liveWindowClass, &wc))
        return;
    wc = WNDCLASSEXA{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = moduleInstance();
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = liveWindowClass;
    if (RegisterClassExA(&wc) == 0)
        throwLastError("Cannot register the live window class");
}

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
    std::unique_ptr<LiveWindowView> view(new LiveWindowView(ctx, std::move(gone)));
    view->model_ = std::make_unique<LiveWindowModel>(ctx);

    RECT frame = centredWindowRect(clientWidth, clientHeight, windowStyle, windowExStyle);
    if (const auto position = view->model_->initialPosition()) {
        OffsetRect(&frame, position->left - frame.left, position->top - frame.top);
    }
    HWND window = CreateWindowExA(windowExStyle, liveWindowClass, std::string(liveWindowCaption).c_str(),
                                  windowStyle, frame.left, frame.top, frame.right - frame.left,
                                  frame.bottom - frame.top, owner, nullptr, moduleInstance(), nullptr);
    if (window == nullptr)
        throwLastError("Cannot create the live window");
    view->window_ = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view.get()));
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LiveWindowView::windowProc));
    try {
        view->build();
    } catch (...) {
        // The window was not finished: it goes, and the view with it.
        view.release()->destroy();
        throw;
    }
    view->model_->setChangeListener([v = view.get()] { v->refresh(); });
    view->refresh();
    return view.release();
}

void LiveWindowView::show() {
    if (IsWindowVisible(window_)) {
        SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(window_);
        return;
    }
    ShowWindow(window_, SW_SHOWNORMAL);
    model_->onShow();
}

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
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        view->window_ = nullptr;
        auto gone = std::move(view->gone_);
        delete view;
        if (gone)
            gone();
        return DefWindowProcA(window, message, wParam, lParam);
    }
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
        if (HIWORD(wParam) == BN_CLICKED && lParam != 0)
            command(LOWORD(wParam));
        return 0;
    case WM_CLOSE: {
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

void LiveWindowView::build() {
    HWND w = window_;
    auto label = [w](std::string_view text, int x, int y, int width, int id = -1) {
        return createControl(w, "STATIC", text, labelStyle, x, y, width, 18, id);
    };
    auto group = [w](std::string_view text, int x, int y, int width, int height, int id) {
        return createControl(w, "BUTTON", text, groupStyle, x, y, width, height, id);
    };
    auto button = [w](std::string_view text, int x, int y, int width, int id) {
        return createControl(w, "BUTTON", text, buttonStyle, x, y, width, 26, id);
    };
    auto spin = [w](std::int32_t value, int low, int high, int x, int y, int id) {
        HWND edit = createControl(w, "EDIT", std::to_string(value),
                                  WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_RIGHT, x, y, 80, 22, id);
        HWND upDown =
            createControl(w, UPDOWN_CLASSA, "",
                          WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0,
                          0, 0, 0, id + spinUpDownOffset);
        SendMessageA(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
        SendMessageA(upDown, UDM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
        SendMessageA(upDown, UDM_SETPOS32, 0, static_cast<LPARAM>(value));
    };

    LiveWindowModel& m = *model_;
    group("VAV1 Status:  ", 8, 8, 300, 150, idStatusGroup);
    const char* const statusNames[5] = {"System:", "Servo:", "Probe:", "Data: ", "Faults:"};
    const int statusIds[5] = {idLbSystem, idLbServo, idLbProbe, idLbData, idLbFaults};
    for (int i = 0; i < 5; ++i) {
        label(statusNames[i], 20, 30 + 24 * i, 64);
        label("", 90, 30 + 24 * i, 210, statusIds[i]);
    }
    createControl(w, "EDIT", "", memoStyle, 8, 164, 300, 128, idMemo1);

    group("Nelm Status", 8, 300, 300, 108, idNelmStatusGroup);
    label("", 20, 322, 130, idLbState);
    label("", 160, 322, 140, idLbNmStatus);
    label("Probe:", 20, 350, 64);
    label("", 90, 350, 210, idLbNmProbe);
    label("Mode:", 20, 378, 64);
    label("", 90, 378, 210, idLbNmMode);

    group("UCC Initialize", 8, 416, 300, 76, idUccGroup);
    label("", 20, 446, 150, idLabelInitialized);
    button("Re-Initialize UCC", 170, 440, 130, idBitBtn5);

    group("Joystick", 320, 8, 312, 184, idJoystickGroup);
    label("", 332, 30, 84, idLabelMcuType);
    label("", 420, 30, 200, idLabelMcuMode);
    label("JOG Mode:", 332, 54, 84);
    label("", 420, 54, 200, idLabelJMode);
    label("MCU mode command:", 332, 88, 140);
    button("Joystick", 476, 84, 72, idMcuModeJoystick);
    button("Auto", 552, 84, 72, idBitBtn6);
    label("Joystick mode command:", 332, 122, 140);
    button("On", 476, 118, 72, idMcuJon);
    button("Off", 552, 118, 72, idMcuJoff);
    label("Nelm routine for Joystick:", 332, 156, 140);
    button("ON", 476, 152, 72, idBtnJon);
    button("OFF", 552, 152, 72, idBtnJoff);

    group("Start Relative Move XYZ (mm)", 320, 198, 312, 130, idMoveGroup);
    spin(m.spinX, INT_MIN, INT_MAX, 332, 222, idSpinEditX);
    spin(m.spinY, INT_MIN, INT_MAX, 428, 222, idSpinEditY);
    spin(m.spinZ, INT_MIN, INT_MAX, 524, 222, idSpinEditZ);
    label("Speed (mm/sec)", 332, 258, 110);
    spin(m.spinSpeed, speedSpinMin, speedSpinMax, 448, 254, idSpinEditSpeed);
    button("Start", 332, 290, 100, idBtnStartMove);
    button("Stop Axes", 440, 290, 100, idBtnStopAxes);

    group("PH probe", 320, 334, 312, 196, idProbeGroup);
    label("Last Error Status :", 332, 356, 140);
    createControl(w, "EDIT", "", memoStyle, 332, 376, 290, 44, idMemoError);
    label("Last Position Set :", 332, 430, 120);
    label("", 460, 430, 76, idLabelA);
    label("", 540, 430, 76, idLabelB);
    button("RE-SET last position", 332, 456, 140, idBitBtn3);
    button("Re-Initialize PHC", 480, 456, 140, idBitBtn4);
    createControl(w, "BUTTON", "Auto", WS_VISIBLE | WS_TABSTOP | BS_RADIOBUTTON, 332, 494, 80, 20,
                  idRadioButtonAuto);
    createControl(w, "BUTTON", "Manual", WS_VISIBLE | BS_RADIOBUTTON, 420, 494, 90, 20, idRadioButtonManual);

    button("&Close", 532, 542, 100, idBitBtn2);
}

void LiveWindowView::refresh() {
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
    CheckDlgButton(window_, idRadioButtonManual, m.radioAutoChecked() ? BST_UNCHECKED : BST_CHECKED);
}

void LiveWindowView::readSpinEdits() {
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
    if (speed < speedSpinMin)
        speed = speedSpinMin;
    if (speed > speedSpinMax)
        speed = speedSpinMax;
    model_->spinSpeed = speed;
}

void LiveWindowView::report(const std::optional<std::string>& error) {
    if (error)
        ctx_.platform.messageBox(*error, liveErrorCaption, liveErrorStyle);
}

void LiveWindowView::command(int id) {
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
        CheckDlgButton(window_, idRadioButtonAuto, automatic ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(window_, idRadioButtonManual, automatic ? BST_UNCHECKED : BST_CHECKED);
        report(m.radioClicked(automatic));
        break;
    }
    case idBitBtn5:
        report(m.reinitializeUcc());
        break;
    case idBitBtn2:
        PostMessageA(window_, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

} // namespace zmk::ui
