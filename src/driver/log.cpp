#include "driver/log.h"

#include <cmath>
#include <cstdio>

namespace zmk {
namespace {

std::string padLeft(std::string text, int width) {
    if (width > 0 && text.size() < static_cast<std::size_t>(width))
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

} // namespace

void bindLog(DriverContext& ctx) {
    ctx.state.driverLog = ctx.state.driverBaseDir + std::string(logFileName);
}

void startLog(DriverContext& ctx, std::string_view firstLine) {
    bindLog(ctx);
    std::string bytes(firstLine);
    bytes += "\r\n";
    ctx.platform.writeFile(ctx.state.driverLog, bytes, false);
}

void logLines(DriverContext& ctx, std::initializer_list<std::string_view> lines) {
    if (ctx.state.driverLog.empty())
        return; // not bound yet: the entry is lost
    std::string bytes;
    for (auto line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    ctx.platform.writeFile(ctx.state.driverLog, bytes, true);
}

void logLine(DriverContext& ctx, std::string_view line) {
    logLines(ctx, {line});
}

void logEntry(DriverContext& ctx, std::string_view name) {
    std::string line = ">  ";
    line += name;
    line += ' ';
    logLine(ctx, line);
}

std::string fixedText(double value, int width, int decimals) {
    char buffer[64];
    if (!std::isfinite(value))
        return padLeft(std::isnan(value) ? "Nan" : (value > 0 ? "+Inf" : "-Inf"), width);
    // Beyond 1e20 fixed notation would need hundreds of characters; such values are not positions.
    if (std::fabs(value) >= 1e20) {
        std::snprintf(buffer, sizeof buffer, "%.*E", decimals, value);
        return padLeft(buffer, width);
    }
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return padLeft(buffer, width);
}

std::string intText(std::int64_t value, int width) {
    return padLeft(std::to_string(value), width);
}

std::string boolText(bool value, int width) {
    return padLeft(value ? "TRUE" : "FALSE", width);
}

std::string hexText(std::uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(value));
    return buffer;
}

} // namespace zmk
