// What happens when the library is loaded and unloaded.

#include "controller/link_commands.h"
#include "driver/api.h"
#include "driver/base_directory.h"
#include "support/language_text.h"

namespace zmk::api {

void onLoad(DriverContext& ctx) {
    ctx.state.driverBaseDir = baseDirectoryFor(ctx.platform.executableDirectory());
    ctx.state.language = loadLanguageSettings(ctx.platform, ctx.state.driverBaseDir);
}

void onUnload(DriverContext& ctx) {
    releaseServerObjects(ctx);
    ctx.state.calibrationParameters = {};
    ctx.state.calibrationResults = {};
}

} // namespace zmk::api
