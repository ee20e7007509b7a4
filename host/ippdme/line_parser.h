#pragma once
// The I++ DME command line: a tag, a space and one method call with its argument list, following the
// production rules of the standard's syntax section. The parser only checks and splits the line; what a
// method accepts is the command layer's business.

#include "protocol_errors.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ippdme {

// The longest command line the server reads (characters before <CR><LF>).
constexpr std::size_t maxLineLength = 65536;

enum class TagKind { command, event };

// A command tag 00001..99999 or an event tag E0001..E9999 (E0000 is the server's tag for unsolicited
// responses).
struct Tag {
    TagKind kind = TagKind::command;
    int number = 0;

    std::string text() const;
    bool operator==(const Tag&) const = default;
};

// The server's tag for unsolicited events and errors.
constexpr Tag unsolicitedTag{TagKind::event, 0};

// Reads the tag from the first five characters, or nullopt when they are not a legal tag.
std::optional<Tag> parseTag(std::string_view line);

enum class ArgumentKind { string, number, property, eventTag, name };

struct Argument {
    ArgumentKind kind = ArgumentKind::name;
    std::string text;           // string contents, name, dotted property name, or "E0553"
    double number = 0.0;        // the value of a number argument
    std::vector<double> values; // the numbers inside a property's parentheses
    int eventTag = 0;           // the number of an event tag argument

    bool isProperty(std::string_view name) const { return kind == ArgumentKind::property && text == name; }
};

struct Command {
    Tag tag;
    std::string name;
    std::vector<Argument> arguments;
};

// The outcome of parsing one line. On failure, error says which protocol error applies and tag is the
// line's tag when it could be read (the error is then answered with it, otherwise with E0000).
struct ParsedLine {
    std::optional<Tag> tag;
    std::optional<Command> command;
    ErrorCode error = ErrorCode::protocolError;
    std::string detail;

    bool ok() const { return command.has_value(); }
};

ParsedLine parseCommandLine(std::string_view line);

// Reads a number by the standard's Number rule (optional sign, digits with an optional point, optional
// exponent of one to three digits, at most 16 digits in all). nullopt when the text is not such a number
// or its value does not fit a double.
std::optional<double> parseNumber(std::string_view text);

} // namespace ippdme
