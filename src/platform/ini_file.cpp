#include "platform/ini_file.h"

#include <cctype>
#include <vector>

namespace zmk {
namespace {

std::string_view trim(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

struct Line {
    std::string_view text; // without its line end
    std::size_t begin = 0; // offset of the line in the content
    std::size_t end = 0;   // offset just past its line end
};

std::vector<Line> splitLines(std::string_view content) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t nl = content.find('\n', pos);
        std::size_t next = nl == std::string_view::npos ? content.size() : nl + 1;
        std::string_view text = content.substr(pos, (nl == std::string_view::npos ? content.size() : nl) - pos);
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        lines.push_back({text, pos, next});
        pos = next;
    }
    return lines;
}

// The section name when the line is a section header.
std::optional<std::string_view> sectionName(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    line.remove_prefix(1);
    auto close = line.find(']');
    if (close != std::string_view::npos)
        line = line.substr(0, close);
    return trim(line);
}

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyValue> keyValue(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() == ';')
        return std::nullopt;
    auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return KeyValue{line, {}};
    return KeyValue{trim(line.substr(0, eq)), trim(line.substr(eq + 1))};
}

std::string unquote(std::string_view value) {
    if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                              (value.front() == '\'' && value.back() == '\'')))
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

} // namespace

std::optional<std::string> iniLookup(std::string_view content, std::string_view section, std::string_view key) {
    bool inSection = false;
    for (const Line& line : splitLines(content)) {
        if (auto name = sectionName(line.text)) {
            inSection = sameName(*name, trim(section));
            continue;
        }
        if (!inSection)
            continue;
        if (auto kv = keyValue(line.text); kv && sameName(kv->key, trim(key)))
            return unquote(kv->value);
    }
    return std::nullopt;
}

std::string iniUpdate(std::string_view content, std::string_view section, std::string_view key,
                      std::string_view value) {
    const std::string newLine = std::string(key) + "=" + std::string(value) + "\r\n";
    const auto lines = splitLines(content);
    bool inSection = false;
    std::optional<std::size_t> sectionEnd; // insertion point after the last line of the matching section
    for (const Line& line : lines) {
        if (auto name = sectionName(line.text)) {
            if (inSection)
                break;
            inSection = sameName(*name, trim(section));
            if (inSection)
                sectionEnd = line.end;
            continue;
        }
        if (!inSection)
            continue;
        if (auto kv = keyValue(line.text); kv && sameName(kv->key, trim(key))) {
            std::string result(content.substr(0, line.begin));
            result += newLine;
            result += content.substr(line.end);
            return result;
        }
        if (!trim(line.text).empty())
            sectionEnd = line.end;
    }
    std::string result(content);
    if (sectionEnd) {
        std::string prefix = result.substr(0, *sectionEnd);
        if (!prefix.empty() && prefix.back() != '\n')
            prefix += "\r\n";
        return prefix + newLine + result.substr(*sectionEnd);
    }
    if (!result.empty() && result.back() != '\n')
        result += "\r\n";
    result += "[" + std::string(section) + "]\r\n" + newLine;
    return result;
}

} // namespace zmk
