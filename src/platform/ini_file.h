#pragma once
// Reading and updating INI text by the rules of the Windows profile services, so the POSIX stand-in
// reads settings files exactly as the DLL does on Windows.

#include <optional>
#include <string>
#include <string_view>

namespace zmk {

// The value of key in section, or nullopt when the section or key is missing. Section and key names
// compare case-insensitively, blanks around names and values are trimmed, the first matching key wins.
std::optional<std::string> iniLookup(std::string_view content, std::string_view section, std::string_view key);

// The content with key in section set to value: an existing key's line is replaced, a missing key is
// added at the end of its section, a missing section is appended.
std::string iniUpdate(std::string_view content, std::string_view section, std::string_view key,
                      std::string_view value);

} // namespace zmk
