#pragma once
// The driver log: one text file, opened, written and closed for every entry, CR LF line ends. An entry
// that cannot be written is dropped silently.

#include "driver/driver_context.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zmk {

inline constexpr std::string_view logFileName = "LOG\\ZMK_VAV1.LOG";

// Binds the log to driverBaseDir + "LOG\ZMK_VAV1.LOG". Creating empties an existing log.
void bindLog(DriverContext& ctx);
void startLog(DriverContext& ctx, std::string_view firstLine);

// Appends one line (or a block of lines written in one open/close) to the bound log.
void logLine(DriverContext& ctx, std::string_view line);
void logLines(DriverContext& ctx, std::initializer_list<std::string_view> lines);
// The entry line of an exported function: ">  " + name + one blank.
void logEntry(DriverContext& ctx, std::string_view name);

// Fixed-width text forms of the log lines.
std::string fixedText(double value, int width, int decimals); // right-aligned, exactly `decimals`
std::string intText(std::int64_t value, int width = 0);       // right-aligned in `width`
std::string boolText(bool value, int width = 0);              // "TRUE"/"FALSE", right-aligned
std::string hexText(std::uint32_t value);                     // 8 upper-case hex digits

} // namespace zmk
