/*
 * Maps bytes to UTF-16 units of the same value and back again. A unit above 255 becomes '?', so
 * bytes survive a round trip unchanged.
 */
#include "platform/latin1_text.h"

namespace zmk {

std::u16string latin1ToWide(std::string_view text) {
    std::u16string wide;
    // Each byte yields exactly one unit.
    wide.reserve(text.size());
    for (char ch : text)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(ch)));
    return wide;
}

std::string wideToLatin1(std::u16string_view text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (char16_t unit : text)
        narrow.push_back(unit <= 0xFF ? static_cast<char>(static_cast<unsigned char>(unit)) : '?');
    return narrow;
}

} // namespace zmk
