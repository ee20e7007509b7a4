#pragma once
// The Win32 view of the live status window "VAV1Live": a top-level window owned by the host's window,
// its controls drawn from a LiveWindowModel after every change and its buttons forwarded to the model.
// The window frees itself (and its model) when closed.

#include "driver/driver_context.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zmk {
class LiveWindowModel;
}

namespace zmk::ui {

class LiveWindowView {
public:
    // Creates the model (which registers as the driver's live window) and the hidden window; throws
    // std::exception when the window cannot be created. `gone` runs when the window has been destroyed,
    // just before the view deletes itself.
    static LiveWindowView* create(DriverContext& ctx, HWND owner, std::function<void()> gone);

    HWND handle() const { return window_; }
    // Shows the window (the model's Show event runs when it was hidden) or brings it to the front.
    void show();
    // Destroys the window; the view deletes itself. False when the window could not be destroyed.
    bool destroy();

    LiveWindowView(const LiveWindowView&) = delete;
    LiveWindowView& operator=(const LiveWindowView&) = delete;
    // Only the window's destruction (or a failed creation) deletes the view.
    ~LiveWindowView();

private:
    LiveWindowView(DriverContext& ctx, std::function<void()> gone);

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    // Creates the controls, each as large as its text in the dialog font; gives the client size they need.
    SIZE build();
    void refresh();
    void command(int id);
    void report(const std::optional<std::string>& error);
    void readSpinEdits();

    DriverContext& ctx_;
    std::unique_ptr<LiveWindowModel> model_;
    std::function<void()> gone_;
    HWND window_ = nullptr;
};

// Removes the window class when the library goes (after the last live window).
void unregisterLiveWindowClass();

} // namespace zmk::ui
