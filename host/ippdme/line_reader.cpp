/*
 * Cuts a byte stream into lines ended by LF, dropping a CR just before the LF. feed() appends
 * bytes and next() returns one LineEvent per call; start_ marks the first unconsumed byte and
 * scanned_ how far the LF search has got, so no byte is searched twice. A line longer than
 * maxLength_ is reported once as overlong with its first 32 characters and its length; with no LF
 * within maxLength_+1 bytes the reader switches to discarding, and feed() counts bytes up to the
 * LF and leaves the event in ready_.
 */
#include "line_reader.h"

#include <algorithm>
#include <cstring>

namespace ippdme {

namespace {
constexpr std::size_t headLength = 32;
}

void LineReader::feed(const char* data, std::size_t size) {
    if (discarding_) {
        const void* lf = size ? std::memchr(data, '\n', size) : nullptr;
        if (!lf) {
            discarded_ += size;
            // Keeps the chunk's last byte so a CR and LF split across two feeds still count as one
            // terminator.
            if (size)
                lastDiscarded_ = data[size - 1];
            return;
        }
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - data);
        discarded_ += at;
        // The line's length does not count the <CR> of its terminator.
        if ((at > 0 ? data[at - 1] : lastDiscarded_) == '\r')
            --discarded_;
        ready_ = LineEvent{true, head_, discarded_};
        discarding_ = false;
        data += at + 1;
        size -= at + 1;
    }
    // Drop what has been taken before growing the buffer.
    if (start_ > 0 && start_ * 2 >= buffer_.size()) {
        buffer_.erase(0, start_);
        scanned_ -= start_;
        start_ = 0;
    }
    buffer_.append(data, size);
}

std::optional<LineEvent> LineReader::next() {
    if (ready_) {
        auto event = std::move(ready_);
        ready_.reset();
        return event;
    }
    const std::size_t lf = buffer_.find('\n', scanned_);
    if (lf == std::string::npos) {
        scanned_ = buffer_.size();
        // The extra byte leaves room for a line of exactly maxLength_ characters whose CR has
        // arrived but not yet its LF.
        if (buffer_.size() - start_ > maxLength_ + 1) {
            // Too long already: keep its head, drop the rest until its end comes.
            head_ = buffer_.substr(start_, headLength);
            discarded_ = buffer_.size() - start_;
            lastDiscarded_ = buffer_.back();
            discarding_ = true;
            buffer_.clear();
            start_ = scanned_ = 0;
        }
        return std::nullopt;
    }
    std::size_t end = lf;
    if (end > start_ && buffer_[end - 1] == '\r')
        --end;
    LineEvent event;
    event.length = end - start_;
    if (event.length > maxLength_) {
        event.overlong = true;
        event.text = buffer_.substr(start_, headLength);
    } else {
        event.text = buffer_.substr(start_, end - start_);
    }
    start_ = scanned_ = lf + 1;
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = scanned_ = 0;
    }
    return event;
}

void LineReader::reset() {
    buffer_.clear();
    start_ = scanned_ = 0;
    discarding_ = false;
    head_.clear();
    discarded_ = 0;
    lastDiscarded_ = 0;
    ready_.reset();
}

} // namespace ippdme
