/*
 * Checks and splits one I++ DME command line into a Command. parseCommandLine checks every byte,
 * reads the tag with parseTag, requires a space in column 6, then hands the rest to MethodParser,
 * which walks a single position through the text and builds the name and arguments. Every number
 * in the line goes first through splitNumber, which enforces the Number grammar and the digit
 * limit, and then through parseNumber, which converts it with from_chars. A failure comes back as
 * an ErrorCode with a detail text whose column numbers count from the line's first character.
 */
#include "line_parser.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace ippdme {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isPrintable(char c) {
    return c >= 32 && c <= 126;
}

// Adds up decimal digits without checking them, so callers pass only text already checked to be
// digits; parseTag also uses it on all five digits of a command tag, e.g. "00042" gives 42.
int fourDigits(std::string_view text) {
    int value = 0;
    for (const char c : text)
        value = value * 10 + (c - '0');
    return value;
}

// Splits the method part of a command line; pos walks through the text.
class MethodParser {
public:
    explicit MethodParser(std::string_view text) : text_(text) {}

    // Accepts a name, optional spaces, '(', then either ')' or comma-separated arguments and ')',
    // with nothing after the closing parenthesis. The name must begin at the text's first
    // character, so a second space after the tag fails. error keeps the caller's default unless a
    // number is out of range.
    bool parse(Command& command, std::string& detail, ErrorCode& error) {
        if (!basicName(command.name))
            return fail(detail, "a command name must start at column 7");
        skipSpaces();
        if (!accept('('))
            return fail(detail, "'(' expected after " + command.name);
        skipSpaces();
        if (accept(')'))
            return atEnd(detail);
        for (;;) {
            Argument argument;
            if (!parseArgument(argument, detail, error))
                return false;
            command.arguments.push_back(std::move(argument));
            skipSpaces();
            if (accept(')'))
                return atEnd(detail);
            if (!accept(','))
                return fail(detail, "',' or ')' expected at column " + column());
            skipSpaces();
        }
    }

private:
    bool parseArgument(Argument& argument, std::string& detail, ErrorCode& error) {
        if (pos_ >= text_.size())
            return fail(detail, "argument expected at the end of the line");
        const char c = text_[pos_];
        if (c == '"')
            return parseString(argument, detail);
        // The run of number characters is taken greedily and only checked afterwards, so "1-2"
        // becomes one token that parseNumberText refuses.
        if (isDigit(c) || c == '+' || c == '-' || c == '.') {
            const std::size_t start = pos_;
            while (pos_ < text_.size() && (isDigit(text_[pos_]) || text_[pos_] == '+' || text_[pos_] == '-' ||
                                           text_[pos_] == '.' || text_[pos_] == 'e' || text_[pos_] == 'E'))
                ++pos_;
            argument.kind = ArgumentKind::number;
            argument.text = std::string(text_.substr(start, pos_ - start));
            return parseNumberText(argument.text, argument.number, detail, error);
        }
        if (!isAlpha(c))
            return fail(detail, "argument expected at column " + column());
        std::string name;
        basicName(name);
        bool dotted = false;
        while (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            std::string part;
            if (!basicName(part))
                return fail(detail, "name expected after '.' at column " + column());
            name += '.';
            name += part;
            dotted = true;
        }
        // Spaces after a name are skipped only to look for '('; when none follows, pos_ goes back
        // so the caller treats them as separators.
        const std::size_t afterName = pos_;
        skipSpaces();
        if (pos_ < text_.size() && text_[pos_] == '(') {
            ++pos_;
            argument.kind = ArgumentKind::property;
            argument.text = std::move(name);
            return parsePropertyValues(argument, detail, error);
        }
        pos_ = afterName;
        // A dotted name is only valid as a property: "A.B" alone fails, while "A.B(1)" becomes a
        // property with the values {1}.
        if (dotted)
            return fail(detail, "'(' expected after " + name);
        // Exactly 'E' plus four digits makes an event tag argument; E0000 and names such as E12 or
        // E00001 stay plain names.
        if (name.size() == 5 && name[0] == 'E' && isDigit(name[1]) && isDigit(name[2]) && isDigit(name[3]) &&
            isDigit(name[4]) && name != "E0000") {
            argument.kind = ArgumentKind::eventTag;
            argument.eventTag = fourDigits(std::string_view(name).substr(1));
        } else {
            argument.kind = ArgumentKind::name;
        }
        argument.text = std::move(name);
        return true;
    }

    // Each value is the text up to the next ',', ')' or space and must be a number, so "X(,1)"
    // fails on an empty value and "X()" gives no values.
    bool parsePropertyValues(Argument& argument, std::string& detail, ErrorCode& error) {
        skipSpaces();
        if (accept(')'))
            return true;
        for (;;) {
            const std::size_t start = pos_;
            while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != ')' && text_[pos_] != ' ')
                ++pos_;
            double value = 0.0;
            if (!parseNumberText(text_.substr(start, pos_ - start), value, detail, error))
                return false;
            argument.values.push_back(value);
            skipSpaces();
            if (accept(')'))
                return true;
            if (!accept(','))
                return fail(detail, "',' or ')' expected in " + argument.text + "(..) at column " + column());
            skipSpaces();
        }
    }

    // The string runs to the next '"' with no escape sequence, so a string can never contain a
    // quote; an empty string is refused.
    bool parseString(Argument& argument, std::string& detail) {
        ++pos_;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != '"')
            ++pos_;
        if (pos_ >= text_.size())
            return fail(detail, "string without closing '\"'");
        if (pos_ == start)
            return fail(detail, "empty string at column " + std::to_string(start));
        argument.kind = ArgumentKind::string;
        argument.text = std::string(text_.substr(start, pos_ - start));
        ++pos_;
        return true;
    }

    // Tells two failures apart: text shaped like a number whose value does not fit a double gives
    // badArgument, anything else a protocol error quoting at most 40 characters. Example: "1e999"
    // has a valid shape with 4 digits, but parseNumber refuses it as too large, so it is out of
    // range.
    bool parseNumberText(std::string_view number, double& value, std::string& detail, ErrorCode& error) {
        if (const auto parsed = parseNumber(number)) {
            value = *parsed;
            return true;
        }
        if (numberShape(number)) {
            error = ErrorCode::badArgument;
            detail = "number " + std::string(number) + " is out of range";
            return false;
        }
        return fail(detail, "'" + std::string(number.substr(0, 40)) + "' is not a number");
    }

    // True when the text has the grammar of a number (its value may still not fit).
    static bool numberShape(std::string_view number);

    // Reads a letter followed by letters or digits; returns false with pos_ unchanged when no
    // letter starts here.
    bool basicName(std::string& name) {
        if (pos_ >= text_.size() || !isAlpha(text_[pos_]))
            return false;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && (isAlpha(text_[pos_]) || isDigit(text_[pos_])))
            ++pos_;
        name = std::string(text_.substr(start, pos_ - start));
        return true;
    }

    bool atEnd(std::string& detail) {
        if (pos_ == text_.size())
            return true;
        return fail(detail, "unexpected text after ')' at column " + column());
    }

    void skipSpaces() {
        while (pos_ < text_.size() && text_[pos_] == ' ')
            ++pos_;
    }

    bool accept(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // pos_ counts from the first character after the tag and its space, which is column 7 of the
    // line, so offset 0 reports "7".
    std::string column() const { return std::to_string(pos_ + 7); }

    static bool fail(std::string& detail, std::string text) {
        detail = std::move(text);
        return false;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// digits counts mantissa and exponent digits together; valid is set only when the whole text
// matched.
struct NumberParts {
    std::string_view mantissa; // without sign
    bool negative = false;
    int digits = 0;
    bool valid = false;
};

// Walks an optional sign, digits with at most one point, and an optional exponent of one to three
// digits with its own sign; leftover text makes the result invalid. Example: "-12.5e-3" gives
// negative, mantissa "12.5e-3" and digits 3 + 1 = 4. The sign stays out of mantissa because
// from_chars does not take a leading '+'.
NumberParts splitNumber(std::string_view text) {
    NumberParts parts;
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        parts.negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t start = pos;
    int mantissaDigits = 0;
    bool point = false;
    while (pos < text.size() && (isDigit(text[pos]) || (text[pos] == '.' && !point))) {
        if (text[pos] == '.')
            point = true;
        else
            ++mantissaDigits;
        ++pos;
    }
    // A lone sign, point or exponent has no mantissa digits and is invalid.
    if (mantissaDigits == 0)
        return parts;
    int exponentDigits = 0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            ++pos;
        while (pos < text.size() && isDigit(text[pos])) {
            ++exponentDigits;
            ++pos;
        }
        if (exponentDigits < 1 || exponentDigits > 3)
            return parts;
    }
    if (pos != text.size())
        return parts;
    parts.mantissa = text.substr(start);
    parts.digits = mantissaDigits + exponentDigits;
    parts.valid = true;
    return parts;
}

// Passes exactly when splitNumber accepts the grammar and the digit limit, so when parseNumber
// still fails on such text, the conversion itself failed.
bool MethodParser::numberShape(std::string_view number) {
    const auto parts = splitNumber(number);
    return parts.valid && parts.digits <= 16;
}

} // namespace

// Eight bytes hold the five characters and the terminator, and the modulo bounds the digit count;
// command 42 gives "00042" and event 0 gives "E0000".
std::string Tag::text() const {
    char buffer[8];
    if (kind == TagKind::event)
        std::snprintf(buffer, sizeof buffer, "E%04d", number % 10000);
    else
        std::snprintf(buffer, sizeof buffer, "%05d", number % 100000);
    return buffer;
}

std::optional<Tag> parseTag(std::string_view line) {
    if (line.size() < 5)
        return std::nullopt;
    const std::string_view head = line.substr(0, 5);
    // An event tag needs four digits and may not be E0000, which is the server's own; a command
    // tag needs five digits and may not be 00000.
    if (head[0] == 'E') {
        for (std::size_t i = 1; i < 5; ++i)
            if (!isDigit(head[i]))
                return std::nullopt;
        const int number = fourDigits(head.substr(1));
        if (number == 0)
            return std::nullopt;
        return Tag{TagKind::event, number};
    }
    for (const char c : head)
        if (!isDigit(c))
            return std::nullopt;
    const int number = fourDigits(head);
    if (number == 0)
        return std::nullopt;
    return Tag{TagKind::command, number};
}

std::optional<double> parseNumber(std::string_view text) {
    const auto parts = splitNumber(text);
    if (!parts.valid || parts.digits > 16)
        return std::nullopt;
    double value = 0.0;
    const auto* first = parts.mantissa.data();
    const auto* last = first + parts.mantissa.size();
    // The general format takes both fixed and exponent forms; the mantissa must be consumed
    // completely.
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ptr != last)
        return std::nullopt;
    if (result.ec == std::errc::result_out_of_range) {
        // Too small to represent is zero; too large is refused.
        const auto e = parts.mantissa.find_first_of("eE");
        // Only the exponent's sign decides: an underflow such as "1e-400" becomes 0, while an
        // overflow such as "1e400", which the shape check permits, is refused.
        if (e != std::string_view::npos && e + 1 < parts.mantissa.size() && parts.mantissa[e + 1] == '-')
            value = 0.0;
        else
            return std::nullopt;
    } else if (result.ec != std::errc()) {
        return std::nullopt;
    }
    // A last guard so that no infinity or NaN reaches a command.
    if (!std::isfinite(value))
        return std::nullopt;
    // The sign is applied here because the mantissa was converted without it; "-0" yields negative
    // zero.
    return parts.negative ? -value : value;
}

ParsedLine parseCommandLine(std::string_view line) {
    ParsedLine result;
    const auto tag = parseTag(line);
    // Every byte is checked before the tag is judged, so a control character on a line with a
    // readable tag is answered with that tag; the reported column counts from one.
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (!isPrintable(line[i])) {
            result.tag = tag;
            result.error = ErrorCode::illegalCharacter;
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "byte 0x%02X at column %zu",
                          static_cast<unsigned char>(line[i]), i + 1);
            result.detail = buffer;
            return result;
        }
    }
    // The checks run in a fixed order: illegal character, then tag, then the space in column 6,
    // then the method.
    if (!tag) {
        result.error = ErrorCode::illegalTag;
        result.detail = "a line must start with a tag 00001..99999 or E0001..E9999";
        return result;
    }
    result.tag = tag;
    if (line.size() < 6 || line[5] != ' ') {
        result.error = ErrorCode::noSpaceAtPos6;
        result.detail = line.size() < 6 ? "the line ends after the tag" : "column 6 must be a space";
        return result;
    }
    Command command;
    command.tag = *tag;
    // Only the text from column 7 on is parsed, so the parser's column numbers add 7 to its
    // offset.
    MethodParser parser(line.substr(6));
    // Stays a protocol error unless parseNumberText reports an out-of-range number as badArgument.
    ErrorCode error = ErrorCode::protocolError;
    if (!parser.parse(command, result.detail, error)) {
        result.error = error;
        return result;
    }
    result.command = std::move(command);
    return result;
}

} // namespace ippdme
