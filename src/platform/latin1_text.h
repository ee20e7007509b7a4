#pragma once
// 8-bit text as Latin-1: each byte is the character of the same number (0 to 255). The code page of the
// native build, which has no system code page of its own; a wide character above 255 becomes '?'.

#include <string>
#include <string_view>

namespace zmk {

std::u16string latin1ToWide(std::string_view text);
std::string wideToLatin1(std::u16string_view text);

} // namespace zmk
