// The session's window natively: a handle number and the native message API of libZMK_VAV1.so.

#include "session/host_window.h"

#include <string>

namespace zmkhost {

struct HostWindow::Platform {
    NativeApi native;
};

namespace {

// Matches the signature of the library's box handler. `context` is the HostWindow registered at
// creation, and null strings become empty.
int32_t answerBox(void* context, const char* caption, const char* text, uint32_t style) {
    auto* window = static_cast<HostWindow*>(context);
    BoxRequest request;
    request.caption = caption != nullptr ? caption : "";
    request.text = text != nullptr ? text : "";
    request.buttons = boxButtonsOfStyle(style);
    return window->answer(request);
}

} // namespace

Result<std::unique_ptr<HostWindow>> HostWindow::create(const DriverLibrary& library,
                                                       std::uint32_t nativeHandle, BoxAnswerer answerer) {
    if (nativeHandle == 0)
        return makeError(ErrorKind::HostSetup, "The session's window handle must not be 0.");
    std::unique_ptr<HostWindow> window(new HostWindow);
    window->platform_ = std::make_unique<Platform>();
    window->platform_->native = library.native();
    window->handle_ = nativeHandle;
    window->answerer_ = std::move(answerer);
    // Whatever an earlier user of the library left for this handle is not the session's.
    ZmkNativeMessage stale;
    // The empty loop drains the queue until peekMessage returns 0, and it does so before the
    // handler is installed.
    while (window->platform_->native.peekMessage(nativeHandle, &stale) != 0) {
    }
    // The library keeps this raw pointer, so the window must detach (the destructor does so)
    // before it is freed.
    window->platform_->native.setMessageBoxHandler(&answerBox, window.get());
    return window;
}

HostWindow::~HostWindow() {
    detachFromDriver();
}

void HostWindow::detachFromDriver() {
    if (platform_ && platform_->native.setMessageBoxHandler != nullptr) {
        platform_->native.setMessageBoxHandler(nullptr, nullptr);
        // Clearing the table makes a second detach a no-op and makes collect return early without
        // touching the library.
        platform_->native = {};
    }
}

void HostWindow::collect(std::vector<HostMessage>& out) {
    if (platform_->native.peekMessage == nullptr)
        return;
    ZmkNativeMessage message;
    while (platform_->native.peekMessage(handle_, &message) != 0)
        out.push_back({message.message, message.wParam, message.lParam});
}

int HostWindow::answer(const BoxRequest& request) {
    // Without an answerer, the box gets its safe button id.
    return answerer_ ? answerer_(request) : static_cast<int>(safeAnswer(request.buttons));
}

} // namespace zmkhost
