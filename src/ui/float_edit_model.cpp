/*
 * Models a numeric edit field: its text, selection, range and number of decimals. formatFixed
 * renders a value with fixed decimals and the platform's separator. setValue clamps a value into
 * range, showing the error box when it does, then renders it. filterKey decides each keystroke,
 * and keyPress applies that decision. focusEnter records the value that Escape and a refused
 * focusExit restore.
 */
#include "ui/float_edit_model.h"

#include "support/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zmk {
namespace {

// Precision 14 after the point in scientific form gives 15 significant digits.
constexpr int significantDigits = 15;

// Adds one unit in the last place of a string of decimal digits; a carry out of the first digit
// prepends a "1".
void incrementDigits(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

} // namespace

std::string formatFixed(double value, int digits, char separator) {
    // digits is clamped to [0, maxFloatEditDigits], and a non-finite value prints as zero.
    digits = std::clamp(digits, 0, static_cast<int>(maxFloatEditDigits));
    if (!std::isfinite(value))
        value = 0.0;
    // The value rounded to 15 significant digits: "d.dddddddddddddde+XX".
    char buffer[64];
    // The magnitude is formatted; the sign is added at the end only when the shown value is not
    // zero.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::scientific, significantDigits - 1);
    const std::string_view sci(buffer, result.ec == std::errc() ? result.ptr : buffer);
    const auto ePos = sci.find('e');
    std::string mantissa;
    int exponent = 0;
    if (ePos != std::string_view::npos) {
        for (char c : sci.substr(0, ePos))
            if (c != '.')
                mantissa.push_back(c);
        // The '+' of the exponent is skipped because from_chars for integers does not accept it.
        std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                        exponent);
    }
    if (mantissa.empty())
        mantissa = "0";

    // The mantissa's digits stand for 0.D x 10^(exponent + 1); keep those down to the last decimal shown.
    const int keep = exponent + 1 + digits;
    // For 2.345 with 2 digits, the mantissa is "234500000000000" and the exponent 0, so keep is 3
    // and kept is "234". The next digit is '5', so kept becomes "235" and the text "2.35". For
    // 0.004, keep is 0 and kept stays empty, giving "0.00".
    std::string kept;
    if (keep >= 0) {
        kept = mantissa.substr(0, static_cast<std::size_t>(std::min<int>(keep, significantDigits)));
        // Past 15 significant digits, zeros pad the kept digits, as for 1e20 with 2 decimals,
        // where keep is 23.
        kept.append(static_cast<std::size_t>(keep) - kept.size(), '0');
        if (keep < significantDigits && mantissa[static_cast<std::size_t>(keep)] >= '5')
            incrementDigits(kept);
    }
    // kept is the value in units of the last decimal; give it at least one digit before the point.
    if (kept.size() < static_cast<std::size_t>(digits) + 1)
        kept.insert(0, static_cast<std::size_t>(digits) + 1 - kept.size(), '0');
    // A negative value that rounds to all zeros, such as -0.004, prints as "0.00" rather than
    // "-0.00".
    const bool zero = std::all_of(kept.begin(), kept.end(), [](char c) { return c == '0'; });
    std::string text = (value < 0.0 && !zero) ? "-" : "";
    text += kept.substr(0, kept.size() - static_cast<std::size_t>(digits));
    if (digits > 0) {
        text.push_back(separator);
        text += kept.substr(kept.size() - static_cast<std::size_t>(digits));
    }
    return text;
}

FloatEditModel::FloatEditModel(Platform& platform)
    : platform_(platform), separator_(platform.decimalSeparator()) {
    setValue(0.0);
}

void FloatEditModel::setText(std::string text) {
    text_ = std::move(text);
    // Each new text puts the caret at its end with nothing selected.
    selection_ = {text_.size(), 0};
}

void FloatEditModel::setSelection(TextSelection selection) {
    // The selection is clamped into the text, so length never runs past its end.
    selection.start = std::min(selection.start, text_.size());
    selection.length = std::min(selection.length, text_.size() - selection.start);
    selection_ = selection;
}

double FloatEditModel::value() const {
    const std::string_view text = text_;
    // A half-typed "", "-" or lone separator counts as 0, and unreadable text gives 0 through
    // NmStrToFloat.
    const bool empty = text.empty() || text == "-" || (text.size() == 1 && text[0] == separator_);
    const double number = empty ? 0.0 : NmStrToFloat(text, separator_);
    // std::clamp needs min_ <= max_, which setMin and setMax keep.
    return std::clamp(number, min_, max_);
}

void FloatEditModel::setValue(double x) {
    // Under NaN, every comparison is false, so without this branch it would pass both range
    // checks.
    if (std::isnan(x)) {
        // Not a number is outside every range: it is refused like a value below the minimum.
        showErrorMessage();
        x = min_;
    }
    if (x > max_) {
        showErrorMessage();
        x = max_;
    }
    if (x < min_) {
        showErrorMessage();
        x = min_;
    }
    setText(formatFixed(x, digits_, separator_));
}

void FloatEditModel::setDigits(std::uint8_t d) {
    if (d == digits_)
        return;
    // The early return compares the unclamped d.
    digits_ = std::min(d, maxFloatEditDigits);
    // The current value is re-rendered with the new number of decimals, and clamped again.
    setValue(value());
}

void FloatEditModel::setMin(double x) {
    if (std::isnan(x) || x == min_)
        return;
    // Clamping here keeps min_ <= max_.
    if (x > max_) {
        showMessage(minAboveMaxText);
        x = max_;
    }
    min_ = x;
    setValue(value());
}

void FloatEditModel::setMax(double x) {
    if (std::isnan(x) || x == max_)
        return;
    if (x < min_) {
        showMessage(maxBelowMinText);
        x = min_;
    }
    max_ = x;
    setValue(value());
}

KeyDecision FloatEditModel::filterKey(std::string_view text, TextSelection selection, char key) const {
    KeyDecision decision;
    const auto code = static_cast<unsigned char>(key);
    // Control keys are always allowed.
    if (code < ' ') {
        decision.accept = true;
        return decision;
    }
    const std::size_t start = std::min(selection.start, text.size());
    const std::size_t length = std::min(selection.length, text.size() - start);
    // The key replaces the selection: remaining is the text with the selection cut out, and
    // newText has the key inserted at that point.
    std::string remaining(text.substr(0, start));
    remaining += text.substr(start + length);
    std::string newText = remaining;
    newText.insert(start, 1, key);

    const bool isSeparator = key == separator_;
    const bool isMinus = key == '-';
    const bool isDigit = key >= '0' && key <= '9';
    if (!isDigit && !isSeparator && !isMinus)
        return decision;
    // Only one separator and one minus are allowed.
    if (isSeparator && remaining.find(separator_) != std::string::npos)
        return decision;
    if (isMinus && remaining.find('-') != std::string::npos)
        return decision;
    // A minus is refused when the range has no negatives.
    if (isMinus && min_ >= 0.0)
        return decision;
    if (isSeparator && digits_ == 0)
        return decision;
    // With 2 decimals, typing a fourth character after "1.23" would give 3 decimals and is
    // refused.
    if (const auto sepPos = newText.find(separator_); sepPos != std::string::npos) {
        if (newText.size() - sepPos - 1 > digits_)
            return decision;
    }
    if (isMinus && start != 0)
        return decision;
    // A lone minus becomes "-0" with the 0 selected, so the next digit replaces it.
    if (newText == "-") {
        decision.replacesText = true;
        decision.newText = "-0";
        decision.newSelection = {1, 1};
        return decision;
    }
    // A lone separator becomes "0", separator, "0", with the last 0 selected.
    if (newText.size() == 1 && isSeparator) {
        decision.replacesText = true;
        decision.newText = std::string("0") + separator_ + "0";
        decision.newSelection = {2, 1};
        return decision;
    }
    decision.accept = true;
    return decision;
}

KeyDecision FloatEditModel::keyPress(char key) {
    // Escape restores the value from focus entry and selects all of it.
    if (key == escapeKey) {
        setValue(entryValue_);
        selectAll();
        KeyDecision decision;
        decision.accept = true;
        decision.replacesText = true;
        decision.newText = text_;
        decision.newSelection = selection_;
        return decision;
    }
    KeyDecision decision = filterKey(text_, selection_, key);
    if (decision.replacesText) {
        text_ = decision.newText;
        selection_ = decision.newSelection;
    } else if (decision.accept && static_cast<unsigned char>(key) >= ' ') {
        text_.replace(selection_.start, selection_.length, 1, key);
        selection_ = {selection_.start + 1, 0};
        modified_ = true;
    }
    return decision;
}

void FloatEditModel::focusEnter() {
    entryValue_ = value();
}

FocusExitResult FloatEditModel::focusExit() {
    FocusExitResult result;
    const std::string text = text_;
    // exitEvents is 1 when the exit is refused and 2 when it is accepted.
    result.exitEvents = 1;
    const double number = NmStrToFloat(text, separator_);
    // Unreadable text is checked as 0.
    if (number < min_ || number > max_) {
        showErrorMessage();
        setValue(entryValue_);
        selectAll();
        result.keepFocus = true;
        return result;
    }
    // Rounding through formatFixed and parsing again keeps the stored value equal to the shown
    // digits, so 2.345 with 2 decimals is stored as 2.35.
    setValue(NmStrToFloat(formatFixed(number, digits_, separator_), separator_));
    result.exitEvents = 2;
    return result;
}

void FloatEditModel::showMessage(std::string_view text) {
    platform_.messageBox(text, floatEditBoxCaption, floatEditBoxStyle);
}

void FloatEditModel::showErrorMessage() {
    // An error message equal to noErrorText shows no box.
    if (errorMessage_ != noErrorText)
        showMessage(errorMessage_);
}

} // namespace zmk
