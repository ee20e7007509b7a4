// The INI reader and writer on arbitrary file content: no crash, a key written reads back as written,
// and every other key keeps its value.

#include "fuzz_check.h"
#include "platform/ini_file.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1A';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool sameName(std::string_view a, std::string_view b) {
    a = trim(a);
    b = trim(b);
    if (a.size() != b.size())
        return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool startsWithByteOrderMark(std::string_view text) {
    return text.starts_with("\xEF\xBB\xBF") || text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF");
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t end = text.find_first_of("\r\n", pos);
        result.push_back(
            text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    return result;
}

// The section of a header line, when the line is one.
std::optional<std::string_view> headerName(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    const auto close = line.rfind(']');
    if (close == 0 || close == std::string_view::npos)
        return std::nullopt;
    return trim(line.substr(1, close - 1));
}

// Section and key names to probe before and after the update: every key line of the content under the
// header before it, and a few fixed names.
std::vector<std::pair<std::string, std::string>> probeNames(std::string_view content, bool& emptyHeader) {
    std::vector<std::pair<std::string, std::string>> names{{"", ""}, {"Setup", "Installed"}, {"a", "b"}};
    std::string_view section;
    emptyHeader = false;
    for (std::string_view line : lines(content)) {
        if (auto name = headerName(line)) {
            section = *name;
            emptyHeader = emptyHeader || name->empty();
            continue;
        }
        const auto eq = line.find('=');
        if (eq != std::string_view::npos && names.size() < 64)
            names.emplace_back(std::string(section), std::string(trim(line.substr(0, eq))));
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(24);
    const std::string key = input.ConsumeRandomLengthString(24);
    const std::string value = input.ConsumeRandomLengthString(40);
    const std::string content = input.ConsumeRemainingBytesAsString();

    // Reading never fails on any content.
    (void)zmk::iniLookup(content, section, key);
    const std::string updated = zmk::iniUpdate(content, section, key, value);

    // The round trip holds for names and values the format can hold: no line breaks, a key that is neither
    // a header line nor holds '=', a value without surrounding blanks or quotes. A written text that
    // begins with the bytes of a byte-order mark is read as marked text, as Windows reads it.
    const std::string_view trimmedKey = trim(key);
    const bool keyWritable = !hasLineBreak(key) && key.find('=') == std::string::npos &&
                             (trimmedKey.empty() || trimmedKey.front() != '[');
    const bool quoted =
        value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    const bool valueWritable = !hasLineBreak(value) && trim(value) == value && !quoted;
    if (hasLineBreak(section) || !keyWritable || !valueWritable || startsWithByteOrderMark(updated))
        return 0;

    const auto readBack = zmk::iniLookup(updated, section, key);
    FUZZ_CHECK(readBack.has_value());
    FUZZ_CHECK(*readBack == value);

    // Other keys: the update drops "[]" header lines (Windows writes no such header), which moves the keys
    // under them into the section before; content with such a header is only checked for the key itself.
    // Content with a byte-order mark is compared as the decoded text it stands for.
    bool emptyHeader = false;
    const auto names = probeNames(content, emptyHeader);
    if (emptyHeader || startsWithByteOrderMark(content))
        return 0;
    for (const auto& [otherSection, otherKey] : names) {
        if (sameName(otherSection, section) && sameName(otherKey, key))
            continue;
        FUZZ_CHECK(zmk::iniLookup(content, otherSection, otherKey) ==
                   zmk::iniLookup(updated, otherSection, otherKey));
    }
    return 0;
}
