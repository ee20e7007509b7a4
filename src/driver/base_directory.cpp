/*
 * Derives the base directory by cutting a directory whose name contains "BIN", in any case, back
 * to its parent, keeping the trailing separator.
 */
#include "driver/base_directory.h"

#include <algorithm>
#include <cctype>

namespace zmk {

std::string baseDirectoryFor(std::string_view executableDirectory) {
    std::string dir(executableDirectory);
    std::string upper(dir);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper.find("BIN") == std::string::npos)
        return dir;
    if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/'))
        dir.pop_back();
    const auto cut = dir.find_last_of("\\/");
    if (cut == std::string::npos)
        return dir;
    // "D:\Zm\Bin\" loses its separator, is cut after the last remaining one and gives "D:\Zm\".
    return dir.substr(0, cut + 1);
}

} // namespace zmk
