#pragma once
// The native stand-in for what the window system gives a Windows host: the queue of posted window
// messages and the operator in front of the message boxes. The window system is one per process, so
// this is too: the driver posts into it through the POSIX platform, and the host reads it through the
// C functions of zmk_vav1_native.h, which have no other way to reach it.

#include "platform/platform.h"
#include "zmk_vav1_native.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>

namespace zmk {

struct PostedMessage {
    WindowHandle window;
    std::uint32_t message;
    std::uint32_t wParam;
    std::uint32_t lParam;
};

// The button a box of `style` gives for `answer`: the answer itself when the box has that button,
// otherwise the box's safe button (OK, Cancel, No or Abort), as a host that cannot decide would press.
int boxButtonFor(std::uint32_t style, int answer);

class NativeHostChannel {
public:
    static constexpr std::size_t queueLimit = ZMK_NATIVE_QUEUE_LIMIT;

    // Queues a message; false (the message is lost) for window 0 or while the queue is full.
    bool post(const PostedMessage& message);
    // Takes the oldest message for `window` (0: any window).
    std::optional<PostedMessage> take(WindowHandle window);
    std::size_t pending(WindowHandle window) const;

    void setBoxHandler(ZmkBoxHandler handler, void* context);
    // The host's answer to a box (already made a button of the box), or nothing when no handler is set.
    std::optional<int> askHost(std::string_view text, std::string_view caption, std::uint32_t style) const;

private:
    mutable std::mutex mutex_;
    std::deque<PostedMessage> queue_;
    ZmkBoxHandler boxHandler_ = nullptr;
    void* boxContext_ = nullptr;
};

// The process's channel.
NativeHostChannel& nativeHostChannel();

} // namespace zmk
