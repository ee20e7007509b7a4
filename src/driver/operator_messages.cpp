/*
 * Picks an operator text and shows it in a modal box. operatorText returns the non-empty
 * replacement held at the enum's index, else the table default. Both box helpers pass the same
 * caption and differ only in style.
 */
#include "driver/operator_messages.h"

namespace zmk {

std::string operatorText(const OperatorTextReplacements& replacements, OperatorText which) {
    const auto index = static_cast<std::size_t>(which);
    if (!replacements[index].empty())
        return replacements[index];
    return std::string(operatorTextTable[index].defaultText);
}

void showWarning(DriverContext& ctx, std::string_view text) {
    ctx.platform.messageBox(text, messageCaption, warningStyle);
}

int askYesNo(DriverContext& ctx, std::string_view text) {
    return ctx.platform.messageBox(text, messageCaption, questionStyle);
}

void showOperatorText(DriverContext& ctx, OperatorText which) {
    showWarning(ctx, operatorText(ctx.state.operatorTextReplacements, which));
}

} // namespace zmk
