#pragma once
// The shape every controller command routine shares: create the command object, execute it with the
// link and the command's values; on refusal read the code with the command error query, show the
// warning (prefix, code, three blanks, the server's text) and return the code. The object is released on
// every path, including a failing server call, which throws ServerCallFailed.

#include "controller/command_messages.h"
#include "controller/server_objects.h"
#include "driver/driver_context.h"
#include "driver/operator_messages.h"

#include <string_view>

namespace zmk {

template <class Command, class... Args>
std::int32_t runCommand(DriverContext& ctx, ComPtr<Command> command, std::string_view prefix, Args... args) {
    std::int32_t ok = 0;
    checkOn<Command>(command->execute(ctx.state.linkObject.get(), args..., &ok), "execute");
    if (ok != 0)
        return 0;
    std::int32_t code = 0;
    checkOn<Command>(command->errorCode(&code), "errorCode");
    return reportCommandError(ctx, prefix, code);
}

// How a long-lived object's failure is worded: prefix + text, or prefix + code + three blanks + text.
enum class MessageForm { text, codeAndText };

// Reads the object's last-error code, shows the warning in the given form and returns the code.
template <class Object>
std::int32_t reportLastError(DriverContext& ctx, Object* object, MessageForm form, std::string_view prefix) {
    std::int32_t code = 0;
    checkOn<Object>(object->lastError(&code), "lastError");
    showWarning(ctx,
                form == MessageForm::text ? textMessage(ctx, prefix, code) : codeMessage(ctx, prefix, code));
    return code;
}

} // namespace zmk
