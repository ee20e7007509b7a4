#pragma once
// Small helpers shared by the Win32 views of the driver's windows.

#include "platform/platform.h"

#include <windows.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace zmk::ui {

// The module the window classes and dialogs belong to (this library, or the program it is linked into).
HINSTANCE moduleInstance();
// The common controls (tabs, list views, up-down controls) registered once per process.
void initCommonControls();

HWND toHwnd(WindowHandle window);

// "<what>: <system message of GetLastError()>".
std::string lastErrorText(std::string_view what);
[[noreturn]] void throwLastError(std::string_view what);

// The dialog font and its bold variant, created once and kept for the life of the process.
HFONT dialogFont();
HFONT boldDialogFont();

// The extent of one line of text in a font (GetTextExtentPoint32 on a screen DC).
SIZE textExtent(std::string_view text, HFONT font = dialogFont());
// The widest of several texts in a font, in pixels.
int widestText(std::initializer_list<std::string_view> texts, HFONT font = dialogFont());
// Heights that hold one line of the dialog font: a label, an edit field, a push button.
int labelHeight();
int editHeight();
int buttonHeight();

// A child control with the dialog font; throws when it cannot be created.
HWND createControl(HWND parent, const char* windowClass, std::string_view text, DWORD style, int x, int y,
                   int width, int height, int id, DWORD exStyle = 0);

std::string windowText(HWND window);
// Writes the text only when it differs, so that unchanged labels do not flicker.
void setWindowTextIfChanged(HWND window, std::string_view text);

// The rectangle of a window of the given client size and styles, centred on the primary work area.
RECT centredWindowRect(int clientWidth, int clientHeight, DWORD style, DWORD exStyle);

} // namespace zmk::ui
