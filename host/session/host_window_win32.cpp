// The session's window on Windows: a message-only window with a pump, COM on the thread, and a WH_CBT
// hook answering the driver's message boxes.

#include "session/host_window.h"

#include <windows.h>

#include <string>

namespace zmkhost {
namespace {

constexpr char windowClassName[] = "ZmkHostSessionWindow";
constexpr char answeredProperty[] = "ZmkHostSessionAnswered";

// The HostWindow whose hook is installed on this thread. A WH_CBT hook procedure receives no context,
// so this is how it finds the session to ask; it is set and cleared by the HostWindow alone.
thread_local HostWindow* boxOwner = nullptr;

struct DialogContents {
    std::string text; // the last non-empty Static child: the message
    bool onlyBoxControls = true;
};

BOOL CALLBACK readChild(HWND child, LPARAM context) {
    auto* contents = reinterpret_cast<DialogContents*>(context);
    char className[64] = {};
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, "Static") == 0) {
        char text[4096] = {};
        GetWindowTextA(child, text, sizeof text);
        if (text[0] != '\0')
            contents->text = text;
    } else if (lstrcmpiA(className, "Button") != 0) {
        contents->onlyBoxControls = false;
    }
    return TRUE;
}

BoxButtons buttonsOf(HWND dialog) {
    auto has = [dialog](int id) { return GetDlgItem(dialog, id) != nullptr; };
    if (has(IDYES))
        return has(IDCANCEL) ? BoxButtons::YesNoCancel : BoxButtons::YesNo;
    if (has(IDABORT))
        return BoxButtons::AbortRetryIgnore;
    if (has(IDRETRY))
        return BoxButtons::RetryCancel;
    if (has(IDOK) && has(IDCANCEL))
        return BoxButtons::OkCancel;
    return BoxButtons::Ok;
}

LRESULT CALLBACK onCbt(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && boxOwner != nullptr) {
        HWND dialog = reinterpret_cast<HWND>(wParam);
        char className[64] = {};
        GetClassNameA(dialog, className, sizeof className);
        // A box activated again (after a focus change) is answered once.
        if (lstrcmpA(className, "#32770") == 0 && GetPropA(dialog, answeredProperty) == nullptr) {
            DialogContents contents;
            EnumChildWindows(dialog, readChild, reinterpret_cast<LPARAM>(&contents));
            // A dialog with edits, lists or other controls is a window of the driver, not a box.
            if (contents.onlyBoxControls) {
                SetPropA(dialog, answeredProperty, reinterpret_cast<HANDLE>(1));
                BoxRequest request;
                char caption[1024] = {};
                GetWindowTextA(dialog, caption, sizeof caption);
                request.caption = caption;
                request.text = contents.text;
                request.buttons = buttonsOf(dialog);
                const int button = boxOwner->answer(request);
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Queues the driver's messages for the session. It may run inside a driver call (a box's modal loop
// dispatches the thread's messages), so it only queues, never calls the driver.
LRESULT CALLBACK onWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* received = reinterpret_cast<std::vector<HostMessage>*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (received != nullptr && message >= WM_USER && message < 0xC000) {
        received->push_back({static_cast<std::uint32_t>(message), static_cast<std::uint32_t>(wParam),
                             static_cast<std::uint32_t>(lParam)});
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace

struct HostWindow::Platform {
    HWND hwnd = nullptr;
    HHOOK hook = nullptr;
    bool comInitialised = false;
    std::vector<HostMessage> received; // filled by onWindowMessage
};

Result<std::unique_ptr<HostWindow>> HostWindow::create(const DriverLibrary&, std::uint32_t,
                                                       BoxAnswerer answerer) {
    if (boxOwner != nullptr)
        return makeError(ErrorKind::HostSetup,
                         "Another session already answers the message boxes of this thread.");
    std::unique_ptr<HostWindow> window(new HostWindow);
    window->platform_ = std::make_unique<Platform>();
    window->answerer_ = std::move(answerer);
    auto& platform = *window->platform_;

    // The driver calls the controller server through COM on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    platform.comInitialised = SUCCEEDED(com);

    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA existing{};
    if (!GetClassInfoA(instance, windowClassName, &existing)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = onWindowMessage;
        wc.hInstance = instance;
        wc.lpszClassName = windowClassName;
        if (RegisterClassA(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return makeError(ErrorKind::HostSetup, "Cannot register the session's window class (error " +
                                                       std::to_string(GetLastError()) + ").");
    }
    platform.hwnd = CreateWindowExA(0, windowClassName, "ZMK host session", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                    nullptr, instance, nullptr);
    if (platform.hwnd == nullptr)
        return makeError(ErrorKind::HostSetup, "Cannot create the session's window (error " +
                                                   std::to_string(GetLastError()) + ").");
    SetWindowLongPtrA(platform.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&platform.received));
    window->handle_ = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(platform.hwnd));

    platform.hook = SetWindowsHookExA(WH_CBT, onCbt, nullptr, GetCurrentThreadId());
    if (platform.hook == nullptr)
        return makeError(ErrorKind::HostSetup, "Cannot install the message-box hook (error " +
                                                   std::to_string(GetLastError()) + ").");
    boxOwner = window.get();
    return window;
}

HostWindow::~HostWindow() {
    if (!platform_)
        return;
    if (boxOwner == this)
        boxOwner = nullptr;
    if (platform_->hook != nullptr)
        UnhookWindowsHookEx(platform_->hook);
    if (platform_->hwnd != nullptr) {
        SetWindowLongPtrA(platform_->hwnd, GWLP_USERDATA, 0);
        DestroyWindow(platform_->hwnd);
    }
    if (platform_->comInitialised)
        CoUninitialize();
}

void HostWindow::collect(std::vector<HostMessage>& out) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The host's own loop is to see it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    auto& received = platform_->received;
    out.insert(out.end(), received.begin(), received.end());
    received.clear();
}

void HostWindow::detachFromDriver() {}

int HostWindow::answer(const BoxRequest& request) {
    return answerer_ ? answerer_(request) : static_cast<int>(safeAnswer(request.buttons));
}

} // namespace zmkhost
