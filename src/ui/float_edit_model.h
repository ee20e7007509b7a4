#pragma once
// The logic of the numeric edit control (TNmFloatEdit): one floating-point number with a fixed number of
// decimals and an allowed range. The model keeps the text and selection the control shows; the Win32 view
// mirrors them into a real edit control, passes every typed character through keyPress() (or the pure
// filterKey()) and tells the model about focus entry and exit.
//
// Numbers are held as double. The control's values are operator inputs of at most a few decimals in a
// range of about 1e8, well inside double's 15 exact significant digits; texts are therefore formatted with
// at most 15 significant digits (zeros fill any further decimals) so that no binary noise is shown.

#include "platform/platform.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zmk {

// Plain message boxes of the control: OK button, no icon. The boxes carry the driver library's name as
// their caption, as a plain message of the library's application object does.
inline constexpr std::string_view floatEditBoxCaption = "ZMK_VAV1";
inline constexpr std::uint32_t floatEditBoxStyle = mbOk;
// ErrorMessage value meaning "show nothing".
inline constexpr std::string_view noErrorText = "[No Text]";
inline constexpr std::string_view minAboveMaxText = "Min-Value has to be less than or equal to Max-Value !";
inline constexpr std::string_view maxBelowMinText =
    "Max-Value has to be greater than or equal to Min-Value !";
inline constexpr std::uint8_t maxFloatEditDigits = 18;
inline constexpr char escapeKey = 27;

// Fixed-point text with exactly `digits` decimals (at most 15 significant digits kept), no thousands
// separator, the given decimal separator. A value that rounds to zero has no sign.
std::string formatFixed(double value, int digits, char separator);

struct TextSelection {
    std::size_t start = 0;
    std::size_t length = 0;
    bool operator==(const TextSelection&) const = default;
};

// What the key filter decided about one typed character.
struct KeyDecision {
    // true: the standard handling inserts the key (replacing the selection); false: the key is dropped.
    bool accept = false;
    // The filter replaced the whole text (and the selection) itself.
    bool replacesText = false;
    std::string newText;
    TextSelection newSelection;
    bool operator==(const KeyDecision&) const = default;
};

// What leaving the control requires of the view.
struct FocusExitResult {
    // The value was out of range: the focus must be put back into the control.
    bool keepFocus = false;
    // How often the control's exit event fires (once when refused, twice when accepted).
    int exitEvents = 0;
};

class FloatEditModel {
public:
    // The decimal separator is the system's at creation; the value starts as 0 (shown as "0.0").
    explicit FloatEditModel(Platform& platform);

    // Text and selection as the control shows them.
    const std::string& text() const { return text_; }
    TextSelection selection() const { return selection_; }
    void setText(std::string text);
    void setSelection(TextSelection selection);
    void selectAll() { selection_ = {0, text_.size()}; }
    bool modified() const { return modified_; }
    void clearModified() { modified_ = false; }
    char separator() const { return separator_; }

    std::uint8_t digits() const { return digits_; }
    double min() const { return min_; }
    double max() const { return max_; }
    const std::string& errorMessage() const { return errorMessage_; }
    double entryValue() const { return entryValue_; }

    // The text converted (empty, "-" or the separator alone count as 0), clamped to [min, max] silently.
    double value() const;
    // Writes the formatted value; above max or below min (or not a number) shows the error message
    // (unless it is "[No Text]") and uses the bound.
    void setValue(double x);
    // Stores d (above 18 becomes 18) and reformats the text.
    void setDigits(std::uint8_t d);
    // A new bound beyond the other one is replaced by it, after a plain message; the value is clamped.
    void setMin(double x);
    void setMax(double x);
    void setErrorMessage(std::string text) { errorMessage_ = std::move(text); }

    // The key filter: decides about `key` typed into `text` with `selection`, using this control's
    // digits, minimum and separator. Pure: changes nothing. Escape is not handled here (see keyPress).
    KeyDecision filterKey(std::string_view text, TextSelection selection, char key) const;
    // One typed character applied to the model: Escape restores the entry value and selects all; other
    // keys go through filterKey and an accepted printable key replaces the selection. Returns the decision
    // (for Escape and control characters: accepted, the standard handling runs).
    KeyDecision keyPress(char key);

    // The control received the focus: remember the current value.
    void focusEnter();
    // The control loses the focus: an out-of-range text shows the error message, restores the entry
    // value, selects all and keeps the focus; otherwise the text is rewritten in the control's format.
    FocusExitResult focusExit();

private:
    void showMessage(std::string_view text);
    void showErrorMessage();

    Platform& platform_;
    char separator_;
    std::string text_;
    TextSelection selection_;
    bool modified_ = false;
    std::uint8_t digits_ = 1;
    double min_ = 0.0;
    double max_ = 99999999.9;
    std::string errorMessage_{noErrorText};
    double entryValue_ = 0.0;
};

} // namespace zmk
