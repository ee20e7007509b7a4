/*
 * Fills a fixed 512-byte buffer from left to right. Each number form formats into a local array
 * with std::to_chars and goes through padded, which adds leading blanks to right-align the piece,
 * then through text, which copies only what fits. An overlong line is cut off rather than failing,
 * and size_ never passes capacity.
 */
#include "driver/log_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace zmk {

LogText& LogText::text(std::string_view piece) {
    // Because size_ never exceeds capacity, capacity - size_ cannot wrap; once the buffer is full,
    // a piece copies 0 bytes.
    const std::size_t n = std::min(piece.size(), capacity - size_);
    std::memcpy(data_ + size_, piece.data(), n);
    size_ += n;
    return *this;
}

LogText& LogText::padded(std::string_view piece, int width) {
    if (width > 0 && piece.size() < static_cast<std::size_t>(width)) {
        // With width 6, "1.5" gets 3 blanks; the blanks are also capped at the remaining room. A
        // piece longer than the width gets no blanks and is not shortened.
        const std::size_t blanks = std::min(static_cast<std::size_t>(width) - piece.size(), capacity - size_);
        std::memset(data_ + size_, ' ', blanks);
        size_ += blanks;
    }
    return text(piece);
}

LogText& LogText::fixed(double value, int width, int decimals) {
    if (!std::isfinite(value))
        return padded(std::isnan(value) ? "Nan" : (value > 0 ? "+Inf" : "-Inf"), width);
    decimals = std::clamp(decimals, 0, 60);
    // Both forms give the digits printf gives for "%.*f" and "%.*E": the value correctly rounded.
    char digits[128];
    if (std::fabs(value) >= 1e20) {
        // Beyond 1e20 fixed notation would need hundreds of characters; such values are not positions.
        const auto result =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, decimals);
        // to_chars writes a lower-case 'e', which is upper-cased here: 1.5e21 with 2 decimals
        // gives "1.50E+21".
        char* exponent = std::find(digits, result.ptr, 'e');
        if (exponent != result.ptr)
            *exponent = 'E';
        return padded({digits, static_cast<std::size_t>(result.ptr - digits)}, width);
    }
    const auto result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    return padded({digits, static_cast<std::size_t>(result.ptr - digits)}, width);
}

LogText& LogText::integer(std::int64_t value, int width) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return padded({digits, static_cast<std::size_t>(result.ptr - digits)}, width);
}

LogText& LogText::boolean(bool value, int width) {
    return padded(value ? "TRUE" : "FALSE", width);
}

LogText& LogText::hex(std::uint32_t value) {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    char digits[8];
    // Fills from the last digit backwards, one low nibble per round, so leading zeros stay: 0x1F
    // gives "0000001F".
    for (int i = 7; i >= 0; --i) {
        digits[i] = hexDigits[value & 0xFu];
        value >>= 4;
    }
    return text({digits, sizeof digits});
}

} // namespace zmk
