/*
 * Turns DMIS program text into a Program. splitStatements removes $$ comments, joins lines
 * continued with a trailing $, and records the line on which each statement starts. Each
 * statement's text then goes through Scanner, which splits it into an optional assigned label, the
 * upper-case major word and a list of word, number, text and label parameters. handlers() picks a
 * parser by the major word and checks the label kind, and that parser reads its parameters through
 * Args. Every problem is thrown as ParseError and caught once per statement, so one bad statement
 * gives one Diagnostic while the others still parse.
 */
#include "parser.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace dmis {

std::string Diagnostic::text() const {
    return where.file + ":" + std::to_string(where.line) + ": " + reason;
}

// ---- statements from lines -------------------------------------------------------------------------------

namespace {

// The line without its comment; `open` is set when a text string is left open.
std::string stripComment(std::string_view line, bool& open) {
    // Each quote toggles the text state. A "$$" found outside a text cuts the line there. For
    // example, 'a$$b' $$ note keeps 'a$$b' and drops the rest, because the first $$ lies inside
    // the text.
    bool inText = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\'')
            inText = !inText; // a doubled quote inside a text closes and reopens: same state after both
        else if (!inText && c == '$' && i + 1 < line.size() && line[i + 1] == '$') {
            open = false;
            return std::string(line.substr(0, i));
        }
    }
    // With no comment found, an odd number of quotes leaves a text open, and the caller then
    // refuses the whole line.
    open = inText;
    return std::string(line);
}

// Removes leading and trailing whitespace; an all-blank input gives an empty string.
std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(b, e - b));
}

} // namespace

std::vector<SourceStatement> splitStatements(std::string_view text, const std::string& file,
                                             std::vector<Diagnostic>& errors) {
    std::vector<SourceStatement> out;
    std::string pending;
    int pendingLine = 0;
    int lineNo = 0;
    std::size_t pos = 0;
    // Uses <= so that a last line with no newline is still read; the end == size checks below
    // leave the loop after it.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        ++lineNo;
        pos = end + 1;
        bool open = false;
        std::string line = trimmed(stripComment(raw, open));
        // A line with an unclosed text is reported and treated as empty, so it neither starts nor
        // ends a statement.
        if (open) {
            errors.push_back({{file, lineNo}, "a text string is not closed on this line"});
            line.clear();
        }
        if (line.empty()) {
            // A text that ends in a newline leaves an empty last piece, and the loop ends here.
            if (end == text.size())
                break;
            continue; // blank and comment lines, also between continued lines
        }
        // Only the first non-empty piece of a statement sets its line.
        if (pending.empty())
            pendingLine = lineNo;
        // The trailing $ is checked after the comment has been removed, so "GOTO/1,2,$ $$ note"
        // still continues.
        const bool continues = line.back() == '$';
        if (continues)
            line = trimmed(std::string_view(line).substr(0, line.size() - 1));
        pending += line;
        if (!continues) {
            out.push_back({{file, pendingLine}, pending});
            pending.clear();
        }
        if (end == text.size())
            break;
    }
    // Text still pending means the last statement ended with $. It is reported and not added to
    // the output.
    if (!pending.empty())
        errors.push_back({{file, pendingLine}, "the statement continues ('$') past the end of the file"});
    return out;
}

// ---- tokens
// ------------------------------------------------------------------------------------------------

namespace {

// Thrown by fail() from the scanner and the parameter readers. parseProgram catches it per
// statement and pairs the reason with the statement's location.
struct ParseError {
    std::string reason;
};

[[noreturn]] void fail(std::string reason) {
    throw ParseError{std::move(reason)};
}

// One parameter token. For a Word, word holds the upper-case text; for a Number it holds the text
// as written and number holds the value. A Text keeps its contents with doubled quotes collapsed,
// and a Label keeps its kind and name. shown() gives the form quoted in error messages.
struct Param {
    enum class Kind { Word, Number, Text, Label } kind = Kind::Word;
    std::string word; // Word: upper case; Number: as written
    double number = 0.0;
    std::string text;
    LabelRef label;
    std::string shown() const {
        switch (kind) {
        case Kind::Word:
        case Kind::Number:
            return word;
        case Kind::Text:
            return "'" + text + "'";
        case Kind::Label:
            return label.text();
        }
        return {};
    }
};

// Upper-cases byte by byte, which makes words, statement names and label names case-insensitive.
std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A statement before its parameters are interpreted: the label it is assigned to (as in F(A)=...),
// the upper-case major word, and the parameters after '/'.
struct RawStatement {
    std::optional<LabelRef> assigned;
    std::string major;
    std::vector<Param> params;
};

// Reads one statement's text left to right through the index i_. Every error is thrown through
// fail().
class Scanner {
public:
    explicit Scanner(std::string_view s) : s_(s) {}

    // Grammar: [label =] MAJOR [/ param {, param}]. A leading label must be followed by '='.
    // Nothing after the major word is allowed (ENDMES, ENDFIL). Once '/' is seen, at least one
    // parameter is required, and an empty parameter (",," or a trailing ",") is refused.
    RawStatement statement() {
        RawStatement st;
        skip();
        Param first = item();
        if (first.kind == Param::Kind::Label) {
            skip();
            if (!consume('='))
                fail("expected '=' after " + first.label.text());
            skip();
            st.assigned = first.label;
            first = item();
        }
        // Refuses a statement that starts with a number or a text, or with a second label after
        // "=".
        if (first.kind != Param::Kind::Word)
            fail("a statement starts with its name, not " + first.shown());
        st.major = first.word;
        skip();
        if (atEnd())
            return st;
        if (!consume('/'))
            fail("expected '/' after " + st.major);
        while (true) {
            skip();
            if (atEnd() || peek() == ',')
                fail("a parameter is missing" +
                     (st.params.empty() ? std::string(" after '/'") : " after " + st.params.back().shown()));
            st.params.push_back(item());
            skip();
            if (atEnd())
                break;
            if (!consume(','))
                fail("expected ',' after " + st.params.back().shown());
        }
        return st;
    }

private:
    bool atEnd() const { return i_ >= s_.size(); }
    char peek() const { return s_[i_]; }
    bool consume(char c) {
        if (!atEnd() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    void skip() {
        while (!atEnd() && std::isspace(static_cast<unsigned char>(s_[i_])))
            ++i_;
    }

    // Picks the token kind from the first character. A quote starts a text. A digit starts a word
    // only when startsWord says the run is not a number, as with 2D. A digit, '.', '+' or '-'
    // otherwise starts a number, and a letter starts a word or a label.
    Param item() {
        if (atEnd())
            fail("unexpected end of the statement");
        const char c = peek();
        Param p;
        if (c == '\'') {
            ++i_;
            p.kind = Param::Kind::Text;
            while (true) {
                if (atEnd())
                    fail("a text string is not closed");
                if (s_[i_] == '\'') {
                    // Two quotes in a row inside a text stand for one quote character and do not
                    // end the text.
                    if (i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
                        p.text += '\'';
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    break;
                }
                p.text += s_[i_++];
            }
            return p;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) && startsWord())
            return wordItem();
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-')
            return numberItem();
        if (std::isalpha(static_cast<unsigned char>(c)))
            return wordItem();
        // Reached for characters such as '=', ')' or '/' in a parameter position.
        fail(std::string("unexpected character '") + c + "'");
    }

    // Words may start with a digit (2D, 3D): a run of letters and digits that is not a number
    // (digits, or digits E digits) is a word.
    bool startsWord() const {
        // Looks at the run of letters, digits and underscores without consuming it. An E or e
        // before any other letter counts as an exponent marker. "2D" has a letter, so it is a
        // word; "1E5" has exponent digits, so it is a number; "1E" has an exponent with no digits,
        // so it is a word; "12" is a number.
        std::size_t e = i_;
        bool letter = false, exponent = false, exponentDigits = false;
        while (e < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[e])) || s_[e] == '_')) {
            const char ch = s_[e];
            if (std::isdigit(static_cast<unsigned char>(ch))) {
                if (exponent)
                    exponentDigits = true;
            } else if ((ch == 'E' || ch == 'e') && !exponent && !letter) {
                exponent = true;
            } else {
                letter = true;
            }
            ++e;
        }
        // A letter-free run followed by '.', '+' or '-' is the start of a longer number, so it
        // goes to numberItem.
        if (e < s_.size() && (s_[e] == '.' || s_[e] == '+' || s_[e] == '-') && !letter)
            return false; // 1.5, 1E+3
        return letter || (exponent && !exponentDigits);
    }

    // Reads a word. If '(' follows directly, the word becomes a label kind(name) that runs up to
    // the next ')', with the name trimmed and upper-cased. An empty name, or one containing ( , '
    // / or =, is refused, as in F() or F(A,B).
    Param wordItem() {
        Param p;
        const std::size_t b = i_;
        while (!atEnd() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_'))
            ++i_;
        const std::string word = upper(std::string(s_.substr(b, i_ - b)));
        if (consume('(')) {
            const std::size_t close = s_.find(')', i_);
            if (close == std::string_view::npos)
                fail("the label " + word + "( is not closed");
            std::string name = upper(trimmed(s_.substr(i_, close - i_)));
            if (name.empty() || name.find_first_of("(,'/=") != std::string::npos)
                fail("malformed label " + word + "(" + std::string(s_.substr(i_, close - i_)) + ")");
            i_ = close + 1;
            p.kind = Param::Kind::Label;
            p.label = {word, name};
            return p;
        }
        p.kind = Param::Kind::Word;
        p.word = word;
        return p;
    }

    // Accepts an optional sign, digits, an optional fraction and an optional exponent. At least
    // one mantissa digit is needed, and an exponent without digits clears the count, so ".", "-"
    // and "-1E" are refused. The number must end at a comma, at whitespace or at the end of the
    // statement. Otherwise the message quotes everything up to the next comma, such as '1.5mm'.
    Param numberItem() {
        const std::size_t b = i_;
        if (peek() == '+' || peek() == '-')
            ++i_;
        std::size_t digits = 0;
        while (!atEnd() && std::isdigit(static_cast<unsigned char>(s_[i_])))
            ++i_, ++digits;
        if (consume('.'))
            while (!atEnd() && std::isdigit(static_cast<unsigned char>(s_[i_])))
                ++i_, ++digits;
        if (digits > 0 && !atEnd() && (s_[i_] == 'E' || s_[i_] == 'e')) {
            ++i_;
            if (!atEnd() && (s_[i_] == '+' || s_[i_] == '-'))
                ++i_;
            std::size_t expDigits = 0;
            while (!atEnd() && std::isdigit(static_cast<unsigned char>(s_[i_])))
                ++i_, ++expDigits;
            if (expDigits == 0)
                digits = 0;
        }
        const std::string written(s_.substr(b, i_ - b));
        const bool delimited = atEnd() || s_[i_] == ',' || std::isspace(static_cast<unsigned char>(s_[i_]));
        if (digits == 0 || !delimited) {
            std::size_t e = i_;
            while (e < s_.size() && s_[e] != ',')
                ++e;
            fail("malformed number '" + trimmed(s_.substr(b, e - b)) + "'");
        }
        // std::from_chars does not accept a leading '+', so the sign is dropped before converting;
        // word still keeps the text as written.
        std::string_view digitsOnly = written;
        if (digitsOnly.front() == '+')
            digitsOnly.remove_prefix(1);
        Param p;
        p.kind = Param::Kind::Number;
        p.word = written;
        const auto r = std::from_chars(digitsOnly.data(), digitsOnly.data() + digitsOnly.size(), p.number);
        // A value beyond the double range, which from_chars reports as an error, is refused
        // instead of becoming infinity.
        if (r.ec != std::errc() || !std::isfinite(p.number))
            fail("number out of range '" + written + "'");
        return p;
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

// ---- parameter reading
// -------------------------------------------------------------------------------------

class Args {
public:
    // A cursor over a RawStatement's parameters. Each reader consumes exactly the item it expects
    // and advances, or throws with a message naming `what` and what it found. It holds a
    // reference, so the statement must outlive it.
    Args(const RawStatement& st) : st_(st) {}

    bool atEnd() const { return i_ >= st_.params.size(); }
    // Lets a parser decide on an optional part by how many parameters are left, as SNSDEF does for
    // its stem vector.
    std::size_t remaining() const { return st_.params.size() - i_; }
    // Valid only when not atEnd; callers check first.
    const Param& peek() const { return st_.params[i_]; }

    bool nextIsWord(std::string_view w) const {
        return !atEnd() && peek().kind == Param::Kind::Word && peek().word == w;
    }
    bool nextIsNumber() const { return !atEnd() && peek().kind == Param::Kind::Number; }
    bool nextIsLabel() const { return !atEnd() && peek().kind == Param::Kind::Label; }

    // Consumes the word only when it is next; used for optional keywords such as CART, VEC and
    // RFS.
    bool takeWord(std::string_view w) {
        if (nextIsWord(w)) {
            ++i_;
            return true;
        }
        return false;
    }

    std::string word(const std::string& what) {
        if (atEnd())
            fail(what + " is missing");
        if (peek().kind != Param::Kind::Word)
            fail("expected " + what + ", found " + peek().shown());
        return st_.params[i_++].word;
    }

    // One of the given words; anything else is refused with the list.
    std::string oneOf(std::initializer_list<std::string_view> words, const std::string& what) {
        std::string list;
        for (auto w : words)
            list += (list.empty() ? "" : ", ") + std::string(w);
        if (atEnd())
            fail(what + " is missing (" + list + ")");
        if (peek().kind == Param::Kind::Word)
            for (auto w : words)
                if (peek().word == w)
                    return st_.params[i_++].word;
        // Also reached when the next item is a word outside the list, or not a word at all.
        fail("expected " + what + " (" + list + "), found " + peek().shown());
    }

    double number(const std::string& what) {
        if (atEnd())
            fail(what + " is missing");
        if (peek().kind != Param::Kind::Number)
            fail("expected a number for " + what + ", found " + peek().shown());
        return st_.params[i_++].number;
    }

    // Returns the number as written, such as "5.0" rather than 5, for version strings.
    std::string numberText(const std::string& what) {
        number(what);
        return st_.params[i_ - 1].word;
    }

    // x, y and z of `what` ("the target").
    Vec3 vector(const std::string& what) {
        const double x = number("the x of " + what);
        const double y = number("the y of " + what);
        const double z = number("the z of " + what);
        return Vec3(x, y, z);
    }

    // i, j and k of `what` ("the axis vector"), normalised; a zero vector is refused.
    Vec3 direction(const std::string& what) {
        const double i = number("the i of " + what);
        const double j = number("the j of " + what);
        const double k = number("the k of " + what);
        const Vec3 v(i, j, k);
        // The threshold applies to the length. Any longer vector is scaled to unit length, so
        // 0,0,2 becomes 0,0,1.
        if (v.norm() < 1e-12)
            fail(what + " is a zero vector");
        return v.normalized();
    }

    std::string text(const std::string& what) {
        if (atEnd())
            fail(what + " is missing");
        if (peek().kind != Param::Kind::Text)
            fail("expected a text in quotes for " + what + ", found " + peek().shown());
        return st_.params[i_++].text;
    }

    // Accepts a label whose kind is one of `kinds`. The list in messages reads, for example, "FA()
    // or F()".
    LabelRef label(std::initializer_list<std::string_view> kinds, const std::string& what) {
        std::string list;
        for (auto k : kinds)
            list += (list.empty() ? "" : " or ") + std::string(k) + "()";
        if (atEnd())
            fail(what + " is missing (" + list + ")");
        if (peek().kind == Param::Kind::Label)
            for (auto k : kinds)
                if (peek().label.kind == k)
                    return st_.params[i_++].label;
        fail("expected " + what + " (" + list + "), found " + peek().shown());
    }

    int count(const std::string& what) {
        const double v = number(what);
        // Allows whole numbers from 1 to 100000; 2.5, 0 and 100001 are refused, and the message
        // quotes the number as written.
        if (v != std::floor(v) || v < 1 || v > 100000)
            fail(what + " must be a whole number from 1, found " + st_.params[i_ - 1].word);
        return static_cast<int>(v);
    }

    // Parsers with a fixed parameter list call this last, so extra parameters are refused instead
    // of being ignored.
    void end() const {
        if (!atEnd())
            fail("unexpected parameter " + peek().shown());
    }

private:
    const RawStatement& st_;
    std::size_t i_ = 0;
};

double positive(double v, const std::string& what) {
    // Written as !(v > 0.0), so 0 and negatives are refused.
    if (!(v > 0.0))
        fail(what + " must be greater than 0");
    return v;
}

double notNegative(double v, const std::string& what) {
    if (v < 0.0)
        fail(what + " must not be negative");
    return v;
}

// Takes the first letter of XDIR, YORIG, ZAXIS and similar words. Any letter other than X or Y
// maps to Z, so callers pass only words already checked by oneOf.
Axis axisOfWord(char c) {
    return c == 'X' ? Axis::X : c == 'Y' ? Axis::Y : Axis::Z;
}

// ---- statements
// --------------------------------------------------------------------------------------------

StatementBody parseDmisMn(Args& a) {
    // DMISMN/'title'[,version]; the version keeps its written text.
    DmisMn s;
    s.title = a.text("the program title");
    if (!a.atEnd())
        s.version = a.numberText("the DMIS version");
    a.end();
    return s;
}

StatementBody parseFilNam(Args& a) {
    FilNam s;
    s.name = a.text("the file name");
    if (!a.atEnd())
        s.version = a.numberText("the DMIS version");
    a.end();
    return s;
}

// UNITS/length,angle[,temperature]. ANGDMS gets its own message. A temperature unit is checked but
// not stored.
StatementBody parseUnits(Args& a) {
    Units u;
    const std::string len = a.oneOf({"MM", "CM", "M", "INCH", "FEET"}, "a length unit");
    u.length = len == "MM"     ? LengthUnit::Millimetre
               : len == "CM"   ? LengthUnit::Centimetre
               : len == "M"    ? LengthUnit::Metre
               : len == "INCH" ? LengthUnit::Inch
                               : LengthUnit::Foot;
    if (a.nextIsWord("ANGDMS"))
        fail("ANGDMS (degrees, minutes, seconds) is not supported: use ANGDEC or ANGRAD");
    const std::string ang = a.oneOf({"ANGDEC", "ANGRAD"}, "an angle unit");
    u.angle = ang == "ANGDEC" ? AngleUnit::Degree : AngleUnit::Radian;
    if (!a.atEnd())
        a.oneOf({"TEMPC", "TEMPF"}, "a temperature unit");
    a.end();
    return u;
}

StatementBody parseMode(Args& a) {
    // Three forms are accepted: AUTO,PROG,MAN, then PROG,MAN, then MAN alone.
    Mode m;
    if (a.takeWord("AUTO")) {
        a.oneOf({"PROG"}, "PROG after AUTO");
        a.oneOf({"MAN"}, "MAN after AUTO,PROG");
        m.kind = ModeKind::AutoProgMan;
    } else if (a.takeWord("PROG")) {
        a.oneOf({"MAN"}, "MAN after PROG");
        m.kind = ModeKind::ProgMan;
    } else {
        a.oneOf({"MAN"}, "a mode (AUTO,PROG,MAN or PROG,MAN or MAN)");
        m.kind = ModeKind::Manual;
    }
    a.end();
    return m;
}

// GOTO/INCR,distance,i,j,k moves along a unit direction; GOTO/[CART,]x,y,z gives an absolute
// target. POL, ARC and AXIS get a message that names the word.
StatementBody parseGoto(Args& a) {
    Goto g;
    if (a.takeWord("INCR")) {
        g.incremental = true;
        g.distance = a.number("the distance");
        g.direction = a.direction("the direction");
    } else {
        if (a.nextIsWord("POL") || a.nextIsWord("ARC") || a.nextIsWord("AXIS"))
            fail("GOTO/" + a.word("") + " is not supported: use GOTO/x,y,z, GOTO/CART,x,y,z or GOTO/INCR");
        a.takeWord("CART");
        g.target = a.vector("the target");
    }
    a.end();
    return g;
}

// FEDRAT/POSVEL|MESVEL,unit,value. The value must be greater than 0, and a PCENT value must be at
// most 100, so 0 and 150 PCENT are refused.
StatementBody parseFedrat(Args& a) {
    Fedrat f;
    if (a.nextIsWord("POSACL") || a.nextIsWord("MESACL") || a.nextIsWord("SCNVEL") || a.nextIsWord("ROTVEL"))
        fail("FEDRAT/" + a.word("") + " is not supported: POSVEL and MESVEL are");
    f.measuring = a.oneOf({"POSVEL", "MESVEL"}, "POSVEL or MESVEL") == "MESVEL";
    const std::string unit = a.oneOf({"MMPS", "MPM", "IPS", "IPM", "PCENT"}, "a speed unit");
    f.unit = unit == "MMPS"  ? SpeedUnit::MillimetresPerSecond
             : unit == "MPM" ? SpeedUnit::MetresPerMinute
             : unit == "IPS" ? SpeedUnit::InchesPerSecond
             : unit == "IPM" ? SpeedUnit::InchesPerMinute
                             : SpeedUnit::Percent;
    f.value = positive(a.number("the speed"), "the speed");
    if (f.unit == SpeedUnit::Percent && f.value > 100.0)
        fail("a speed in percent must not exceed 100");
    a.end();
    return f;
}

// S(name)=SNSDEF/PROBE,INDEX,POL,A,B[,VEC][,i,j,k],length,diameter or
// PROBE,FIXED,CART,x,y,z[,VEC],i,j,k,length,diameter. For INDEX the stem vector is optional:
// exactly five parameters left (i, j, k, length, diameter) means it is present, and two left means
// it is absent.
StatementBody parseSnsDef(Args& a, const std::string& label) {
    SnsDef s;
    s.label = label;
    a.oneOf({"PROBE"}, "the sensor type PROBE");
    const std::string kind = a.oneOf({"FIXED", "INDEX"}, "FIXED or INDEX");
    s.indexed = kind == "INDEX";
    if (s.indexed) {
        a.oneOf({"POL"}, "POL (head angles) after INDEX");
        s.tilt = a.number("the head angle A");
        s.rotation = a.number("the head angle B");
        a.takeWord("VEC");
        if (a.remaining() == 5)
            s.stem = a.direction("the stem vector");
    } else {
        a.oneOf({"CART"}, "CART (stylus offset) after FIXED");
        s.offset = a.vector("the stylus offset");
        a.takeWord("VEC");
        s.stem = a.direction("the stem vector");
    }
    s.length = notNegative(a.number("the stylus length"), "the stylus length");
    s.diameter = positive(a.number("the tip diameter"), "the tip diameter");
    a.end();
    return s;
}

StatementBody parseSnsLct(Args& a) {
    SnsLct s;
    s.sensor = a.label({"S", "SA"}, "a sensor");
    a.end();
    return s;
}

// One or more settings, each a keyword and a distance. CLRSRF,OFF has no value, so value stays
// empty. SEARCH must be greater than 0, DEPTH may be negative, and the others must not be
// negative. For example, SNSET/APPRCH,2,SEARCH,5 gives two items.
StatementBody parseSnSet(Args& a) {
    SnSet s;
    do {
        const std::string k = a.oneOf({"APPRCH", "RETRCT", "SEARCH", "DEPTH", "CLRSRF"}, "a sensor setting");
        SnsetItem item;
        item.kind = k == "APPRCH"   ? SnsetKind::Approach
                    : k == "RETRCT" ? SnsetKind::Retract
                    : k == "SEARCH" ? SnsetKind::Search
                    : k == "DEPTH"  ? SnsetKind::Depth
                                    : SnsetKind::Clearance;
        if (item.kind == SnsetKind::Clearance && a.takeWord("OFF")) {
            s.items.push_back(item);
            continue;
        }
        if (item.kind == SnsetKind::Clearance && a.nextIsLabel())
            fail("SNSET/CLRSRF relative to a feature is not supported: give the distance");
        item.value = a.number("the " + k + " distance");
        if (item.kind == SnsetKind::Search)
            positive(*item.value, "the search distance");
        else if (item.kind != SnsetKind::Depth)
            notNegative(*item.value, "the " + k + " distance");
        s.items.push_back(item);
    } while (!a.atEnd());
    return s;
}

// SNSMNT/XVEC,i,j,k,ZVEC,i,j,k,x,y,z. Both vectors are normalised by direction().
StatementBody parseSnsMnt(Args& a) {
    SnsMnt m;
    a.oneOf({"XVEC"}, "XVEC");
    m.xVector = a.direction("the mount X vector");
    a.oneOf({"ZVEC"}, "ZVEC");
    m.zVector = a.direction("the mount Z vector");
    m.offset = a.vector("the mount offset");
    a.end();
    return m;
}

// F(name)=FEAT/shape,... fills the nominal geometry. Only CART coordinates are read. CIRCLE,
// SPHERE, CYLNDR and CONE first take INNER or OUTER. Every direction is normalised.
StatementBody parseFeat(Args& a, const std::string& label) {
    FeatDef f;
    f.label = label;
    fit::Geometry& g = f.nominal;
    const std::string shape =
        a.oneOf({"POINT", "LINE", "PLANE", "CIRCLE", "SPHERE", "CYLNDR", "CONE"}, "a feature type");
    auto side = [&a, &g] { g.inner = a.oneOf({"INNER", "OUTER"}, "INNER or OUTER") == "INNER"; };
    auto cart = [&a] {
        if (a.nextIsWord("POL"))
            fail("polar nominals (POL) are not supported: give CART coordinates");
        a.oneOf({"CART"}, "CART");
    };
    if (shape == "POINT" || shape == "PLANE") {
        g.shape = shape == "POINT" ? fit::Shape::Point : fit::Shape::Plane;
        cart();
        g.location = a.vector("the location");
        g.direction = a.direction(shape == "POINT" ? "the point vector" : "the plane normal");
    } else if (shape == "LINE") {
        g.shape = fit::Shape::Line;
        f.bounded = a.oneOf({"UNBND", "BND"}, "UNBND or BND") == "BND";
        cart();
        // A bounded line is given by its two end points, and its direction and length come from
        // their difference. For example, 0,0,0 to 30,40,0 gives direction 0.6,0.8,0 and length 50.
        if (f.bounded) {
            g.location = a.vector("the start point");
            f.lineEnd = a.vector("the end point");
            const Vec3 d = f.lineEnd - g.location;
            if (d.norm() < 1e-12)
                fail("the line's end points coincide");
            g.direction = d.normalized();
            g.length = d.norm();
        } else {
            g.location = a.vector("the location");
            g.direction = a.direction("the line direction");
        }
        // An optional working plane normal must be perpendicular to the line: the dot product of
        // the two unit vectors must be within 1e-6 of zero.
        if (!a.atEnd()) {
            f.workingPlane = a.direction("the working plane normal");
            if (std::fabs(f.workingPlane.dot(g.direction)) > 1e-6)
                fail("the working plane normal must be perpendicular to the line");
        }
    } else if (shape == "CIRCLE") {
        g.shape = fit::Shape::Circle;
        side();
        cart();
        g.location = a.vector("the centre");
        g.direction = a.direction("the circle vector");
        g.diameter = positive(a.number("the diameter"), "the diameter");
    } else if (shape == "SPHERE") {
        g.shape = fit::Shape::Sphere;
        side();
        cart();
        g.location = a.vector("the centre");
        // The sphere vector is optional. More than one parameter left means i,j,k come before the
        // diameter, and hasPole is set.
        if (a.remaining() > 1) {
            g.direction = a.direction("the sphere vector");
            f.hasPole = true;
        }
        g.diameter = positive(a.number("the diameter"), "the diameter");
    } else if (shape == "CYLNDR") {
        g.shape = fit::Shape::Cylinder;
        side();
        cart();
        g.location = a.vector("the axis point");
        g.direction = a.direction("the axis vector");
        g.diameter = positive(a.number("the diameter"), "the diameter");
        if (!a.atEnd())
            g.length = positive(a.number("the length"), "the length");
    } else {
        g.shape = fit::Shape::Cone;
        side();
        cart();
        g.location = a.vector("the apex");
        g.direction = a.direction("the axis vector");
        g.angle = a.number("the cone angle");
        if (!(g.angle > 0.0))
            fail("the cone angle must be greater than 0");
        // An optional pair of distances from the apex. They must differ but may come in either
        // order.
        if (!a.atEnd()) {
            f.coneFrom =
                notNegative(a.number("the first distance from the apex"), "the distance from the apex");
            f.coneTo =
                notNegative(a.number("the second distance from the apex"), "the distance from the apex");
            if (f.coneFrom == f.coneTo)
                fail("the two distances from the apex must differ");
        }
    }
    a.end();
    return f;
}

// Called only with a word already checked by oneOf; otherwise std::map::at would throw
// std::out_of_range, which is not a ParseError.
fit::Shape shapeOfWord(const std::string& w) {
    static const std::map<std::string, fit::Shape> shapes = {
        {"POINT", fit::Shape::Point},   {"LINE", fit::Shape::Line},     {"PLANE", fit::Shape::Plane},
        {"CIRCLE", fit::Shape::Circle}, {"SPHERE", fit::Shape::Sphere}, {"CYLNDR", fit::Shape::Cylinder},
        {"CONE", fit::Shape::Cone}};
    return shapes.at(w);
}

// MEAS/shape,F(name),n, where n is a whole number from 1 to 100000.
StatementBody parseMeas(Args& a) {
    Meas m;
    m.shape = shapeOfWord(
        a.oneOf({"POINT", "LINE", "PLANE", "CIRCLE", "SPHERE", "CYLNDR", "CONE"}, "a feature type"));
    m.feature = a.label({"F"}, "the feature");
    m.count = a.count("the number of points");
    a.end();
    return m;
}

// PTMEAS/CART,x,y,z[,i,j,k]. Without an approach vector, normal keeps its default.
StatementBody parsePtMeas(Args& a) {
    PtMeas p;
    if (a.nextIsWord("POL"))
        fail("PTMEAS/POL is not supported: use PTMEAS/CART");
    a.oneOf({"CART"}, "CART");
    p.point = a.vector("the point");
    if (!a.atEnd())
        p.normal = a.direction("the approach vector");
    a.end();
    return p;
}

// DATDEF/FA(name) or F(name),DAT(letter); only the datum's name is kept.
StatementBody parseDatDef(Args& a) {
    DatDef d;
    d.feature = a.label({"FA", "F"}, "the datum feature");
    d.datum = a.label({"DAT"}, "the datum").name;
    a.end();
    return d;
}

// D(name)=DATSET/MCS alone, or a list of references, each followed by one or more axis or origin
// words, as in DAT(A),ZDIR,ZORIG,DAT(B),XDIR,YORIG. The inner loop stops at the next label, so
// each reference collects the words after it. F() is stored as FA(), so both spellings refer
// alike.
StatementBody parseDatSet(Args& a, const std::string& label) {
    DatSet d;
    d.label = label;
    if (a.takeWord("MCS")) {
        d.machine = true;
        a.end();
        return d;
    }
    while (!a.atEnd()) {
        DatsetItem item;
        item.reference = a.label({"DAT", "FA", "F"}, "a datum or feature");
        if (item.reference.kind == "F")
            item.reference.kind = "FA";
        while (!a.atEnd() && !a.nextIsLabel()) {
            const std::string w = a.oneOf({"XDIR", "YDIR", "ZDIR", "XORIG", "YORIG", "ZORIG"},
                                          "an axis or origin (XDIR .. ZORIG)");
            // XDIR gives axis X with origin false; ZORIG gives axis Z with origin true.
            item.terms.push_back({axisOfWord(w[0]), w.substr(1) == "ORIG"});
        }
        if (item.terms.empty())
            fail(item.reference.text() + " needs an axis or origin (XDIR .. ZORIG)");
        d.items.push_back(item);
    }
    if (d.items.empty())
        fail("DATSET needs MCS or datums with axes and origins");
    return d;
}

// One or more XORIG, YORIG or ZORIG items, each followed by a feature label or a number. F() is
// stored as FA().
StatementBody parseTrans(Args& a, const std::string& label) {
    Trans t;
    t.label = label;
    do {
        const std::string w = a.oneOf({"XORIG", "YORIG", "ZORIG"}, "XORIG, YORIG or ZORIG");
        TransItem item;
        item.axis = axisOfWord(w[0]);
        if (a.nextIsLabel())
            item.feature = a.label({"FA", "F"}, "the feature");
        else
            item.value = a.number("the new origin's coordinate");
        if (item.feature && item.feature->kind == "F")
            item.feature->kind = "FA";
        t.items.push_back(item);
    } while (!a.atEnd());
    return t;
}

// ROTATE/XAXIS|YAXIS|ZAXIS,angle. The angle is stored as the number given; no unit conversion
// happens here.
StatementBody parseRotate(Args& a, const std::string& label) {
    Rotate r;
    r.label = label;
    r.axis = axisOfWord(a.oneOf({"XAXIS", "YAXIS", "ZAXIS"}, "XAXIS, YAXIS or ZAXIS")[0]);
    r.angle = a.number("the angle");
    a.end();
    return r;
}

// T(name)=TOL/kind,..., with the layout chosen by kind. DIAM takes lower and upper limits; POS
// takes 2D or 3D, a zone and datums; PERP and PARLEL take a zone and exactly one datum; DISTB
// takes a nominal, limits and an optional axis; FLAT, STRGHT, CIRLTY and CYLCTY take a zone only.
// MMC and LMC are refused, while RFS and AVG are accepted and dropped.
StatementBody parseTol(Args& a, const std::string& label) {
    TolDef t;
    t.label = label;
    const std::string kind = a.oneOf(
        {"DIAM", "POS", "FLAT", "STRGHT", "CIRLTY", "CYLCTY", "PERP", "PARLEL", "DISTB"}, "a tolerance type");
    auto limits = [&a, &t] {
        t.lower = a.number("the lower tolerance");
        t.upper = a.number("the upper tolerance");
        // Equal limits are allowed; for example, -0.1,0.1 passes and 0.1,-0.1 is refused.
        if (t.lower > t.upper)
            fail("the lower tolerance is above the upper one");
    };
    auto zone = [&a, &t] { t.zone = notNegative(a.number("the tolerance zone"), "the tolerance zone"); };
    auto materialCondition = [&a] {
        if (a.nextIsWord("MMC") || a.nextIsWord("LMC"))
            fail("material conditions (" + a.word("") + ") are not supported: use RFS");
        a.takeWord("RFS");
    };
    // Reads DAT() labels to the end, each optionally followed by RFS. POS may have none.
    auto datums = [&a, &t] {
        while (!a.atEnd()) {
            t.datums.push_back(a.label({"DAT"}, "a datum").name);
            if (a.nextIsWord("MMC") || a.nextIsWord("LMC"))
                fail("material conditions (" + a.word("") + ") are not supported: use RFS");
            a.takeWord("RFS");
        }
    };
    if (kind == "DIAM") {
        t.kind = TolKind::Diameter;
        limits();
        a.takeWord("AVG");
    } else if (kind == "POS") {
        t.kind = TolKind::Position;
        t.threeD = a.oneOf({"2D", "3D"}, "2D or 3D") == "3D";
        zone();
        materialCondition();
        datums();
    } else if (kind == "PERP" || kind == "PARLEL") {
        t.kind = kind == "PERP" ? TolKind::Perpendicularity : TolKind::Parallelism;
        zone();
        materialCondition();
        datums();
        if (t.datums.size() != 1)
            fail(kind + " needs exactly one datum DAT()");
    } else if (kind == "DISTB") {
        t.kind = TolKind::Distance;
        a.oneOf({"NOMINL"}, "NOMINL");
        t.nominal = notNegative(a.number("the nominal distance"), "the nominal distance");
        limits();
        if (!a.atEnd()) {
            const std::string ax =
                a.oneOf({"PT2PT", "XAXIS", "YAXIS", "ZAXIS"}, "PT2PT, XAXIS, YAXIS or ZAXIS");
            t.axis = ax == "PT2PT"   ? DistanceAxis::PointToPoint
                     : ax == "XAXIS" ? DistanceAxis::X
                     : ax == "YAXIS" ? DistanceAxis::Y
                                     : DistanceAxis::Z;
        }
        if (a.nextIsWord("MINC") || a.nextIsWord("MAXC"))
            fail("DISTB between circle edges (" + a.word("") + ") is not supported: use AVG");
        a.takeWord("AVG");
    } else {
        t.kind = kind == "FLAT"     ? TolKind::Flatness
                 : kind == "STRGHT" ? TolKind::Straightness
                 : kind == "CIRLTY" ? TolKind::Circularity
                                    : TolKind::Cylindricity;
        zone();
    }
    a.end();
    return t;
}

// One or more FA(), F(), TA() or T() labels, kept with their kinds as written.
StatementBody parseOutput(Args& a) {
    Output o;
    do
        o.items.push_back(a.label({"FA", "F", "TA", "T"}, "a feature or tolerance"));
    while (!a.atEnd());
    return o;
}

// TEXT/OUTFIL, OPER or DISPLY followed by one text. QUERY and MAN are refused because they ask the
// operator for input.
StatementBody parseText(Args& a) {
    Text t;
    if (a.nextIsWord("QUERY") || a.nextIsWord("MAN"))
        fail("TEXT/" + a.word("") + " asks the operator for input, which this host does not do");
    const std::string k = a.oneOf({"OUTFIL", "OPER", "DISPLY"}, "OUTFIL, OPER or DISPLY");
    t.kind = k == "OUTFIL" ? TextKind::OutputFile : k == "OPER" ? TextKind::Operator : TextKind::Display;
    t.text = a.text("the text");
    a.end();
    return t;
}

// DISPLY/OFF, or devices each followed by DMIS or a V() report format. Only whether TERM is listed
// is kept; the format is checked and then dropped. OFF leaves terminal false.
StatementBody parseDisply(Args& a) {
    Disply d;
    if (a.takeWord("OFF")) {
        a.end();
        return d;
    }
    do {
        const std::string dev = a.oneOf({"TERM", "PRINT", "STOR", "COMM"}, "an output device");
        if (a.nextIsLabel())
            a.label({"V"}, "a report format");
        else
            a.oneOf({"DMIS"}, "DMIS or V() after " + dev);
        if (dev == "TERM")
            d.terminal = true;
    } while (!a.atEnd());
    return d;
}

StatementBody parsePrComp(Args& a) {
    PrComp p;
    p.on = a.oneOf({"ON", "OFF"}, "ON or OFF") == "ON";
    a.end();
    return p;
}

// Pairs of a target and a count from 0 to 9. ALL sets both counts, LENGTH and DIST set lengths,
// and ANGLE sets angles. A later pair overrides an earlier one, so ALL,3,ANGLE,1 gives lengths 3
// and angles 1.
StatementBody parseDecPl(Args& a) {
    DecPl d;
    do {
        const std::string w = a.oneOf({"ALL", "LENGTH", "DIST", "ANGLE"}, "ALL, LENGTH, DIST or ANGLE");
        const double n = a.number("the number of decimal places");
        if (n != std::floor(n) || n < 0 || n > 9)
            fail("the number of decimal places must be a whole number from 0 to 9");
        if (w != "ANGLE")
            d.lengths = static_cast<int>(n);
        if (w == "ALL" || w == "ANGLE")
            d.angles = static_cast<int>(n);
    } while (!a.atEnd());
    return d;
}

// DID(name)=DEVICE/STOR,'file' needs a non-empty file name; TERM and PRINT take an optional device
// name.
StatementBody parseDevice(Args& a, const std::string& label) {
    Device d;
    d.label = label;
    const std::string k = a.oneOf({"STOR", "TERM", "PRINT"}, "STOR, TERM or PRINT");
    d.kind = k == "STOR" ? DeviceKind::Storage : k == "TERM" ? DeviceKind::Terminal : DeviceKind::Printer;
    if (d.kind == DeviceKind::Storage)
        d.path = a.text("the file name");
    else if (!a.atEnd())
        d.path = a.text("the device name");
    if (d.kind == DeviceKind::Storage && d.path.empty())
        fail("the file name is empty");
    a.end();
    return d;
}

// OPEN/DID(name),DIRECT|FDATA,[V()|DMIS],OUTPUT[,APPEND|OVERWR]. Only the device and the append
// flag are kept; without the last word, append keeps its default.
StatementBody parseOpen(Args& a) {
    Open o;
    o.device = a.label({"DID"}, "the device");
    a.oneOf({"DIRECT", "FDATA"}, "DIRECT or FDATA");
    if (a.nextIsLabel())
        a.label({"V"}, "a report format");
    else
        a.takeWord("DMIS");
    if (a.nextIsWord("INPUT"))
        fail("input devices are not supported: OPEN for OUTPUT");
    a.oneOf({"OUTPUT"}, "OUTPUT");
    if (!a.atEnd())
        o.append = a.oneOf({"APPEND", "OVERWR"}, "APPEND or OVERWR") == "APPEND";
    a.end();
    return o;
}

// An optional KEEP is accepted and not stored.
StatementBody parseClose(Args& a) {
    Close c;
    c.device = a.label({"DID"}, "the device");
    if (!a.atEnd())
        a.oneOf({"KEEP"}, "KEEP");
    a.end();
    return c;
}

// Accepts DA() or D() and stores the kind as D.
StatementBody parseSave(Args& a) {
    SaveDatum s;
    s.datum = a.label({"DA", "D"}, "the coordinate system");
    s.datum.kind = "D";
    a.end();
    return s;
}

// Keeps the label kind as written, DA or D, unlike SAVE.
StatementBody parseRecall(Args& a) {
    RecallDatum r;
    r.datum = a.label({"DA", "D"}, "the coordinate system");
    a.end();
    return r;
}

// Used for statements without parameters, such as ENDFIL and ENDMES; anything after '/' is
// refused.
template <typename T> StatementBody noParameters(Args& a) {
    a.end();
    return T{};
}

struct Handler {
    // Non-null means the statement must be assigned to a label of exactly this kind.
    const char* labelKind; // the label the statement is assigned to, nullptr: none
    std::function<StatementBody(Args&, const std::string&)> parse;
};

// Built on the first call and shared afterwards. plain() wraps parsers that take no label into the
// common two-argument form. The keys are upper case and so are scanned words, so statement names
// are case-insensitive.
const std::map<std::string, Handler>& handlers() {
    auto plain = [](StatementBody (*f)(Args&)) { return [f](Args& a, const std::string&) { return f(a); }; };
    static const std::map<std::string, Handler> table = {
        {"DMISMN", {nullptr, plain(parseDmisMn)}},
        {"FILNAM", {nullptr, plain(parseFilNam)}},
        {"ENDFIL", {nullptr, plain(noParameters<EndFil>)}},
        {"UNITS", {nullptr, plain(parseUnits)}},
        {"MODE", {nullptr, plain(parseMode)}},
        {"GOTO", {nullptr, plain(parseGoto)}},
        {"FEDRAT", {nullptr, plain(parseFedrat)}},
        {"SNSDEF", {"S", parseSnsDef}},
        {"SNSLCT", {nullptr, plain(parseSnsLct)}},
        {"SNSET", {nullptr, plain(parseSnSet)}},
        {"SNSMNT", {nullptr, plain(parseSnsMnt)}},
        {"FEAT", {"F", parseFeat}},
        {"MEAS", {nullptr, plain(parseMeas)}},
        {"PTMEAS", {nullptr, plain(parsePtMeas)}},
        {"ENDMES", {nullptr, plain(noParameters<EndMes>)}},
        {"DATDEF", {nullptr, plain(parseDatDef)}},
        {"DATSET", {"D", parseDatSet}},
        {"TRANS", {"D", parseTrans}},
        {"ROTATE", {"D", parseRotate}},
        {"SAVE", {nullptr, plain(parseSave)}},
        {"RECALL", {nullptr, plain(parseRecall)}},
        {"TOL", {"T", parseTol}},
        {"OUTPUT", {nullptr, plain(parseOutput)}},
        {"TEXT", {nullptr, plain(parseText)}},
        {"DISPLY", {nullptr, plain(parseDisply)}},
        {"PRCOMP", {nullptr, plain(parsePrComp)}},
        {"DECPL", {nullptr, plain(parseDecPl)}},
        {"DEVICE", {"DID", parseDevice}},
        {"OPEN", {nullptr, plain(parseOpen)}},
        {"CLOSE", {nullptr, plain(parseClose)}},
    };
    return table;
}

// Scans the text, looks up the major word, then checks the assigned label: it is required and must
// be of the table's kind when labelKind is set, and it is forbidden otherwise. For example,
// F(A)=FEAT/... passes, FEAT/... lacks a label, and S(A)=FEAT/... has the wrong kind. The label's
// name goes to the handler.
StatementBody parseStatement(const std::string& text) {
    Scanner scanner(text);
    const RawStatement raw = scanner.statement();
    const auto& table = handlers();
    const auto h = table.find(raw.major);
    if (h == table.end())
        fail("unknown or unsupported statement " + raw.major);
    const char* want = h->second.labelKind;
    if (want && !raw.assigned)
        fail(raw.major + " needs a label: " + want + "(name)=" + raw.major + "/...");
    if (!want && raw.assigned)
        fail(raw.major + " takes no label, found " + raw.assigned->text() + "=");
    if (want && raw.assigned->kind != want)
        fail(raw.major + " defines a " + want + "() label, not " + raw.assigned->text());
    Args args(raw);
    return h->second.parse(args, raw.assigned ? raw.assigned->name : std::string());
}

} // namespace

// Every split error comes first in errors, because splitStatements finishes before any statement
// is parsed. A statement that fails to parse is left out of program.statements, and its reason is
// added with its location.
ParseResult parseProgram(std::string_view text, const std::string& file) {
    ParseResult result;
    result.program.file = file;
    for (const SourceStatement& s : splitStatements(text, file, result.errors)) {
        try {
            result.program.statements.push_back({s.where, s.text, parseStatement(s.text)});
        } catch (const ParseError& e) {
            result.errors.push_back({s.where, e.reason});
        }
    }
    return result;
}

ParseResult parseFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ParseResult r;
        r.program.file = path;
        r.errors.push_back({{path, 0}, "cannot read the program file"});
        return r;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parseProgram(text.str(), path);
}

} // namespace dmis
