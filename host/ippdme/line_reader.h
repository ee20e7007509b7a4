#pragma once
// Splits the client's byte stream into lines. A line ends with <LF>; one <CR> before it is dropped (the
// standard's terminator is <CR><LF>; a bare <LF> is taken as well). A line longer than the limit is not
// kept: its first characters and its length are reported once its end arrives, and the bytes in between
// are dropped as they come, so memory stays bounded whatever the client sends.

#include "line_parser.h"

#include <cstddef>
#include <optional>
#include <string>

namespace ippdme {

struct LineEvent {
    bool overlong = false;
    std::string text;       // the line (overlong: its first characters)
    std::size_t length = 0; // the line's length without terminator
};

class LineReader {
public:
    explicit LineReader(std::size_t maxLength = maxLineLength) : maxLength_(maxLength) {}

    void feed(const char* data, std::size_t size);
    // The next complete line, or nullopt when none has arrived.
    std::optional<LineEvent> next();
    // Bytes held (a partial line and lines not yet taken).
    std::size_t buffered() const { return buffer_.size() - start_; }
    void reset();

private:
    std::size_t maxLength_;
    std::string buffer_;
    std::size_t start_ = 0;   // where the next line begins in buffer_
    std::size_t scanned_ = 0; // buffer_ before this holds no <LF> of the current line
    bool discarding_ = false;
    std::string head_;
    std::size_t discarded_ = 0;
    char lastDiscarded_ = 0;
    std::optional<LineEvent> ready_;
};

} // namespace ippdme
