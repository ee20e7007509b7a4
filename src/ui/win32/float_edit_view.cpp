/*
 * Subclasses an EDIT control so that a FloatEditModel decides every typed character, the focus
 * entry and exit, and the Escape key. The constructor stores the view in the window's user data
 * and swaps in windowProc, which finds the view again and forwards to handle. Before each model
 * call, handle copies the control's text and selection into the model, then shows the model's
 * result back. An exit the model refuses posts a private message that pulls the focus back later.
 * The destructor puts the old procedure back only while the window still exists.
 */
#include "ui/win32/float_edit_view.h"

#include "ui/win32/win32_controls.h"

namespace zmk::ui {
namespace {

// Posted to an edit whose exit was refused: the focus goes back once the focus change has finished.
constexpr UINT takeFocusBack = WM_APP + 0x51;

} // namespace

FloatEditView::FloatEditView(HWND edit, FloatEditModel& model) : edit_(edit), model_(model) {
    // The user data is set before the procedure is swapped, so the very first message through
    // windowProc already finds the view.
    SetWindowLongPtrA(edit_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FloatEditView::windowProc)));
    showModel();
}

FloatEditView::~FloatEditView() {
    if (IsWindow(edit_) && previous_ != nullptr) {
        SetWindowLongPtrA(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        SetWindowLongPtrA(edit_, GWLP_USERDATA, 0);
    }
}

void FloatEditView::syncFromControl() {
    model_.setText(windowText(edit_));
    DWORD start = 0, end = 0;
    SendMessageA(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The selection can run backwards; swapping keeps the length non-negative, e.g. start 5 and
    // end 2 become start 2 with length 3.
    if (end < start)
        std::swap(start, end);
    model_.setSelection({start, end - start});
}

void FloatEditView::showModel() {
    setWindowTextIfChanged(edit_, model_.text());
    const TextSelection selection = model_.selection();
    SendMessageA(edit_, EM_SETSEL, static_cast<WPARAM>(selection.start),
                 static_cast<LPARAM>(selection.start + selection.length));
}

bool FloatEditView::escapeWouldRestore() {
    // Escape belongs to the edit while it has something to restore; otherwise it cancels the dialog.
    syncFromControl();
    // Escape is tried on a copy, so asking the question leaves the real model untouched; the
    // answer is true only when Escape would change the text.
    FloatEditModel probe = model_;
    probe.keyPress(escapeKey);
    return probe.text() != model_.text();
}

LRESULT CALLBACK FloatEditView::windowProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* view = reinterpret_cast<FloatEditView*>(GetWindowLongPtrA(edit, GWLP_USERDATA));
    if (view == nullptr)
        return DefWindowProcA(edit, message, wParam, lParam);
    try {
        return view->handle(message, wParam, lParam);
    } catch (...) {
        // Nothing the model throws may leave the window procedure; the control keeps its text.
        return CallWindowProcA(view->previous_, edit, message, wParam, lParam);
    }
}

LRESULT FloatEditView::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // The dialog manager asks this before it turns Escape into Cancel; adding DLGC_WANTMESSAGE
    // keeps the key in the edit while there is something to restore.
    case WM_GETDLGCODE: {
        LRESULT code = CallWindowProcA(previous_, edit_, message, wParam, lParam);
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && active_ &&
            escapeWouldRestore())
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_CHAR: {
        const char key = static_cast<char>(wParam);
        if (key == escapeKey) {
            syncFromControl();
            model_.keyPress(key);
            showModel();
            return 0;
        }
        // Control characters such as Backspace or Ctrl+C bypass the model's filter and go straight
        // to the original edit procedure.
        if (static_cast<unsigned char>(key) < ' ')
            return CallWindowProcA(previous_, edit_, message, wParam, lParam);
        syncFromControl();
        const KeyDecision decision = model_.keyPress(key);
        // A refused key is swallowed: returning 0 without calling the old procedure means the
        // character never reaches the control.
        if (decision.replacesText || decision.accept)
            showModel();
        return 0;
    }
    case WM_SETFOCUS:
        if (active_) {
            syncFromControl();
            model_.focusEnter();
        }
        return CallWindowProcA(previous_, edit_, message, wParam, lParam);
    case WM_KILLFOCUS: {
        if (!active_)
            return CallWindowProcA(previous_, edit_, message, wParam, lParam);
        syncFromControl();
        // The original procedure handles the focus loss first; only then does the model check the
        // range, and the control is rewritten with its result.
        const LRESULT result = CallWindowProcA(previous_, edit_, message, wParam, lParam);
        const FocusExitResult exit = model_.focusExit();
        showModel();
        if (exit.keepFocus)
            PostMessageA(edit_, takeFocusBack, 0, 0);
        return result;
    }
    case takeFocusBack:
        // A hidden edit, for example on a page that is no longer shown, does not take the focus
        // back; EM_SETSEL 0, -1 selects the whole text for correction.
        if (active_ && IsWindowVisible(edit_)) {
            SetFocus(edit_);
            SendMessageA(edit_, EM_SETSEL, 0, -1);
        }
        return 0;
    default:
        return CallWindowProcA(previous_, edit_, message, wParam, lParam);
    }
}

} // namespace zmk::ui
