/*
 * Takes pictures of a window as it is on the screen and runs layout checks over its visible child
 * controls. Each check returns one readable problem line per offending control, and an empty list
 * means the check passed. captureWindow forces a synchronous repaint and dispatches pending
 * messages. It then copies the whole window, frame included, from its window DC into a 32-bit
 * top-down DIB section and converts each pixel to a COLORREF; saveBmp writes such a picture as a
 * bottom-up 24-bit BMP. The checks sort controls by class and style through kindOf, measure
 * captions with DrawTextA in the control's font, and compare screen rectangles. offBackground also
 * reads the picture through childRectInWindow coordinates, so it needs an image captured from the
 * same window at its current position.
 */
#include "window_capture.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace e2e {
namespace {

// Class names longer than 63 characters are cut off; if the call fails, the zeroed buffer gives an
// empty string.
std::string className(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Captions longer than 511 characters are cut off, and a window without text gives "".
std::string captionOf(HWND window) {
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

LONG styleOf(HWND window) {
    return GetWindowLongA(window, GWL_STYLE);
}

// Only the kinds the checks treat differently; everything else is other, which clippedCaptions and
// offBackground skip.
enum class Kind { other, label, checkBox, radio, pushButton, groupBox, pageControl };

// Compares the class name case-insensitively and looks only at the type bits of the style, so
// added flags don't change the result. A Static whose type is none of the listed text types counts
// as other.
Kind kindOf(HWND control) {
    const std::string name = className(control);
    const LONG style = styleOf(control);
    if (lstrcmpiA(name.c_str(), "Static") == 0) {
        const LONG type = style & SS_TYPEMASK;
        return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE ||
                       type == SS_LEFTNOWORDWRAP
                   ? Kind::label
                   : Kind::other;
    }
    if (lstrcmpiA(name.c_str(), "Button") == 0) {
        // BS_TYPEMASK keeps only the button type, so BS_AUTOCHECKBOX | BS_NOTIFY still gives
        // checkBox.
        switch (style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
            return Kind::checkBox;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return Kind::radio;
        case BS_GROUPBOX:
            return Kind::groupBox;
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
            return Kind::pushButton;
        default:
            return Kind::other;
        }
    }
    // The tab control holds other controls, so the caption and overlap checks leave it out.
    if (lstrcmpiA(name.c_str(), "SysTabControl32") == 0)
        return Kind::pageControl;
    return Kind::other;
}

// The caption's extent in the control's own font, as the control draws it ("&" marks an accelerator).
SIZE captionExtent(HWND control, const std::string& text) {
    // Without a DC the size stays 0x0, and clippedCaptions then counts only the control's fixed
    // extra room.
    SIZE size{0, 0};
    HDC dc = GetDC(control);
    if (dc == nullptr)
        return size;
    // WM_GETFONT gives null when the control draws with the system font, so SYSTEM_FONT is
    // selected instead.
    auto font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    HGDIOBJ old =
        SelectObject(dc, font != nullptr ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT only measures: the rectangle grows from 0,0 to the single line's width and
    // height. Without DT_NOPREFIX a lone "&" is not counted, so "&Save" measures like "Save".
    DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
    size.cx = r.right - r.left;
    size.cy = r.bottom - r.top;
    // The old object goes back before ReleaseDC so the control's font does not stay selected in
    // the DC.
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size;
}

// Names a control in messages as class, control ID and quoted caption, for example Button 1001
// "OK".
std::string describe(HWND control) {
    return className(control) + " " + std::to_string(GetDlgCtrlID(control)) + " \"" + captionOf(control) +
           "\"";
}

// Screen coordinates of the whole window, frame included.
RECT screenRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// Edges count as inside, so equal rectangles contain each other.
bool contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool intersects(const RECT& a, const RECT& b) {
    RECT common{};
    // IntersectRect treats right and bottom edges as outside, so controls that only touch, one's
    // right equal to the other's left, do not intersect.
    return IntersectRect(&common, &a, &b) != FALSE;
}

// An up-down control sits on the edge of the edit it belongs to (its buddy).
bool attached(HWND upDown, HWND edit) {
    // True only for a msctls_updown32 whose buddy is exactly this edit, since it is placed against
    // the edit's edge.
    return className(upDown) == "msctls_updown32" &&
           reinterpret_cast<HWND>(SendMessageA(upDown, UDM_GETBUDDY, 0, 0)) == edit;
}

// The part of a group box that holds its controls: inside the frame, below the caption.
RECT groupInterior(HWND group, const RECT& frame) {
    // An empty caption is measured as "X", so the interior still starts one text line below the
    // frame's top; a 13-pixel line on a frame at top 100 gives 113. The other sides are inset 2
    // pixels to leave out the frame lines.
    const SIZE caption = captionExtent(group, captionOf(group).empty() ? "X" : captionOf(group));
    return RECT{frame.left + 2, frame.top + caption.cy, frame.right - 2, frame.bottom - 2};
}

} // namespace

// RGB(255, 128, 0) gives "rgb(255, 128, 0)"; the longest form, "rgb(255, 255, 255)", fits easily
// in 40 characters.
std::string colourText(COLORREF colour) {
    char text[40];
    std::snprintf(text, sizeof text, "rgb(%u, %u, %u)", static_cast<unsigned>(GetRValue(colour)),
                  static_cast<unsigned>(GetGValue(colour)), static_cast<unsigned>(GetBValue(colour)));
    return text;
}

WindowImage captureWindow(HWND window) {
    WindowImage image;
    // RDW_UPDATENOW paints before returning, and RDW_FRAME and RDW_ALLCHILDREN make the frame and
    // every child repaint as well.
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    MSG msg;
    // Dispatches every message waiting for this thread, so whatever painting they cause is done
    // before the copy.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // Sends this thread's batched GDI calls out before the window is read.
    GdiFlush();
    const RECT frame = screenRect(window);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // A zero-size window gives an empty image, which saveBmp and offBackground both reject.
    if (width <= 0 || height <= 0)
        return image;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row 0 of bits is the top row, in the same order
    // as WindowImage.
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    // At 32 bits per pixel each row is exactly width*4 bytes, so the bits read as one packed array
    // of width*height values.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // The window DC includes the frame, so pixel 0,0 is the frame's top left, the same origin
    // childRectInWindow uses.
    HDC windowDc = GetWindowDC(window);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // If any of the three is missing, the image stays empty; whatever was created is still
    // released below.
    if (memoryDc != nullptr && bitmap != nullptr && bits != nullptr) {
        HGDIOBJ old = SelectObject(memoryDc, bitmap);
        // Size and pixels are filled only after a successful copy, so a failed BitBlt also gives
        // an empty image.
        if (BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY)) {
            // Finishes the blit before the DIB memory is read directly.
            GdiFlush();
            const auto* pixels = static_cast<const std::uint32_t*>(bits);
            image.width = width;
            image.height = height;
            image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
            for (std::size_t i = 0; i < image.pixels.size(); ++i) {
                const std::uint32_t p = pixels[i]; // 0x00RRGGBB in a DIB
                // A DIB keeps blue in the low byte and a COLORREF keeps red there. For example,
                // 0x00FF8000 becomes RGB(255, 128, 0), which is 0x000080FF.
                image.pixels[i] = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
            }
        }
        // The bitmap is deselected before DeleteObject, because a bitmap still selected into a DC
        // cannot be deleted.
        SelectObject(memoryDc, old);
    }
    if (bitmap != nullptr)
        DeleteObject(bitmap);
    if (memoryDc != nullptr)
        DeleteDC(memoryDc);
    ReleaseDC(window, windowDc);
    return image;
}

bool saveBmp(const WindowImage& image, const std::string& path) {
    if (image.empty())
        return false;
    // Each BMP row is padded to a multiple of 4 bytes: a width of 10 gives 30 bytes, rounded up to
    // 32.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(image.width) * 3 + 3) & ~3u;
    const std::uint32_t dataBytes = rowBytes * static_cast<std::uint32_t>(image.height);
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    file.bfType = 0x4D42; // "BM"
    // The pixel data follows the two headers directly, 14 + 40 = 54 bytes from the file's start.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + dataBytes;
    info.biSize = sizeof info;
    info.biWidth = image.width;
    // A positive height means bottom-up, so the loop below writes rows from the picture's last row
    // to its first.
    info.biHeight = image.height; // bottom row first
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = dataBytes;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    // One row buffer is reused; only its first width*3 bytes are overwritten, so the padding bytes
    // stay zero.
    std::string row(rowBytes, '\0');
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            const COLORREF c = image.at(x, y);
            row[static_cast<std::size_t>(x) * 3] = static_cast<char>(GetBValue(c));
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<char>(GetGValue(c));
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<char>(GetRValue(c));
        }
        bytes += row;
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    // The whole file is built in memory and written in one call. fclose always runs, and a short
    // write or a failed close gives false.
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
}

RECT childRectInWindow(HWND window, HWND child) {
    const RECT frame = screenRect(window);
    RECT r = screenRect(child);
    // Moves the child by the frame's screen origin; a control whose left edge is 20 pixels right
    // of the frame's outer edge gets left 20.
    OffsetRect(&r, -frame.left, -frame.top);
    return r;
}

namespace {

// list is the address of the vector passed as LPARAM; returning TRUE keeps the enumeration going
// over every child.
BOOL CALLBACK collectVisible(HWND child, LPARAM list) {
    if (IsWindowVisible(child))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

} // namespace

std::vector<HWND> visibleControls(HWND window) {
    std::vector<HWND> controls;
    // EnumChildWindows also visits grandchildren, so controls inside container children end up in
    // the same flat list. IsWindowVisible is false under any hidden ancestor, so those controls
    // are left out.
    EnumChildWindows(window, &collectVisible, reinterpret_cast<LPARAM>(&controls));
    return controls;
}

std::vector<std::string> clippedCaptions(HWND window) {
    std::vector<std::string> problems;
    // Width of the check-box or radio glyph, added to those controls' caption width below.
    const int checkMark = GetSystemMetrics(SM_CXMENUCHECK);
    for (HWND control : visibleControls(window)) {
        const Kind kind = kindOf(control);
        const std::string text = captionOf(control);
        // Controls without a caption, and kinds whose caption is not measured, are skipped.
        if (text.empty() || kind == Kind::other || kind == Kind::pageControl)
            continue;
        RECT client{};
        GetClientRect(control, &client);
        const SIZE extent = captionExtent(control, text);
        // Room the control itself takes besides the text: the check mark and its gap, the button's edges
        // and the group frame on both sides of its caption.
        int widthNeeded = extent.cx;
        int heightNeeded = extent.cy;
        switch (kind) {
        case Kind::checkBox:
        case Kind::radio:
            // With a 13-pixel check mark and a 60-pixel caption, a check box needs 60 + 13 + 6 =
            // 79 pixels of width.
            widthNeeded += checkMark + 6;
            break;
        case Kind::pushButton:
            widthNeeded += 10;
            heightNeeded += 4;
            break;
        case Kind::groupBox:
            widthNeeded += 16;
            break;
        default:
            break;
        }
        const int width = client.right - client.left;
        const int height = client.bottom - client.top;
        // Either dimension too small counts, for example Button 1001 "OK" needs 40x17 pixels, has
        // 36x14.
        if (widthNeeded > width || heightNeeded > height)
            problems.push_back(describe(control) + " needs " + std::to_string(widthNeeded) + "x" +
                               std::to_string(heightNeeded) + " pixels, has " + std::to_string(width) + "x" +
                               std::to_string(height));
    }
    return problems;
}

std::vector<std::string> overlappingControls(HWND window) {
    std::vector<std::string> problems;
    const std::vector<HWND> controls = visibleControls(window);
    for (HWND control : controls) {
        // Whatever reaches past its parent's edge is cut off there.
        HWND parent = GetParent(control);
        RECT inside{};
        GetClientRect(parent, &inside);
        // MapWindowPoints with a null target converts the parent's client rectangle to screen
        // coordinates, treating the RECT as two POINTs.
        MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&inside), 2);
        if (!contains(inside, screenRect(control)))
            problems.push_back(describe(control) + " reaches past the edge of " + className(parent) + " " +
                               std::to_string(GetDlgCtrlID(parent)));
    }
    // Every ordered pair is visited both ways, so each group box meets every sibling as b, while
    // plain overlaps are reported once through j > i.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        HWND a = controls[i];
        const Kind kindA = kindOf(a);
        if (kindA == Kind::pageControl)
            continue;
        const RECT ra = screenRect(a);
        for (std::size_t j = 0; j < controls.size(); ++j) {
            HWND b = controls[j];
            // Only controls with the same parent are compared with each other.
            if (a == b || GetParent(a) != GetParent(b))
                continue;
            const Kind kindB = kindOf(b);
            if (kindB == Kind::pageControl)
                continue;
            const RECT rb = screenRect(b);
            // Pairs that do not intersect, and an up-down with its own buddy edit in either order,
            // are not problems.
            if (!intersects(ra, rb) || attached(a, b) || attached(b, a))
                continue;
            // b passes if it lies within a's interior, or if b is itself a group box enclosing a,
            // as with nested groups.
            if (kindA == Kind::groupBox) {
                // A group box holds whatever lies inside its frame; nothing may lie across the frame.
                if (!contains(groupInterior(a, ra), rb) && !(kindB == Kind::groupBox && contains(rb, ra)))
                    problems.push_back(describe(b) + " lies across the frame of group " + describe(a));
            } else if (kindB != Kind::groupBox && j > i) {
                // Pairs with a group box as b are skipped here, because the reversed pass handles
                // them with the group box as a.
                problems.push_back(describe(a) + " overlaps " + describe(b));
            }
        }
    }
    return problems;
}

std::vector<std::string> offBackground(HWND window, const WindowImage& image, COLORREF background) {
    std::vector<std::string> problems;
    // A missing picture is reported as a problem, so the check cannot pass silently.
    if (image.empty()) {
        problems.push_back("no picture of the window");
        return problems;
    }
    const std::vector<HWND> controls = visibleControls(window);
    // Keeps rectangles inside the picture so at() never reads past its pixels; a control wholly
    // outside ends up with an empty rectangle and is not scanned.
    auto clampToImage = [&](RECT r) {
        r.left = std::max<LONG>(r.left, 0);
        r.top = std::max<LONG>(r.top, 0);
        r.right = std::min<LONG>(r.right, image.width);
        r.bottom = std::min<LONG>(r.bottom, image.height);
        return r;
    };
    for (HWND control : controls) {
        const Kind kind = kindOf(control);
        const RECT rect = childRectInWindow(window, control);
        if (kind == Kind::groupBox) {
            // Inside the frame and below the caption, leaving the frame lines out.
            RECT inner = groupInterior(control, rect);
            // Another 2 pixels inward on every side keeps the frame lines themselves out of the
            // count.
            InflateRect(&inner, -2, -2);
            inner = clampToImage(inner);
            std::vector<RECT> covered;
            for (HWND other : controls) {
                const RECT r = childRectInWindow(window, other);
                // Controls that enclose this group box, such as an outer group or the tab control,
                // are not counted as covering it; otherwise they would cover the whole interior.
                if (other != control && !contains(r, rect))
                    covered.push_back(r);
            }
            long wrong = 0;
            POINT first{};
            COLORREF firstColour = 0;
            // Every uncovered pixel that is not exactly the background counts; the first one in
            // row order is kept for the message.
            for (LONG y = inner.top; y < inner.bottom; ++y)
                for (LONG x = inner.left; x < inner.right; ++x) {
                    const POINT p{x, y};
                    if (std::any_of(covered.begin(), covered.end(),
                                    [&](const RECT& r) { return PtInRect(&r, p) != FALSE; }))
                        continue;
                    if (image.at(x, y) != background) {
                        if (wrong++ == 0) {
                            first = p;
                            firstColour = image.at(x, y);
                        }
                    }
                }
            if (wrong > 0)
                problems.push_back("group " + describe(control) + ": " + std::to_string(wrong) +
                                   " pixels off the background " + colourText(background) + ", first at (" +
                                   std::to_string(first.x) + ", " + std::to_string(first.y) +
                                   "): " + colourText(firstColour));
        } else if (kind == Kind::label || kind == Kind::checkBox || kind == Kind::radio) {
            const RECT r = clampToImage(rect);
            // Counts each exact colour. The most frequent one is taken as what the control sits
            // on, so text and glyph pixels lose as long as the fill covers more pixels.
            std::map<COLORREF, long> counts;
            for (LONG y = r.top; y < r.bottom; ++y)
                for (LONG x = r.left; x < r.right; ++x)
                    ++counts[image.at(x, y)];
            const auto most =
                std::max_element(counts.begin(), counts.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
            // An empty count (a control outside the picture) reports nothing. On a tie,
            // max_element keeps the first, which is the lowest COLORREF because std::map orders by
            // key.
            if (most != counts.end() && most->first != background)
                problems.push_back(describe(control) + " sits on " + colourText(most->first) +
                                   ", not on the background " + colourText(background));
        }
    }
    return problems;
}

} // namespace e2e
