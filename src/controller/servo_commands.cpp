/*
 * Runs single controller commands: each routine creates its command object and hands it to
 * runCommand with a warning prefix and any arguments, then returns runCommand's result. A failed
 * creation throws ServerCallFailed, so runCommand is never reached.
 */
#include "controller/servo_commands.h"

#include "controller/command_routine.h"
#include "controller/server_objects.h"
#include "driver/operator_messages.h"

namespace zmk {

std::int32_t disengageServo(DriverContext& ctx) {
    // A replacement text T for this message gives the prefix T + ": ".
    const std::string& replacement =
        ctx.state.operatorTextReplacements[static_cast<std::size_t>(OperatorText::errorDisengageServo)];
    // A replacement "Servo fault" gives "Servo fault: "; an empty replacement keeps the built-in
    // prefix.
    const std::string prefix =
        replacement.empty() ? std::string("Error in disengage servo: ") : replacement + ": ";
    return runCommand(ctx, createDisengageServoMotors(ctx.platform), prefix);
}

std::int32_t engageServo(DriverContext& ctx) {
    return runCommand(ctx, createEngageServoMotors(ctx.platform), "Error in engage motors is: ");
}

std::int32_t enterPositionalTolerance(DriverContext& ctx, double tolerance) {
    return runCommand(ctx, createEnterPositionalTolerance(ctx.platform),
                      "Error in positional tolerance is: ", tolerance);
}

std::int32_t setPartDatum(DriverContext& ctx, std::uint8_t axis, double value) {
    return runCommand(ctx, createSetPartDatum(ctx.platform), "Error in Set Part Datum: ", axis, value);
}

} // namespace zmk
