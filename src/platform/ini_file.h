#pragma once
// Reading and updating INI text by the rules of the Windows profile services (GetPrivateProfileStringA
// and WritePrivateProfileStringA as Wine implements them), so the POSIX stand-in and the test fake read
// settings files exactly as the DLL does on Windows.
//
// The rules, checked against Wine by the differential test in tests/e2e/ini_differential:
// - Lines end at CR, LF or any run of them; blanks (space, tab, VT, FF, CR, LF and Ctrl-Z) around every
//   line, name and value are dropped, and blank lines are ignored.
// - A line that starts with '[' and holds a later ']' is a section header; the name runs to the LAST
//   ']' on the line ("[a]b]" names section "a]b"), anything after it is ignored. A '[' line without a
//   closing ']' is an ordinary key line.
// - Any other line is a key: the name up to the first '=', the value after it. A line without '=' is a
//   key without a value, which reads as missing. There is no comment syntax: ";x=1" is the key ";x".
// - Lines before the first header belong to a section with the empty name.
// - Section and key names compare case-insensitively in ASCII. Only the first section of a name is
//   searched (keys of a later section of the same name are not seen), and in it the first key wins.
// - A value that starts and ends with the same quote (" or ') of at least two characters loses them.
// - An empty key name finds the first key line with an empty name ("=value").
// - A UTF-8 or UTF-16 byte-order mark is honoured; the text is then converted to the Windows-1252 code
//   page (Wine's default ANSI code page), where a character it does not hold becomes '?'. Files without
//   a mark are taken byte for byte.

#include <optional>
#include <string>
#include <string_view>

namespace zmk {

// The value of key in section, or nullopt when the section or key is missing or the key has no value.
std::optional<std::string> iniLookup(std::string_view content, std::string_view section,
                                     std::string_view key);

// The content with key in section set to value: the line of the key that iniLookup would find is
// replaced (its line end kept), a missing key is added after the last line of the first section of that
// name, a missing section is appended. New lines end in CR LF. Like Windows, which rewrites the whole
// file, the update drops "[]" header lines; a file with a byte-order mark is written back as single bytes.
std::string iniUpdate(std::string_view content, std::string_view section, std::string_view key,
                      std::string_view value);

} // namespace zmk
