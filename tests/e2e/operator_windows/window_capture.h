#pragma once
// Pictures of the driver's windows as they are on the screen, and the checks a person would make looking
// at them: group boxes and labels on the window's own background, every caption whole and nothing lying
// across another control.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// The pixels of a window, frame included, top row first; each pixel a COLORREF (0x00BBGGRR).
struct WindowImage {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;

    COLORREF at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    bool empty() const { return pixels.empty(); }
};

// Repaints the window and its children, then copies it from its window DC (BitBlt). Empty when the copy
// failed.
WindowImage captureWindow(HWND window);
// Writes the picture as a 24-bit BMP file; false when it cannot be written.
bool saveBmp(const WindowImage& image, const std::string& path);

// A child control's rectangle in the coordinates of the captured window (its frame's top left is 0, 0).
RECT childRectInWindow(HWND window, HWND child);

// "rgb(r, g, b)" for messages.
std::string colourText(COLORREF colour);

// The visible descendant controls of a window, in creation order.
std::vector<HWND> visibleControls(HWND window);

// Each visible static control, check box, radio button, push button and group box whose caption, in the
// control's own font, does not fit its client rectangle: one line per control saying by how much.
std::vector<std::string> clippedCaptions(HWND window);

// Each visible control that reaches past the edge of its parent, that overlaps another visible control
// (group boxes and the page control hold controls and are left out), or that lies across the frame of a
// group box instead of inside or outside it.
std::vector<std::string> overlappingControls(HWND window);

// Each visible group box whose interior (what is not covered by another control), and each label, check
// box and radio button whose most frequent colour, differs from `background` in the picture.
std::vector<std::string> offBackground(HWND window, const WindowImage& image, COLORREF background);

} // namespace e2e
