// The numeric edit control's logic: formatting, value clamping, bounds, the key filter, focus and Escape.

#include "fake_platform.h"
#include "ui/float_edit_model.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace zmk::test {
namespace {

// Owns the FakePlatform that each FloatEditModel is built on. The platform records message boxes,
// and its separator field acts as the system decimal separator.
class FloatEditTest : public ::testing::Test {
protected:
    // The box texts in the order they were shown, for comparing the whole sequence at once.
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : platform.boxes)
            texts.push_back(box.text);
        return texts;
    }
    FakePlatform platform;
};

TEST(FloatEditFormat, FixedDecimalsWithFifteenSignificantDigits) {
    struct Case {
        double value;
        int digits;
        const char* text;
    };
    // Each value is first taken at fifteen significant digits, then rounded half away from zero.
    // So 2.675, stored just below that, becomes 2.67500000000000 and then "2.68", and 0.00015
    // becomes "0.0002". Digits past the fifteenth come out as zeros, as the 18-decimal case for
    // 0.1 shows. 9.99 to one decimal carries into "10.0".
    const Case cases[] = {
        {0.0, 1, "0.0"},
        {1.5, 4, "1.5000"},
        {99999999.9, 4, "99999999.9000"},
        {2.675, 2, "2.68"}, // the decimal the operator typed, not the binary value just below it
        {-3.14159, 3, "-3.142"},
        {9.99, 1, "10.0"},
        {0.6, 0, "1"},
        {0.05, 0, "0"},
        {123456.789, 0, "123457"},
        {-0.01, 1, "0.0"}, // rounds to zero: no sign
        {1e-7, 4, "0.0000"},
        {0.1, 18, "0.100000000000000000"},
        {99999.0, 0, "99999"},
        {0.00015, 4, "0.0002"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatFixed(c.value, c.digits, '.'), c.text);
    }
    // The third argument is the separator written. The exact binary value -12.25 rounds away from
    // zero, giving -12.3 rather than -12.2.
    EXPECT_EQ(formatFixed(-12.25, 1, ','), "-12,3");
}

TEST_F(FloatEditTest, StartsAtZeroWithItsDefaultsAndTheSystemSeparator) {
    FloatEditModel edit(platform);
    EXPECT_EQ(edit.text(), "0.0");
    EXPECT_EQ(edit.digits(), 1);
    EXPECT_EQ(edit.min(), 0.0);
    EXPECT_EQ(edit.max(), 99999999.9);
    // "[No Text]" is the default message, and later tests show it means clamping shows no box.
    EXPECT_EQ(edit.errorMessage(), "[No Text]");
    EXPECT_TRUE(platform.boxes.empty());

    // Only models created after this change use the comma.
    platform.separator = ',';
    FloatEditModel comma(platform);
    EXPECT_EQ(comma.text(), "0,0");
    // The separator is taken once, at creation.
    platform.separator = '.';
    comma.setValue(2.5);
    EXPECT_EQ(comma.text(), "2,5");
}

TEST_F(FloatEditTest, ValueReadConvertsEitherSeparatorAndClampsSilently) {
    FloatEditModel edit(platform);
    edit.setErrorMessage("Out of range");
    edit.setMin(-10.0);
    edit.setMax(100.0);
    // Drops any boxes from the setup, so the check at the end counts only those from reads.
    platform.boxes.clear();
    struct Case {
        const char* text;
        double value;
    };
    // Text that is empty, a lone sign or separator, or not a number reads as 0. Either separator
    // is accepted. 250 and -40 read as the bounds 100 and -10. Reading never shows the error
    // message.
    const Case cases[] = {{"", 0.0},        {"-", 0.0},   {".", 0.0},     {"1,5", 1.5},
                          {"12.25", 12.25}, {"abc", 0.0}, {"250", 100.0}, {"-40", -10.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        edit.setText(c.text);
        EXPECT_EQ(edit.value(), c.value);
    }
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(FloatEditTest, ValueWriteClampsToTheBoundsWithTheErrorMessage) {
    FloatEditModel edit(platform);
    edit.setDigits(2);
    edit.setMax(100.0);
    edit.setMin(10.0);
    platform.boxes.clear();

    // Clamped up to min 10 and formatted with two decimals.
    edit.setValue(5.0); // "[No Text]": clamped without a message
    EXPECT_EQ(edit.text(), "10.00");
    EXPECT_TRUE(platform.boxes.empty());

    edit.setErrorMessage("Value out of range");
    edit.setValue(250.0);
    EXPECT_EQ(edit.text(), "100.00");
    edit.setValue(-1.0);
    EXPECT_EQ(edit.text(), "10.00");
    edit.setValue(42.125);
    EXPECT_EQ(edit.text(), "42.13");
    // Only the writes of 250 and -1 were clamped. 42.125 lay inside the bounds and was only
    // rounded to 42.13.
    ASSERT_EQ(platform.boxes.size(), 2u);
    for (const auto& box : platform.boxes) {
        EXPECT_EQ(box.text, "Value out of range");
        EXPECT_EQ(box.caption, "ZMK_VAV1");
        EXPECT_EQ(box.style, 0u);
    }
}

TEST_F(FloatEditTest, DigitsWriteReformatsAndStopsAtEighteen) {
    FloatEditModel edit(platform);
    // 3.25 at one decimal rounds away from zero to 3.3.
    edit.setValue(3.25);
    EXPECT_EQ(edit.text(), "3.3");
    // The value is read back from the text, so the decimals dropped before stay dropped.
    edit.setDigits(4);
    EXPECT_EQ(edit.text(), "3.3000");
    edit.setValue(3.25);
    EXPECT_EQ(edit.text(), "3.2500");
    // At zero decimals no separator is written.
    edit.setDigits(0);
    EXPECT_EQ(edit.text(), "3");
    edit.setValue(3.25);
    // The request for 25 decimals is capped at 18. The value is read back from the text "3"
    // written at zero decimals, hence "3.000000000000000000".
    edit.setDigits(25);
    EXPECT_EQ(edit.digits(), 18);
    EXPECT_EQ(edit.text(), "3.000000000000000000");
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(FloatEditTest, BoundBeyondTheOtherIsReplacedByItAfterAPlainMessage) {
    FloatEditModel edit(platform);
    edit.setErrorMessage("range!"); // clamping after a bound change never shows the error message
    edit.setMax(100.0);
    edit.setValue(50.0);

    // A min above the max 100 becomes 100. The value 50 is then clamped to 100 without the
    // "range!" message.
    edit.setMin(200.0);
    EXPECT_EQ(edit.min(), 100.0);
    EXPECT_EQ(edit.text(), "100.0");

    edit.setMin(0.0);
    edit.setValue(50.0);
    // A max below the min 0 becomes 0, and the value 50 drops to 0.
    edit.setMax(-5.0);
    EXPECT_EQ(edit.max(), 0.0);
    EXPECT_EQ(edit.text(), "0.0");

    ASSERT_EQ(platform.boxes.size(), 2u);
    EXPECT_EQ(platform.boxes[0].text, "Min-Value has to be less than or equal to Max-Value !");
    EXPECT_EQ(platform.boxes[1].text, "Max-Value has to be greater than or equal to Min-Value !");
    EXPECT_EQ(platform.boxes[0].caption, "ZMK_VAV1");
    EXPECT_EQ(platform.boxes[1].style, 0u);

    // Writing the bound already held changes nothing, even the text.
    edit.setText("junk");
    edit.setMax(0.0);
    edit.setMin(0.0);
    EXPECT_EQ(edit.text(), "junk");
}

TEST_F(FloatEditTest, KeyFilterAcceptsOnlyAWellFormedNumber) {
    struct Case {
        const char* name;
        double min;
        std::uint8_t digits;
        const char* text;
        TextSelection selection;
        char key;
        bool accept;
        const char* replacement; // nullptr: the text is left to the standard handling
        TextSelection newSelection;
    };
    // TextSelection is start then length, as {0, 4} over "4.50" shows. A key typed over a
    // selection replaces it, so a second separator or minus is accepted when it covers the old
    // one. A minus needs min below 0 and the caret at 0. In "separator leaving five decimals", "."
    // at position 1 of "112345" would give five decimals against four allowed. A selection beyond
    // the text does not block a digit.
    const Case cases[] = {
        {"digit", 0, 1, "12", {2, 0}, '3', true, nullptr, {}},
        {"letter", -10, 4, "12", {2, 0}, 'a', false, nullptr, {}},
        {"plus", -10, 4, "12", {0, 0}, '+', false, nullptr, {}},
        {"comma is not the separator", 0, 4, "12", {2, 0}, ',', false, nullptr, {}},
        {"separator", 0, 4, "12", {2, 0}, '.', true, nullptr, {}},
        {"second separator", 0, 4, "1.2", {3, 0}, '.', false, nullptr, {}},
        {"separator over the old one", 0, 4, "1.2", {1, 1}, '.', true, nullptr, {}},
        {"separator with no decimals", 0, 0, "12", {2, 0}, '.', false, nullptr, {}},
        {"fifth decimal", 0, 4, "1.2345", {6, 0}, '6', false, nullptr, {}},
        {"fourth decimal", 0, 4, "1.234", {5, 0}, '5', true, nullptr, {}},
        {"digit over a selected decimal", 0, 4, "1.2345", {5, 1}, '9', true, nullptr, {}},
        {"separator leaving five decimals", 0, 4, "112345", {1, 0}, '.', false, nullptr, {}},
        {"minus with min 0", 0, 4, "", {0, 0}, '-', false, nullptr, {}},
        {"minus first", -10, 4, "5", {0, 0}, '-', true, nullptr, {}},
        {"minus not first", -10, 4, "5", {1, 0}, '-', false, nullptr, {}},
        {"second minus", -10, 4, "-5", {0, 0}, '-', false, nullptr, {}},
        {"minus over the old one", -10, 4, "-5", {0, 1}, '-', true, nullptr, {}},
        {"minus alone", -10, 1, "", {0, 0}, '-', false, "-0", {1, 1}},
        {"minus over all", -10, 1, "12.5", {0, 4}, '-', false, "-0", {1, 1}},
        {"separator alone", 0, 1, "", {0, 0}, '.', false, "0.0", {2, 1}},
        {"backspace", 0, 1, "12", {2, 0}, '\b', true, nullptr, {}},
        {"enter", 0, 1, "12", {2, 0}, '\r', true, nullptr, {}},
        {"selection beyond the text", 0, 1, "1", {7, 3}, '2', true, nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model per case, so min and digits do not carry over between rows.
        FloatEditModel edit(platform);
        edit.setMin(c.min);
        edit.setDigits(c.digits);
        // The filter judges the text and selection it is given, not the model's own text.
        const KeyDecision d = edit.filterKey(c.text, c.selection, c.key);
        EXPECT_EQ(d.accept, c.accept);
        EXPECT_EQ(d.replacesText, c.replacement != nullptr);
        if (c.replacement != nullptr) {
            EXPECT_EQ(d.newText, c.replacement);
            EXPECT_EQ(d.newSelection, c.newSelection);
        }
    }
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(FloatEditTest, KeyFilterUsesTheSystemSeparator) {
    platform.separator = ',';
    FloatEditModel edit(platform);
    EXPECT_FALSE(edit.filterKey("1", {1, 0}, '.').accept);
    EXPECT_TRUE(edit.filterKey("1", {1, 0}, ',').accept);
    // A lone separator still expands to a zero on each side of it, and the decimal zero is
    // selected.
    const KeyDecision alone = edit.filterKey("", {0, 0}, ',');
    EXPECT_EQ(alone.newText, "0,0");
    EXPECT_EQ(alone.newSelection, (TextSelection{2, 1}));
}

TEST_F(FloatEditTest, TypedKeysChangeTheTextAsTheControlWould) {
    FloatEditModel edit(platform);
    edit.setMin(-10.0);
    edit.setDigits(2);
    edit.setText("");
    // Clears the modified flag raised by setText, so the check below sees only what the keys did.
    edit.clearModified();
    // A lone minus becomes "-0" with the zero selected, so the next digit replaces it. This
    // expansion does not count as a modification.
    edit.keyPress('-');
    EXPECT_EQ(edit.text(), "-0");
    EXPECT_EQ(edit.selection(), (TextSelection{1, 1}));
    EXPECT_FALSE(edit.modified());
    // '7' replaces the selected zero, and '.', '2' and '5' follow. '9' would be a third decimal,
    // 'x' is not a number key, and '-' is not at position 0, so these three are refused.
    for (char key : {'7', '.', '2', '5', '9', 'x', '-'})
        edit.keyPress(key);
    EXPECT_EQ(edit.text(), "-7.25");
    EXPECT_TRUE(edit.modified());
    EXPECT_EQ(edit.value(), -7.25);
}

TEST_F(FloatEditTest, EscapeRestoresTheEntryValueAndSelectsAll) {
    FloatEditModel edit(platform);
    edit.setDigits(2);
    edit.setValue(4.5);
    // Records 4.5 as the entry value, which Escape and a refused exit go back to.
    edit.focusEnter();
    edit.setText("77");
    const KeyDecision d = edit.keyPress(escapeKey);
    EXPECT_TRUE(d.accept);
    EXPECT_EQ(edit.text(), "4.50");
    // All four characters of "4.50" are selected.
    EXPECT_EQ(edit.selection(), (TextSelection{0, 4}));
    EXPECT_EQ(d.newText, "4.50");
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(FloatEditTest, LeavingWithAValueOutOfRangeRestoresTheEntryValueAndKeepsTheFocus) {
    FloatEditModel edit(platform);
    edit.setDigits(1);
    edit.setMin(1.0);
    edit.setMax(100.0);
    edit.setErrorMessage("Travel must be 1 to 100");
    edit.setValue(20.0);
    edit.focusEnter();
    // Both texts and the empty one are refused: "" reads as 0, which is below min 1.
    for (const char* text : {"150", "0", ""}) {
        SCOPED_TRACE(text);
        platform.boxes.clear();
        edit.setText(text);
        const FocusExitResult result = edit.focusExit();
        EXPECT_TRUE(result.keepFocus);
        // A refused exit reports one exit event, where an accepted one reports two.
        EXPECT_EQ(result.exitEvents, 1);
        EXPECT_EQ(edit.text(), "20.0");
        EXPECT_EQ(edit.selection(), (TextSelection{0, 4}));
        EXPECT_EQ(boxTexts(), std::vector<std::string>{"Travel must be 1 to 100"});
    }
}

TEST_F(FloatEditTest, LeavingWithAValueInRangeRewritesItInTheControlsFormat) {
    FloatEditModel edit(platform);
    edit.setDigits(3);
    edit.setMax(50.0);
    edit.focusEnter();
    // The comma is read as a separator, and 12.34567 is rewritten at three decimals as 12.346.
    edit.setText("12,34567");
    const FocusExitResult result = edit.focusExit();
    EXPECT_FALSE(result.keepFocus);
    EXPECT_EQ(result.exitEvents, 2);
    EXPECT_EQ(edit.text(), "12.346");
    EXPECT_DOUBLE_EQ(edit.value(), 12.346);

    // Out of range without a message text: refused silently.
    edit.setText("51");
    EXPECT_TRUE(edit.focusExit().keepFocus);
    EXPECT_EQ(edit.text(), "0.000");
    EXPECT_TRUE(platform.boxes.empty());
}

// A NaN value fails the comparisons and is treated as below the minimum.
TEST_F(FloatEditTest, NotANumberIsRefusedAsBelowTheMinimum) {
    FloatEditModel edit(platform);
    edit.setMin(2.0);
    edit.setErrorMessage("bad");
    platform.boxes.clear();
    // Clamped to min 2, with the "bad" message shown.
    edit.setValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(edit.text(), "2.0");
    // A NaN maximum leaves the default max in place.
    edit.setMax(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(edit.max(), 99999999.9);
    // The two NaN writes show exactly one box between them.
    EXPECT_EQ(platform.boxes.size(), 1u);
}

} // namespace
} // namespace zmk::test
