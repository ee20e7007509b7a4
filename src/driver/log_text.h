#pragma once
// One log line built in a fixed buffer: text pieces and the fixed-width number forms of the log, appended
// in order without touching the heap, so that the idle poll can log without allocating.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zmk {

class LogText {
public:
    // The longest line the driver writes is about 230 characters even with extreme values (a number
    // takes at most 28 characters: fixed notation stops at 1e20). Text beyond the capacity is cut off.
    static constexpr std::size_t capacity = 512;

    LogText() = default;
    LogText(const LogText&) = delete;
    LogText& operator=(const LogText&) = delete;

    LogText& text(std::string_view piece);
    // Right-aligned in at least `width` characters with exactly `decimals` decimals (0 to 60); a
    // non-finite value is "Nan", "+Inf" or "-Inf", one of magnitude 1e20 or more is in exponent form.
    LogText& fixed(double value, int width, int decimals);
    LogText& integer(std::int64_t value, int width = 0); // right-aligned in `width`
    LogText& boolean(bool value, int width = 0);         // "TRUE"/"FALSE", right-aligned
    LogText& hex(std::uint32_t value);                   // 8 upper-case hex digits

    std::string_view view() const { return {data_, size_}; }

private:
    LogText& padded(std::string_view piece, int width);

    char data_[capacity];
    std::size_t size_ = 0;
};

} // namespace zmk
