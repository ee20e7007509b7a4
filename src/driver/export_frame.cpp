#include "driver/export_frame.h"

#include "controller/server_objects.h"
#include "driver/log.h"
#include "driver/operator_messages.h"

namespace zmk {

void reportExportFailure(DriverContext& ctx, const ExportInfo& info,
                         const std::exception_ptr& failure) noexcept {
    try {
        std::string text;
        bool serverFailure = false;
        try {
            std::rethrow_exception(failure);
        } catch (const ServerCallFailed& e) {
            text = serverFailureText(ctx.platform, e);
            serverFailure = true;
        } catch (const std::exception& e) {
            text = std::string("failed: ") + e.what();
        } catch (...) {
            text = "failed";
        }
        // Logged before the box, so the log has it even while the operator has not answered.
        logLine(ctx, "   " + std::string(info.name) + ": " + text);
        if (serverFailure && info.showsServerFailure)
            showWarning(ctx, text);
    } catch (...) {
        // Reporting must not throw across the export boundary; the export still returns its failure value.
    }
}

void reportRefusedReentry(DriverContext& ctx, const ExportInfo& info) noexcept {
    DriverState& st = ctx.state;
    if (st.lastRefusedExport == &info)
        return;
    st.lastRefusedExport = &info;
    try {
        const std::string_view running =
            st.runningExport != nullptr ? st.runningExport->name : "another call";
        logLine(ctx,
                "   " + std::string(info.name) + " refused: " + std::string(running) + " has not returned");
    } catch (...) {
    }
}

} // namespace zmk
