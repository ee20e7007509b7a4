#include "ui/win32/win32_operator_windows.h"

#include "ui/win32/live_window_view.h"
#include "ui/win32/setup_dialog_view.h"
#include "ui/win32/win32_controls.h"

namespace zmk {
namespace {

class Win32OperatorWindows final : public OperatorWindows {
public:
    Win32OperatorWindows() = default;
    Win32OperatorWindows(const Win32OperatorWindows&) = delete;
    Win32OperatorWindows& operator=(const Win32OperatorWindows&) = delete;

    ~Win32OperatorWindows() override {
        // The library is going: a live window left open must not outlive its window procedure.
        if (live_ != nullptr) {
            ui::LiveWindowView* view = live_;
            live_ = nullptr;
            view->destroy();
        }
        ui::unregisterLiveWindowClass();
    }

    bool showSetupDialog(SetupDialogModel& model) override { return ui::showSetupDialogModal(model); }

    void showLiveWindow(DriverContext& ctx, WindowHandle owner) override {
        if (live_ == nullptr)
            live_ = ui::LiveWindowView::create(ctx, ui::toHwnd(owner), [this] { live_ = nullptr; });
        try {
            live_->show();
        } catch (...) {
            // A window that failed to show is freed; the next call creates a new one.
            if (live_ != nullptr) {
                ui::LiveWindowView* view = live_;
                live_ = nullptr;
                view->destroy();
            }
            throw;
        }
    }

private:
    ui::LiveWindowView* live_ = nullptr;
};

} // namespace

std::unique_ptr<OperatorWindows> makeWin32OperatorWindows() {
    return std::make_unique<Win32OperatorWindows>();
}

} // namespace zmk
