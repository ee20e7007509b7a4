/*
 * Builds the four kinds of response line from a tag, formats numbers for data bodies, and checks
 * lines against the response grammar. Each builder joins tag.text(), a space and the marker. The
 * two-argument errorLine takes the severity from the error table, and both errorLine forms take
 * their text from it. isWellFormedResponse checks the fixed prefix and then passes the body to
 * BodyChecker, a recursive descent parser with one cursor over a string_view. For error lines it
 * also calls isErrorBody, which walks the first fields again by hand.
 */
#include "response_format.h"

#include <cmath>
#include <cstdio>

namespace ippdme {

std::string ackLine(const Tag& tag) {
    return tag.text() + " &";
}

std::string doneLine(const Tag& tag) {
    return tag.text() + " %";
}

std::string dataLine(const Tag& tag, std::string_view data) {
    std::string line = tag.text() + " # ";
    line += data;
    return line;
}

// The number is zero-padded to four digits, so code 7 becomes "0007" and 8001 stays "8001". An
// empty method name is written as "Server", and the table text goes between quotes as it is.
std::string errorLine(const Tag& tag, int severity, ErrorCode code, std::string_view method) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", static_cast<int>(code));
    std::string line = tag.text() + " ! Error(" + std::to_string(severity) + ", " + number + ", ";
    line += method.empty() ? std::string_view("Server") : method;
    line += ", \"";
    line += errorText(code);
    line += "\")";
    return line;
}

// For example, badArgument with method Foo gives "tag ! Error(3, 0509, Foo, "Bad argument")".
std::string errorLine(const Tag& tag, ErrorCode code, std::string_view method) {
    return errorLine(tag, defaultSeverity(code), code, method);
}

std::string formatNumber(double value, int decimals) {
    if (!std::isfinite(value))
        value = 0.0;
    if (decimals < 0)
        decimals = 0;
    if (decimals > 9)
        decimals = 9;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    // Zeros are stripped only when a dot is present, so with 0 decimals "100" keeps its zeros.
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    if (text == "-0")
        text = "0";
    return text;
}

std::string numberProperty(std::string_view name, double value, int decimals) {
    std::string text(name);
    text += '(';
    text += formatNumber(value, decimals);
    text += ')';
    return text;
}

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A small checker of the response body grammar: numbers, strings, names, properties and methods with
// arguments, separated by commas with optional spaces.
class BodyChecker {
public:
    explicit BodyChecker(std::string_view text) : text_(text) {}

    // Parses an item followed by any number of ", item", and the whole text must be consumed. save
    // holds the position before the spaces are skipped, so at the end of the text the list passes
    // only if no spaces were skipped: "1, 2" passes and "1, 2 " fails.
    bool list() {
        if (!item())
            return false;
        for (;;) {
            const std::size_t save = pos_;
            skipSpaces();
            if (pos_ == text_.size())
                return save == text_.size();
            if (!accept(','))
                return false;
            skipSpaces();
            if (!item())
                return false;
        }
    }

    bool atEnd() const { return pos_ == text_.size(); }

private:
    // Chooses the parse by the first character: a quote starts a string, a digit, sign or dot
    // starts a number, and a letter starts a dotted name. The name may be followed by a
    // parenthesised argument list, possibly empty, whose arguments recurse into item. Spaces
    // before "(" are allowed, but the cursor moves back over them when no "(" follows, so the
    // caller still sees them.
    bool item() {
        if (pos_ >= text_.size())
            return false;
        const char c = text_[pos_];
        if (c == '"')
            return string();
        if (isDigit(c) || c == '+' || c == '-' || c == '.')
            return number();
        if (!isAlpha(c))
            return false;
        // This first name cannot fail because the letter check above has already passed.
        name();
        while (accept('.')) {
            if (!name())
                return false;
        }
        const std::size_t save = pos_;
        skipSpaces();
        if (!accept('(')) {
            pos_ = save;
            return true;
        }
        skipSpaces();
        if (accept(')'))
            return true;
        for (;;) {
            if (!item())
                return false;
            skipSpaces();
            if (accept(')'))
                return true;
            if (!accept(','))
                return false;
            skipSpaces();
        }
    }

    bool name() {
        if (pos_ >= text_.size() || !isAlpha(text_[pos_]))
            return false;
        while (pos_ < text_.size() && (isAlpha(text_[pos_]) || isDigit(text_[pos_])))
            ++pos_;
        return true;
    }

    // Strings must be non-empty and may hold only bytes 32..126. The opening quote is skipped
    // without a check because item calls this only on a quote. Since a quote ends the loop, a
    // string cannot contain one.
    bool string() {
        ++pos_;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != '"') {
            if (text_[pos_] < 32 || text_[pos_] > 126)
                return false;
            ++pos_;
        }
        if (pos_ >= text_.size() || pos_ == start)
            return false;
        ++pos_;
        return true;
    }

    // Takes the longest run of digits, signs, dots and exponent letters as one token and leaves
    // the decision to parseNumber; whether a token such as "1-2" passes depends on parseNumber
    // alone.
    bool number() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && (isDigit(text_[pos_]) || text_[pos_] == '+' || text_[pos_] == '-' ||
                                       text_[pos_] == '.' || text_[pos_] == 'e' || text_[pos_] == 'E'))
            ++pos_;
        return parseNumber(text_.substr(start, pos_ - start)).has_value();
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

    std::string_view text_;
    std::size_t pos_ = 0;
};

// The body must start with "Error(", end with ")" and parse as a list, which checks the
// method-call shape and the quoted text. A hand scan after "Error(" then requires one digit,
// exactly four digits, a name, and a quote that opens the fourth field. For example, "Error(3,
// 0509, Foo, "Bad argument")" passes, while "Error(3, 509, ...)" fails when the comma appears
// where the fourth digit should be.
bool isErrorBody(std::string_view body) {
    // Error(F1, F2, F3, "Text"): F1 one digit, F2 four digits, F3 a name.
    constexpr std::string_view head = "Error(";
    if (body.substr(0, head.size()) != head || body.empty() || body.back() != ')')
        return false;
    BodyChecker checker(body);
    if (!checker.list())
        return false;
    std::size_t pos = head.size();
    auto skip = [&] {
        while (pos < body.size() && body[pos] == ' ')
            ++pos;
    };
    skip();
    if (pos >= body.size() || !isDigit(body[pos]))
        return false;
    ++pos;
    skip();
    if (pos >= body.size() || body[pos] != ',')
        return false;
    ++pos;
    skip();
    for (int i = 0; i < 4; ++i, ++pos)
        if (pos >= body.size() || !isDigit(body[pos]))
            return false;
    skip();
    if (pos >= body.size() || body[pos] != ',')
        return false;
    ++pos;
    skip();
    if (pos >= body.size() || !isAlpha(body[pos]))
        return false;
    while (pos < body.size() && (isAlpha(body[pos]) || isDigit(body[pos])))
        ++pos;
    skip();
    if (pos >= body.size() || body[pos] != ',')
        return false;
    ++pos;
    skip();
    return pos < body.size() && body[pos] == '"';
}

} // namespace

// A space must sit at index 5 and the marker at index 6, so every tag is five characters long.
// E0000 is accepted without parseTag, but only with # or !. A & or % line must end right after its
// marker, while # and ! need a space at index 7 and at least one body character from index 8. Any
// other marker is rejected.
bool isWellFormedResponse(std::string_view line) {
    if (line.size() < 7 || line[5] != ' ')
        return false;
    const bool unsolicited = line.substr(0, 5) == "E0000";
    if (!unsolicited && !parseTag(line))
        return false;
    const char kind = line[6];
    if (kind == '&' || kind == '%')
        return line.size() == 7 && !unsolicited;
    if (line.size() < 9 || line[7] != ' ')
        return false;
    const std::string_view body = line.substr(8);
    if (kind == '!')
        return isErrorBody(body);
    if (kind == '#') {
        BodyChecker checker(body);
        return checker.list();
    }
    return false;
}

} // namespace ippdme
