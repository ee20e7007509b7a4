#pragma once
// The frame every exported function runs in. It is the failure boundary (nothing thrown inside the
// driver reaches the host: the export returns its failure value, and a failed controller-server call is
// logged, at start-up also shown) and it keeps the re-entry rule: a message box runs a nested message
// loop, so a host timer can call the driver while another export waits on a box. Such a call is allowed
// to answer from the driver state, but one that would change the driver or the controller is refused.

#include "driver/driver_context.h"

#include <exception>
#include <string>
#include <string_view>

namespace zmk {

class ServerCallFailed;

enum class ExportEffect {
    answers, // reads driver state (or does nothing): answers also when re-entered
    changes, // changes the driver or the controller: refused when re-entered
};

struct ExportInfo {
    std::string_view name;
    ExportEffect effect;
    // A failed server call is also shown to the operator in a warning box (start-up).
    bool showsServerFailure = false;
};

// Logs (and for a start-up also shows) the failure that ended an export. Never throws.
void reportExportFailure(DriverContext& ctx, const ExportInfo& info,
                         const std::exception_ptr& failure) noexcept;
// Logs that a re-entered export was refused (once while the same export keeps being refused). Never throws.
void reportRefusedReentry(DriverContext& ctx, const ExportInfo& info) noexcept;

// Marks an export as running for the lifetime of the object; a nested one as re-entered.
class ExportScope {
public:
    ExportScope(DriverState& state, const ExportInfo& info)
        : state_(state), outer_(state.runningExport == nullptr), wasReentered_(state.exportReentered) {
        if (outer_) {
            state_.runningExport = &info;
            state_.lastRefusedExport = nullptr;
        } else {
            state_.exportReentered = true;
        }
    }
    ~ExportScope() {
        if (outer_) {
            state_.runningExport = nullptr;
            state_.lastRefusedExport = nullptr;
        } else {
            state_.exportReentered = wasReentered_;
        }
    }
    ExportScope(const ExportScope&) = delete;
    ExportScope& operator=(const ExportScope&) = delete;

private:
    DriverState& state_;
    bool outer_;
    bool wasReentered_;
};

// Runs the body of one export and gives its result, or `failure` when the call is a refused re-entry
// or the body throws.
template <typename R, typename Body>
R runExport(DriverContext& ctx, const ExportInfo& info, R failure, Body&& body) noexcept {
    if (ctx.state.runningExport != nullptr && info.effect == ExportEffect::changes) {
        reportRefusedReentry(ctx, info);
        return failure;
    }
    ExportScope scope(ctx.state, info);
    try {
        return body();
    } catch (...) {
        reportExportFailure(ctx, info, std::current_exception());
    }
    return failure;
}

} // namespace zmk
