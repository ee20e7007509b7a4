// The numeric edit control's model under random key sequences, selections, focus changes and bound
// changes: the text never holds more decimals than Digits, the selection stays inside the text, and after
// every focus exit the text converts to a value within [Min, Max] (bounds the control's decimals can show).

#include "fake_platform.h"
#include "fuzz_check.h"
#include "support/decimal.h"
#include "ui/float_edit_model.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace {

// A bound the control can show: a whole number of units of its last decimal (at most ten significant
// digits), read from its decimal text so that the text shown at the bound reads as the bound exactly.
double boundFor(FuzzedDataProvider& input, int digits, char separator) {
    const auto units = input.ConsumeIntegralInRange<std::int64_t>(-9'999'999'999, 9'999'999'999);
    std::string text = std::to_string(units < 0 ? -units : units);
    if (digits > 0) {
        if (text.size() <= static_cast<std::size_t>(digits))
            text.insert(0, static_cast<std::size_t>(digits) + 1 - text.size(), '0');
        text.insert(text.size() - static_cast<std::size_t>(digits), 1, separator);
    }
    return zmk::parseDecimal((units < 0 ? "-" : "") + text, separator).value();
}

std::size_t decimalsOf(const std::string& text, char separator) {
    const auto pos = text.find(separator);
    return pos == std::string::npos ? 0 : text.size() - pos - 1;
}

// The bound is shown exactly with the control's decimals (a bound finer than Digits may have no text
// within the range at all).
bool shownExactly(double bound, int digits, char separator) {
    return zmk::NmStrToFloat(zmk::formatFixed(bound, digits, separator), separator) == bound;
}

void checkShape(const zmk::FloatEditModel& model) {
    const std::string& text = model.text();
    FUZZ_CHECK(decimalsOf(text, model.separator()) <= model.digits());
    FUZZ_CHECK(model.selection().start <= text.size());
    FUZZ_CHECK(model.selection().length <= text.size() - model.selection().start);
    FUZZ_CHECK(model.min() <= model.max());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    zmk::test::FakePlatform platform;
    platform.separator = input.ConsumeBool() ? ',' : '.';
    zmk::FloatEditModel model(platform);
    if (input.ConsumeBool())
        model.setErrorMessage("out of range");
    const char keys[] = {'0', '1', '5', '9', '-', '.', ',', zmk::escapeKey, '\b', 'e', ' ', '+'};

    int steps = 0;
    while (input.remaining_bytes() > 0 && ++steps < 400) {
        switch (input.ConsumeIntegralInRange(0, 9)) {
        case 0:
        case 1:
        case 2:
            model.keyPress(input.PickValueInArray(keys));
            break;
        case 3:
            model.keyPress(static_cast<char>(input.ConsumeIntegral<std::uint8_t>()));
            break;
        case 4: {
            const auto start = input.ConsumeIntegralInRange<std::size_t>(0, 30);
            model.setSelection({start, input.ConsumeIntegralInRange<std::size_t>(0, 30)});
            break;
        }
        case 5:
            model.focusEnter();
            break;
        case 6: {
            model.focusExit();
            const double value = zmk::NmStrToFloat(model.text(), model.separator());
            if (shownExactly(model.min(), model.digits(), model.separator()) &&
                shownExactly(model.max(), model.digits(), model.separator()))
                FUZZ_CHECK(value >= model.min() && value <= model.max());
            break;
        }
        case 7:
            model.setDigits(input.ConsumeIntegralInRange<std::uint8_t>(0, 20));
            break;
        case 8: {
            const double bound = boundFor(input, model.digits(), model.separator());
            if (input.ConsumeBool())
                model.setMin(bound);
            else
                model.setMax(bound);
            break;
        }
        case 9:
            model.setValue(boundFor(input, model.digits(), model.separator()));
            break;
        }
        checkShape(model);
        platform.boxes.clear();
    }
    return 0;
}
