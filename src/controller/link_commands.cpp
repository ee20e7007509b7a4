/*
 * Brings up the controller through the server objects kept in ctx.state: openLink makes the link
 * that every later step passes to its objects, so it comes first; initStatusObjects attaches the
 * assessor and position objects; both configure steps share one configuration object made on first
 * use. A nonzero out flag from the server means success, and each refusal ends the step with the
 * code from that object's last-error query. releaseServerObjects drops all nine references.
 */
#include "controller/link_commands.h"

#include "controller/command_routine.h"

#include <optional>

namespace zmk {
namespace {

// Text-only form, so each prefix passed here ends in a colon and four blanks.
std::int32_t linkFailure(DriverContext& ctx, std::string_view prefix) {
    return reportLastError(ctx, ctx.state.linkObject.get(), MessageForm::text, prefix);
}

// The configuration object is created and initialised with the machine setup file by whichever of the
// configuration and metrology steps runs first; a failed initialise leaves it uninitialised for good.
// Gives the code to end the step with when the initialise failed (0 when the server reported no code).
std::optional<std::int32_t> ensureConfigurationObject(DriverContext& ctx,
                                                      std::string_view initialiseMessage) {
    DriverState& st = ctx.state;
    if (st.configurationObject)
        return std::nullopt;
    st.configurationObject = createConfiguration(ctx.platform);
    Bstr setupFile(ctx.platform.toWideText(st.machineSetupFileName));
    std::int32_t ok = 0;
    check(st.configurationObject->initialiseObject(st.linkObject.get(), setupFile.get(), 1, 0, &ok),
          "UCC_configuration.initialiseObject");
    if (ok != 0)
        return std::nullopt;
    return reportLastError(ctx, st.configurationObject.get(), MessageForm::codeAndText, initialiseMessage);
}

// Configuration failures show the code before the text, where link and position-object failures
// show the text alone.
std::int32_t configurationFailure(DriverContext& ctx, std::string_view prefix) {
    return reportLastError(ctx, ctx.state.configurationObject.get(), MessageForm::codeAndText, prefix);
}

} // namespace

std::int32_t openLink(DriverContext& ctx) {
    DriverState& st = ctx.state;
    st.linkObject = createLink(ctx.platform);
    std::int32_t ok = 0;
    check(st.linkObject->Open(&ok), "UCC_link.Open");
    if (ok == 0)
        return linkFailure(ctx, "Error in UCC_link.Open:    ");
    std::int16_t found = 0;
    check(st.linkObject->SearchAndSetAddress(&found), "UCC_link.SearchAndSetAddress");
    // Unlike the other calls, success here is a nonzero 16-bit found value.
    if (found == 0)
        return linkFailure(ctx, "Error in UCC_link.Searchand SetAddress:    ");
    // Cleared so that a Reset which leaves the flag unwritten counts as a failure instead of
    // carrying over Open's success.
    ok = 0;
    check(st.linkObject->Reset(&ok), "UCC_link.Reset");
    if (ok == 0)
        return linkFailure(ctx, "Error in UCC_link.Reset:    ");
    return 0;
}

std::int32_t initStatusObjects(DriverContext& ctx) {
    DriverState& st = ctx.state;
    // Made only once, but attached to the current link on every call.
    if (!st.mcuAssessorObject)
        st.mcuAssessorObject = createMcuAssessor(ctx.platform);
    check(st.mcuAssessorObject->attach(st.linkObject.get()), "UCC_MCUAssessor.attach");
    if (!st.positionStatusObject)
        st.positionStatusObject = createAxisPositionAndStatus(ctx.platform);
    std::int32_t ok = 0;
    check(st.positionStatusObject->initialise(st.linkObject.get(), &ok),
          "UCC_axis_position_and_status.initialise");
    if (ok != 0)
        return 0;
    return reportLastError(ctx, st.positionStatusObject.get(), MessageForm::text,
                           "Error in Initialise Position and Status Object:    ");
}

std::int32_t configureController(DriverContext& ctx) {
    // The optional is tested for presence, not value, so a failed initialise whose code is 0 still
    // ends the step, returning 0 without configuring.
    if (auto code = ensureConfigurationObject(ctx, "Error in configuration controller 1 is: "))
        return *code;
    std::int32_t ok = 0;
    check(ctx.state.configurationObject->configureController(&ok), "UCC_configuration.configureController");
    if (ok == 0)
        return configurationFailure(ctx, "Error in configuration controller 2 is: ");
    return 0;
}

std::int32_t configureMetrology(DriverContext& ctx) {
    if (auto code = ensureConfigurationObject(ctx, "Error in ConfigureForMetrology 1 is: "))
        return *code;
    std::int32_t ok = 0;
    check(ctx.state.configurationObject->configureForMetrology(&ok),
          "UCC_configuration.configureForMetrology");
    if (ok == 0)
        return configurationFailure(ctx, "Error in ConfigureForMetrology 2 is: ");
    return 0;
}

void releaseServerObjects(DriverContext& ctx) {
    DriverState& st = ctx.state;
    // Each reset does nothing on an empty holder; the link is dropped last, after every object it
    // was passed to.
    st.headObject.reset();
    st.positionStatusObject.reset();
    st.homeObject.reset();
    st.homingObject.reset();
    st.calibrationObject.reset();
    st.calibrationInformationObject.reset();
    st.mcuAssessorObject.reset();
    st.configurationObject.reset();
    st.linkObject.reset();
}

} // namespace zmk
