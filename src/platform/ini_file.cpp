#include "platform/ini_file.h"

#include <vector>

namespace zmk {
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

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// The Windows-1252 byte of a character (the ANSI code page the profile services convert to); '?' for a
// character that code page does not hold.
char fromCodePoint(std::uint32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<char>(codePoint);
    static constexpr std::uint16_t upperControls[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (std::size_t i = 0; i < 32; ++i)
        if (upperControls[i] == codePoint)
            return static_cast<char>(0x80 + i);
    return '?';
}

// Single-byte text of a file with a byte-order mark; other files are taken as they are.
std::string decode(std::string_view content) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(content[i]); };
    if (content.size() >= 3 && content.substr(0, 3) == "\xEF\xBB\xBF") {
        std::string text;
        for (std::size_t i = 3; i < content.size();) {
            const unsigned char lead = byte(i);
            std::size_t length = lead < 0x80           ? 1
                                 : (lead >> 5) == 0x6  ? 2
                                 : (lead >> 4) == 0xE  ? 3
                                 : (lead >> 3) == 0x1E ? 4
                                                       : 1;
            if (i + length > content.size())
                length = content.size() - i;
            std::uint32_t codePoint = length == 1 ? lead : lead & (0x7Fu >> length);
            bool valid = length == 1 ? lead < 0x80 : true;
            for (std::size_t k = 1; k < length; ++k) {
                valid = valid && (byte(i + k) & 0xC0) == 0x80;
                codePoint = (codePoint << 6) | (byte(i + k) & 0x3Fu);
            }
            text += valid ? fromCodePoint(codePoint) : '?';
            i += length;
        }
        return text;
    }
    const bool little = content.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE;
    const bool big = content.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF;
    if (little || big) {
        std::string text;
        for (std::size_t i = 2; i + 1 < content.size(); i += 2) {
            const std::uint32_t unit = little ? byte(i) | (byte(i + 1) << 8) : (byte(i) << 8) | byte(i + 1);
            text += fromCodePoint(unit);
        }
        return text;
    }
    return std::string(content);
}

struct Line {
    std::string_view text; // without its line end
    std::size_t begin = 0; // offset of the line
    std::size_t end = 0;   // offset of its line end (or the end of the content)
};

// Lines split at CR LF, LF or a lone CR; the blank lines that a run of line ends makes are kept.
std::vector<Line> splitLines(std::string_view content) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < content.size()) {
        const std::size_t end = content.find_first_of("\r\n", pos);
        const std::size_t textEnd = end == std::string_view::npos ? content.size() : end;
        lines.push_back({content.substr(pos, textEnd - pos), pos, textEnd});
        if (end == std::string_view::npos)
            break;
        pos = end + (content.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

// The section name when the line is a section header.
std::optional<std::string_view> sectionName(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    const auto close = line.rfind(']');
    if (close == 0 || close == std::string_view::npos)
        return std::nullopt;
    return trim(line.substr(1, close - 1));
}

struct KeyLine {
    std::string_view name;
    std::optional<std::string_view> value;
};

// The key of a line that is not a section header; nullopt for a blank line.
std::optional<KeyLine> keyLine(std::string_view line) {
    line = trim(line);
    if (line.empty())
        return std::nullopt;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return KeyLine{line, std::nullopt};
    return KeyLine{trim(line.substr(0, eq)), trim(line.substr(eq + 1))};
}

std::string unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// Where a key stands in the content: the first section of its name and the first key line of its name.
struct Location {
    bool sectionFound = false;
    std::size_t sectionEnd = 0; // just past the last non-blank line of the section (or its header)
    std::optional<Line> keyLine;
    std::optional<std::string_view> value;
};

Location locate(std::string_view content, std::string_view section, std::string_view key) {
    section = trim(section);
    key = trim(key);
    Location where;
    // Lines before the first header form the section with the empty name.
    bool inSection = section.empty();
    where.sectionFound = inSection;
    for (const Line& line : splitLines(content)) {
        if (auto name = sectionName(line.text)) {
            if (inSection)
                break; // only the first section of the name counts
            inSection = !where.sectionFound && sameName(*name, section);
            if (inSection) {
                where.sectionFound = true;
                where.sectionEnd = line.end;
            }
            continue;
        }
        if (!inSection)
            continue;
        const auto kv = keyLine(line.text);
        if (!kv)
            continue;
        where.sectionEnd = line.end;
        if (sameName(kv->name, key)) {
            where.keyLine = line;
            where.value = kv->value;
            break;
        }
    }
    return where;
}

} // namespace

std::optional<std::string> iniLookup(std::string_view content, std::string_view section,
                                     std::string_view key) {
    const std::string text = decode(content);
    const Location where = locate(text, section, key);
    if (!where.value)
        return std::nullopt;
    return unquote(*where.value);
}

namespace {

std::string updated(const std::string& text, std::string_view section, std::string_view key,
                    std::string_view value) {
    const std::string entry = std::string(trim(key)) + "=" + std::string(value);
    const Location where = locate(text, section, key);
    if (where.keyLine)
        return text.substr(0, where.keyLine->begin) + entry + text.substr(where.keyLine->end);
    if (where.sectionFound && (where.sectionEnd > 0 || trim(section).empty())) {
        std::string result = text.substr(0, where.sectionEnd);
        if (!result.empty())
            result += "\r\n";
        result += entry;
        const std::string_view rest = std::string_view(text).substr(where.sectionEnd);
        if (rest.empty() || (rest.front() != '\r' && rest.front() != '\n'))
            result += "\r\n";
        return result + std::string(rest);
    }
    std::string result = text;
    if (!result.empty() && result.back() != '\n' && result.back() != '\r')
        result += "\r\n";
    return result + "[" + std::string(trim(section)) + "]\r\n" + entry + "\r\n";
}

// Windows writes a section with the empty name without its header, so after any write the keys of a
// "[]" section join the section before it. Dropping those header lines keeps the reading identical.
std::string withoutEmptyHeaders(const std::string& text) {
    std::string result;
    std::size_t copied = 0;
    for (const Line& line : splitLines(text)) {
        const auto name = sectionName(line.text);
        if (!name || !name->empty())
            continue;
        result.append(text, copied, line.begin - copied);
        copied = line.end;
        if (text.compare(copied, 2, "\r\n") == 0)
            copied += 2;
        else if (copied < text.size())
            copied += 1;
    }
    result.append(text, copied, std::string::npos);
    return result;
}

} // namespace

std::string iniUpdate(std::string_view content, std::string_view section, std::string_view key,
                      std::string_view value) {
    return withoutEmptyHeaders(updated(decode(content), section, key, value));
}

} // namespace zmk
