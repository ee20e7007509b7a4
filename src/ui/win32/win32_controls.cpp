/*
 * Helpers shared by the Win32 views: finding the module that owns the windows, registering the
 * common controls once, cached dialog fonts and text measurement, creating controls, reading and
 * writing their text, and turning GetLastError into exception text. Measurement builds on the
 * cached fonts: textExtent selects a font into a screen DC, lineHeight measures an empty string
 * once, and the label, edit and button heights add padding to that with fixed minimums.
 * createControl gives every control it makes the dialog font and reports a failure through
 * throwLastError, so callers see failed creation as an exception. The fonts and the line height
 * are function-local statics, computed on first call and kept for the life of the process.
 */
#include "ui/win32/win32_controls.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

namespace zmk::ui {

HINSTANCE moduleInstance() {
    // If the lookup by address fails, the executable's own handle is returned instead;
    // UNCHANGED_REFCOUNT means the caller has nothing to release.
    HMODULE module = nullptr;
    // The module holding this very function: the driver library when built into it.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&moduleInstance), &module))
        return GetModuleHandleA(nullptr);
    return module;
}

void initCommonControls() {
    // The function-local static runs the registration once per process; its result is discarded,
    // so a failed registration only shows later as a failed control creation.
    static const bool done = [] {
        INITCOMMONCONTROLSEX controls{};
        controls.dwSize = sizeof controls;
        controls.dwICC = ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES;
        return InitCommonControlsEx(&controls) != FALSE;
    }();
    (void)done;
}

HWND toHwnd(WindowHandle window) {
    // Goes through uintptr_t so that the integer value of WindowHandle becomes a pointer-sized
    // handle.
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

std::string lastErrorText(std::string_view what) {
    // Read first, before any other call can overwrite the thread's last error.
    const DWORD code = GetLastError();
    char* buffer = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    // When the system has no text for the code, the message is "system error " followed by the
    // code.
    std::string message =
        n != 0 && buffer != nullptr ? std::string(buffer, n) : "system error " + std::to_string(code);
    if (buffer != nullptr)
        LocalFree(buffer);
    // System messages end in CR LF and sometimes a space; these are trimmed so the text joins into
    // a single line.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return std::string(what) + ": " + message;
}

void throwLastError(std::string_view what) {
    throw std::runtime_error(lastErrorText(what));
}

namespace {

// Starts from the message font of the non-client metrics and falls back to the LOGFONT of
// DEFAULT_GUI_FONT; if CreateFontIndirect fails, the stock font itself is returned.
HFONT makeFont(bool bold) {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    LOGFONTA font{};
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        font = metrics.lfMessageFont;
    else
        GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    if (bold)
        font.lfWeight = FW_BOLD;
    HFONT handle = CreateFontIndirectA(&font);
    return handle != nullptr ? handle : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

} // namespace

HFONT dialogFont() {
    // Created on first use and never deleted, so the handle stays valid for every control that
    // holds it.
    static const HFONT font = makeFont(false);
    return font;
}

HFONT boldDialogFont() {
    static const HFONT font = makeFont(true);
    return font;
}

SIZE textExtent(std::string_view text, HFONT font) {
    SIZE size{0, 0};
    // A screen DC is enough to measure with; once obtained it is released on every path.
    HDC dc = GetDC(nullptr);
    if (dc == nullptr)
        return size;
    HGDIOBJ old = SelectObject(dc, font);
    if (!GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size))
        size = SIZE{0, 0};
    if (text.empty()) {
        // The height of a line even without text.
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        size.cy = metrics.tmHeight;
    }
    // The previous font is put back before the DC is released, so the shared screen DC is left as
    // it was.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
}

// Returns 0 for an empty list.
int widestText(std::initializer_list<std::string_view> texts, HFONT font) {
    int widest = 0;
    for (std::string_view text : texts) {
        const int width = static_cast<int>(textExtent(text, font).cx);
        if (width > widest)
            widest = width;
    }
    return widest;
}

namespace {

int lineHeight() {
    // Measured once with the dialog font (the default argument of textExtent); it is 0 if no
    // screen DC was available, and then only the minimums below apply.
    static const int height = static_cast<int>(textExtent("").cy);
    return height;
}

} // namespace

// With a line height of 16, a label is max(18, 20) = 20 pixels, an edit field max(22, 25) = 25 and
// a button max(26, 28) = 28.
int labelHeight() {
    return std::max(18, lineHeight() + 4);
}

int editHeight() {
    return std::max(22, lineHeight() + 9);
}

int buttonHeight() {
    return std::max(26, lineHeight() + 12);
}

HWND createControl(HWND parent, const char* windowClass, std::string_view text, DWORD style, int x, int y,
                   int width, int height, int id, DWORD exStyle) {
    // For a child window the HMENU argument carries its control id; WS_CHILD is always added to
    // the given style.
    HWND control = CreateWindowExA(
        exStyle, windowClass, std::string(text).c_str(), WS_CHILD | style, x, y, width, height, parent,
        reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), moduleInstance(), nullptr);
    if (control == nullptr)
        throwLastError(std::string("Cannot create control ") + std::to_string(id));
    // FALSE skips an immediate redraw with the new font.
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont()), FALSE);
    return control;
}

std::string windowText(HWND window) {
    // A length of 0 or an error gives an empty string without reading the text.
    const int length = GetWindowTextLengthA(window);
    if (length <= 0)
        return {};
    // One extra byte for the terminating null that GetWindowText writes; the string is then cut to
    // the characters actually copied, which may be fewer than the length reported.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int n = GetWindowTextA(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return text;
}

void setWindowTextIfChanged(HWND window, std::string_view text) {
    if (windowText(window) != text)
        SetWindowTextA(window, std::string(text).c_str());
}

// Grows the client size by the frame the styles need, then centres it; if SPI_GETWORKAREA fails,
// the full primary screen set beforehand is used. E.g. a 400x300 frame in a 1920x1040 work area at
// the origin gets left (1920-400)/2 = 760 and top (1040-300)/2 = 370.
RECT centredWindowRect(int clientWidth, int clientHeight, DWORD style, DWORD exStyle) {
    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const int left = work.left + ((work.right - work.left) - width) / 2;
    const int top = work.top + ((work.bottom - work.top) - height) / 2;
    return RECT{left, top, left + width, top + height};
}

} // namespace zmk::ui
