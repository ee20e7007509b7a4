/*
 * Writes the driver log. bindLog points the log path at the base directory. startLog binds it and
 * writes the first line with the append argument false, while logLines passes true, joins a block
 * of lines with CR LF and appends them in one write. Until a path is bound, every entry is
 * dropped. The line helpers and the text helpers below build their text in a LogText buffer, and
 * the text helpers copy the result into a std::string.
 */
#include "driver/log.h"

#include "driver/log_text.h"

#include <cstring>

namespace zmk {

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
    // The entry is joined in a stack buffer (the idle poll logs without allocating); only a block longer
    // than the buffer is joined on the heap.
    std::size_t total = 0;
    // Each line counts two extra bytes for its CR LF, so lines of 10 and 5 characters need 19
    // bytes.
    for (auto line : lines)
        total += line.size() + 2;
    char stackBytes[1024];
    std::string heapBytes;
    char* bytes = stackBytes;
    // A total of exactly 1024 still fits the stack buffer; 1025 or more is joined in heapBytes,
    // which stays alive until writeFile has returned.
    if (total > sizeof stackBytes) {
        heapBytes.resize(total);
        bytes = heapBytes.data();
    }
    std::size_t size = 0;
    for (auto line : lines) {
        std::memcpy(bytes + size, line.data(), line.size());
        size += line.size();
        bytes[size++] = '\r';
        bytes[size++] = '\n';
    }
    ctx.platform.writeFile(ctx.state.driverLog, std::string_view(bytes, size), true);
}

void logLine(DriverContext& ctx, std::string_view line) {
    logLines(ctx, {line});
}

void logEntry(DriverContext& ctx, std::string_view name) {
    LogText line;
    logLine(ctx, line.text(">  ").text(name).text(" ").view());
}

std::string fixedText(double value, int width, int decimals) {
    LogText text;
    return std::string(text.fixed(value, width, decimals).view());
}

std::string intText(std::int64_t value, int width) {
    LogText text;
    return std::string(text.integer(value, width).view());
}

std::string boolText(bool value, int width) {
    LogText text;
    return std::string(text.boolean(value, width).view());
}

std::string hexText(std::uint32_t value) {
    LogText text;
    return std::string(text.hex(value).view());
}

} // namespace zmk
