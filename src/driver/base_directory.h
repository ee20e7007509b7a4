#pragma once

#include <string>
#include <string_view>

namespace zmk {

// The directory under which "LOG\" and "INI\" are found, from the host executable's directory (with its
// trailing separator): a directory whose upper-case form contains "BIN" is replaced by its parent.
std::string baseDirectoryFor(std::string_view executableDirectory);

} // namespace zmk
