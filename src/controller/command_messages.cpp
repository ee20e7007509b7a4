/*
 * Builds controller-failure warnings from a prefix, the numeric code and the server's text for
 * that code.
 */
#include "controller/command_messages.h"

#include "controller/server_objects.h"
#include "driver/operator_messages.h"

namespace zmk {

std::string codeMessage(DriverContext& ctx, std::string_view prefix, std::int32_t code) {
    // Prefix "E " and code 7 give "E 7   " followed by the text.
    return std::string(prefix) + std::to_string(code) + "   " + errorText(ctx.platform, code);
}

std::string textMessage(DriverContext& ctx, std::string_view prefix, std::int32_t code) {
    return std::string(prefix) + errorText(ctx.platform, code);
}

std::int32_t reportCommandError(DriverContext& ctx, std::string_view prefix, std::int32_t code) {
    showWarning(ctx, codeMessage(ctx, prefix, code));
    return code;
}

} // namespace zmk
