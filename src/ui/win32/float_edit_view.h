#pragma once
// A subclassed EDIT control driven by a FloatEditModel: typed characters go through the model's key
// filter, focus entry and exit through its range check, Escape restores the value on entry.

#include "ui/float_edit_model.h"

#include <windows.h>

namespace zmk::ui {

class FloatEditView {
public:
    // Subclasses `edit` (which must outlive this object's use) and shows the model's text.
    FloatEditView(HWND edit, FloatEditModel& model);
    ~FloatEditView();
    FloatEditView(const FloatEditView&) = delete;
    FloatEditView& operator=(const FloatEditView&) = delete;

    HWND handle() const { return edit_; }
    // The control's text and selection into the model.
    void syncFromControl();
    // The model's text and selection into the control.
    void showModel();
    // While the dialog closes the focus leaves without the range check.
    void setActive(bool active) { active_ = active; }

private:
    static LRESULT CALLBACK windowProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    bool escapeWouldRestore();

    HWND edit_;
    FloatEditModel& model_;
    WNDPROC previous_ = nullptr;
    bool active_ = true;
};

} // namespace zmk::ui
