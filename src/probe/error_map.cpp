// The controller's machine error map: a fresh error-correction object per call, initialised with the
// machine setup file, switched off or on (or only asked), and its reported value handed to the host.

#include "controller/command_messages.h"
#include "controller/server_objects.h"
#include "driver/api.h"
#include "driver/operator_messages.h"

namespace zmk::api {

std::int32_t calErrorMap(DriverContext& ctx, std::int32_t mode) {
    if (!ctx.state.driverInitialised)
        return 0;
    // Released when this call ends, on every path.
    const ComPtr<IErrorCorrections> corrections = createErrorCorrections(ctx.platform);
    const Bstr fileName(ctx.platform.toWideText(ctx.state.machineSetupFileName));
    std::int32_t initialised = 0;
    check(corrections->initialise(fileName.get(), &initialised), "error corrections initialise");
    if (initialised == 0) {
        // The object has no error query; the refusal is always reported as code -1.
        constexpr std::int32_t refused = -1;
        showWarning(ctx, codeMessage(ctx, "Error in VAV1_EnableErrorMap: ", refused));
        return refused;
    }
    if (mode == 0 || mode == 1)
        check(corrections->enable(mode), "error corrections enable");
    std::int32_t state = 0;
    check(corrections->readState(&state), "error corrections read state");
    return state;
}

} // namespace zmk::api
