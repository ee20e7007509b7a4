#pragma once
// The session log: every line in and out with a time stamp, plus the server's notes (connections,
// details of errors). One line per entry:
//     2026-12-12 22:10:15.123  < 00001 StartSession()
//     2026-12-12 22:10:15.124  > 00001 &
//     2026-12-12 22:10:15.124  - client 127.0.0.1:50234 connected
// Bytes outside printable ASCII are written as \xNN, and a line longer than 400 characters is cut with
// its full length noted, so a hostile client cannot fill the log with one line.

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace ippdme {

class SessionLog {
public:
    SessionLog() = default;
    ~SessionLog();
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    // Appends to the file (created when missing). False when it cannot be opened.
    bool open(const std::string& path);
    // Also (or only) hands every entry to a sink, e.g. the console or a test.
    void setSink(std::function<void(std::string_view)> sink) { sink_ = std::move(sink); }

    void received(std::string_view line) { write('<', line); }
    void sent(std::string_view line) { write('>', line); }
    void note(std::string_view text) { write('-', text); }

    // The printable form of a line as the log writes it.
    static std::string printable(std::string_view line);

private:
    void write(char direction, std::string_view text);

    std::FILE* file_ = nullptr;
    std::function<void(std::string_view)> sink_;
};

} // namespace ippdme
