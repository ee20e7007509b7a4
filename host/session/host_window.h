#pragma once
// What the session needs from the window system: a window of its own that receives the driver's posted
// messages, and someone in front of the driver's message boxes.
//
// Windows: a message-only window with a pump, COM initialised on the thread (the driver does not do it),
// and a WH_CBT hook on the thread that sees each box activated, reads its caption, text and buttons,
// asks the session for the answer and presses that button. A hook procedure gets no context of its own,
// so the hook finds its HostWindow through one thread-local pointer: the only state the session keeps
// outside its objects, and the reason there can be one HostWindow per thread.
// Native (libZMK_VAV1.so): the native message API of zmk_vav1_native.h: the messages posted to the
// session's window handle are read from the library's queue, and the boxes are answered by a handler.

#include "session/boxes.h"
#include "session/driver_library.h"
#include "session/result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zmkhost {

struct HostMessage {
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;
};

class HostWindow {
public:
    // Answers one box with a button id; called inside the driver call that shows the box.
    using BoxAnswerer = std::function<int(const BoxRequest&)>;

    // `nativeHandle` is the window handle used natively (any non-zero number); on Windows the handle is
    // the real window's.
    static Result<std::unique_ptr<HostWindow>> create(const DriverLibrary& library,
                                                      std::uint32_t nativeHandle, BoxAnswerer answerer);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // The 32-bit handle to give the driver.
    std::uint32_t handle() const { return handle_; }

    // Lets the window system deliver what waits (Windows: dispatches this thread's messages), then
    // appends every message posted to the session's window to `out`, oldest first. Never waits.
    void collect(std::vector<HostMessage>& out);

    // Asks the answerer (used by the platform's box hook or handler).
    int answer(const BoxRequest& request);

    // Stops answering boxes through the driver library (natively the handler lives in the library);
    // called before the library is unloaded. On Windows the hook stays until the window goes, so that
    // COM, which the unloading driver still needs, stays initialised until then.
    void detachFromDriver();

private:
    HostWindow() = default;
    struct Platform;
    std::unique_ptr<Platform> platform_;
    std::uint32_t handle_ = 0;
    BoxAnswerer answerer_;
};

} // namespace zmkhost
