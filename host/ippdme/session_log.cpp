/*
 * Writes session log entries: write() builds one line from a local time stamp with milliseconds, a
 * direction character and the escaped text, then appends it to the open file, flushing after each
 * entry, and hands the same line to the sink. Either target may be missing; with neither, write()
 * returns before formatting anything.
 */
#include "session_log.h"

#include <chrono>
#include <ctime>

namespace ippdme {

namespace {

constexpr std::size_t maxLoggedCharacters = 400;

std::string timeStamp() {
    const auto now = std::chrono::system_clock::now();
    const auto seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char buffer[48];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    // The date and time take 19 characters, so the milliseconds are appended after them,
    // zero-padded to three digits; 7 ms gives ".007".
    std::snprintf(buffer + n, sizeof buffer - n, ".%03d", static_cast<int>(millis));
    return buffer;
}

} // namespace

SessionLog::~SessionLog() {
    if (file_)
        std::fclose(file_);
}

bool SessionLog::open(const std::string& path) {
    // Reopening closes the previous file first; if the new path fails to open, file_ stays null
    // and only the sink, if set, still receives entries.
    if (file_)
        std::fclose(file_);
    file_ = std::fopen(path.c_str(), "ab");
    return file_ != nullptr;
}

std::string SessionLog::printable(std::string_view line) {
    std::string text;
    const std::size_t shown = std::min(line.size(), maxLoggedCharacters);
    text.reserve(shown + 32);
    for (std::size_t i = 0; i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        // The backslash is escaped as well, so a literal "\x41" in a line cannot be mistaken for
        // an escaped byte; a tab, for instance, is written as \x09.
        if (c >= 32 && c <= 126 && c != '\\') {
            text += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            text += escape;
        }
    }
    if (line.size() > shown)
        text += " ... (" + std::to_string(line.size()) + " characters)";
    return text;
}

void SessionLog::write(char direction, std::string_view text) {
    if (!file_ && !sink_)
        return;
    std::string entry = timeStamp();
    entry += "  ";
    entry += direction;
    entry += ' ';
    entry += printable(text);
    if (file_) {
        std::fwrite(entry.data(), 1, entry.size(), file_);
        std::fputc('\n', file_);
        std::fflush(file_);
    }
    if (sink_)
        sink_(entry);
}

} // namespace ippdme
