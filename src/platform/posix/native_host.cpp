/*
 * Holds the per-process queue of posted window messages and the host's message-box handler, both
 * guarded by one mutex. The driver side fills the queue through post and asks boxes through
 * askHost. The host side drains the queue through the exported C functions at the end, which reach
 * the channel only through nativeHostChannel. boxButtonFor maps any answer onto a button the box
 * really has, so an answer outside the box's set never reaches the driver.
 */
#include "platform/posix/native_host.h"

#include <string>

namespace zmk {

int boxButtonFor(std::uint32_t style, int answer) {
    // Returns the answer when it is one of the listed buttons, otherwise the safe one; a Yes/No
    // box answered with OK gives No.
    auto either = [answer](std::initializer_list<int> buttons, int safe) {
        for (int button : buttons)
            if (answer == button)
                return answer;
        return safe;
    };
    // Only the button bits of the style decide; other bits are masked off. An OK box, and any
    // style not listed here, answers OK whatever was pressed.
    switch (style & ZMK_MB_BUTTONS_MASK) {
    case ZMK_MB_OKCANCEL:
        return either({ZMK_IDOK, ZMK_IDCANCEL}, ZMK_IDCANCEL);
    case ZMK_MB_ABORTRETRYIGNORE:
        return either({ZMK_IDABORT, ZMK_IDRETRY, ZMK_IDIGNORE}, ZMK_IDABORT);
    case ZMK_MB_YESNOCANCEL:
        return either({ZMK_IDYES, ZMK_IDNO, ZMK_IDCANCEL}, ZMK_IDCANCEL);
    case ZMK_MB_YESNO:
        return either({ZMK_IDYES, ZMK_IDNO}, ZMK_IDNO);
    case ZMK_MB_RETRYCANCEL:
        return either({ZMK_IDRETRY, ZMK_IDCANCEL}, ZMK_IDCANCEL);
    default:
        return ZMK_IDOK;
    }
}

bool NativeHostChannel::post(const PostedMessage& message) {
    // Window 0 is refused here, so every queued message has a real window and take and pending can
    // use 0 to mean any window.
    if (message.window == 0)
        return false;
    std::lock_guard lock(mutex_);
    // Once the queue holds queueLimit messages, new posts are dropped until the host takes some.
    if (queue_.size() >= queueLimit)
        return false;
    queue_.push_back(message);
    return true;
}

std::optional<PostedMessage> NativeHostChannel::take(WindowHandle window) {
    std::lock_guard lock(mutex_);
    // Scans from the front, so the oldest matching message is taken and messages for other windows
    // keep their order.
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (window == 0 || it->window == window) {
            PostedMessage message = *it;
            queue_.erase(it);
            return message;
        }
    }
    return std::nullopt;
}

std::size_t NativeHostChannel::pending(WindowHandle window) const {
    std::lock_guard lock(mutex_);
    if (window == 0)
        return queue_.size();
    std::size_t n = 0;
    for (const auto& message : queue_)
        if (message.window == window)
            ++n;
    return n;
}

void NativeHostChannel::setBoxHandler(ZmkBoxHandler handler, void* context) {
    std::lock_guard lock(mutex_);
    boxHandler_ = handler;
    // Clearing the handler clears the context too, so no stale context is left for a later
    // handler.
    boxContext_ = handler != nullptr ? context : nullptr;
}

std::optional<int> NativeHostChannel::askHost(std::string_view text, std::string_view caption,
                                              std::uint32_t style) const {
    ZmkBoxHandler handler;
    void* context;
    {
        std::lock_guard lock(mutex_);
        handler = boxHandler_;
        context = boxContext_;
    }
    if (handler == nullptr)
        return std::nullopt;
    // The handler is called without the lock: it may read the queue.
    const std::string captionText(caption);
    // Owned copies give the handler zero-terminated texts, which the string_view parameters do not
    // promise.
    const std::string messageText(text);
    return boxButtonFor(style, handler(context, captionText.c_str(), messageText.c_str(), style));
}

NativeHostChannel& nativeHostChannel() {
    // Never destroyed: the driver library may still post while the process's static objects go.
    static NativeHostChannel* channel = new NativeHostChannel;
    return *channel;
}

} // namespace zmk

// ---- the C functions of zmk_vav1_native.h -----------------------------------------------------------------

#define ZMK_NATIVE_EXPORT extern "C" __attribute__((visibility("default")))

ZMK_NATIVE_EXPORT int32_t zmk_PeekMessage(ZmkWindow window, ZmkNativeMessage* message) {
    // A null target takes nothing, so no message is lost.
    if (message == nullptr)
        return 0;
    // No exception may cross the C boundary; any failure reads as no message.
    try {
        const auto taken = zmk::nativeHostChannel().take(window);
        if (!taken)
            return 0;
        *message = {taken->window, taken->message, taken->wParam, taken->lParam};
        return 1;
    } catch (...) {
        return 0;
    }
}

ZMK_NATIVE_EXPORT int32_t zmk_PendingMessages(ZmkWindow window) {
    try {
        return static_cast<int32_t>(zmk::nativeHostChannel().pending(window));
    } catch (...) {
        return 0;
    }
}

// A null handler removes the host's handler; while none is set, the POSIX platform falls back to
// the answers from ZMK_BOX_ANSWERS.
ZMK_NATIVE_EXPORT void zmk_SetMessageBoxHandler(ZmkBoxHandler handler, void* context) {
    try {
        zmk::nativeHostChannel().setBoxHandler(handler, context);
    } catch (...) {
    }
}
