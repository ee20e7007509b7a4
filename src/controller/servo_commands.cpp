#include "controller/servo_commands.h"

#include "controller/command_messages.h"
#include "controller/server_objects.h"
#include "driver/operator_messages.h"

namespace zmk {
namespace {

// The shape every command routine shares: execute with the link and the command's values; on refusal
// read the code, warn, and return it. The command object is released on every path.
template <class Command, class... Args>
std::int32_t runCommand(DriverContext& ctx, ComPtr<Command> command, std::string_view prefix,
                        const char* what, Args... args) {
    std::int32_t ok = 0;
    check(command->execute(ctx.state.linkObject.get(), args..., &ok), what);
    if (ok != 0)
        return 0;
    std::int32_t code = 0;
    check(command->errorCode(&code), what);
    return reportCommandError(ctx, prefix, code);
}

} // namespace

std::int32_t disengageServo(DriverContext& ctx) {
    auto command = createDisengageServoMotors(ctx.platform);
    std::int32_t ok = 0;
    check(command->execute(ctx.state.linkObject.get(), &ok), "UCC_cmd_disengage_servo_motors.execute");
    if (ok != 0)
        return 0;
    std::int32_t code = 0;
    check(command->errorCode(&code), "UCC_cmd_disengage_servo_motors.errorCode");
    const std::string& override =
        ctx.state.operatorTextReplacements[static_cast<std::size_t>(OperatorText::errorDisengageServo)];
    const std::string prefix = override.empty() ? std::string("Error in disengage servo: ") : override + ": ";
    return reportCommandError(ctx, prefix, code);
}

std::int32_t engageServo(DriverContext& ctx) {
    return runCommand(ctx, createEngageServoMotors(ctx.platform),
                      "Error in engage motors is: ", "UCC_cmd_engage_servo_motors");
}

std::int32_t enterPositionalTolerance(DriverContext& ctx, double tolerance) {
    return runCommand(ctx, createEnterPositionalTolerance(ctx.platform),
                      "Error in positional tolerance is: ", "UCC_cmd_enter_positional_tolerance", tolerance);
}

std::int32_t setPartDatum(DriverContext& ctx, std::uint8_t axis, double value) {
    return runCommand(ctx, createSetPartDatum(ctx.platform),
                      "Error in Set Part Datum: ", "UCC_cmd_set_part_datum", axis, value);
}

} // namespace zmk
