// The command line parser against a table of valid and invalid lines, and the response checker.

#include "line_parser.h"
#include "response_format.h"

#include <gtest/gtest.h>

#include <string>

namespace ippdme {
namespace {

// One row of the refusal table: the raw line, the error parseCommandLine must report, and the tag
// text the result must carry. Rows whose tag cannot be read expect the result to carry no tag at
// all.
struct InvalidLine {
    std::string line;
    ErrorCode error;
    std::optional<std::string> tag; // the tag the error is answered with; nullopt: E0000
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to name a failing row.
// Only the first 60 characters are printed, so the long rows stay readable.
void PrintTo(const InvalidLine& c, std::ostream* os) {
    *os << '"' << c.line.substr(0, 60) << '"';
}

class InvalidLines : public testing::TestWithParam<InvalidLine> {};

// Each row must be refused with exactly its error. The result must carry a tag exactly when the
// row names one, and its detail text must not be empty, so no refusal comes without a reason.
TEST_P(InvalidLines, AreRefusedWithTheStandardsError) {
    const auto& c = GetParam();
    const ParsedLine parsed = parseCommandLine(c.line);
    ASSERT_FALSE(parsed.ok()) << c.line;
    EXPECT_EQ(parsed.error, c.error) << c.line << " -> " << parsed.detail;
    if (c.tag) {
        ASSERT_TRUE(parsed.tag.has_value()) << c.line;
        EXPECT_EQ(parsed.tag->text(), *c.tag);
    } else {
        EXPECT_FALSE(parsed.tag.has_value()) << c.line;
    }
    EXPECT_FALSE(parsed.detail.empty());
}

// The rows fix the order of the checks. A tab at column 6 gives illegalCharacter rather than
// noSpaceAtPos6, and a line whose first five bytes are not printable gets illegalCharacter with no
// tag. Numbers fail in two ways: text that breaks the number rule (a four-digit exponent, 17
// digits) is a protocolError, while well-formed text too large for a double, such as 1e999 or
// 9e308, is a badArgument.
INSTANTIATE_TEST_SUITE_P(
    Table, InvalidLines,
    testing::Values(
        // Tags
        InvalidLine{"20 Home()", ErrorCode::illegalTag, std::nullopt},
        InvalidLine{"00000 Home()", ErrorCode::illegalTag, std::nullopt},
        InvalidLine{"E0000 AbortE()", ErrorCode::illegalTag, std::nullopt},
        InvalidLine{"E20 AbortE()", ErrorCode::illegalTag, std::nullopt},
        InvalidLine{"A4711 Home()", ErrorCode::illegalTag, std::nullopt},
        InvalidLine{"0001 Home()", ErrorCode::illegalTag, std::nullopt},
        InvalidLine{"", ErrorCode::illegalTag, std::nullopt},
        // Column 6
        InvalidLine{"00001", ErrorCode::noSpaceAtPos6, "00001"},
        InvalidLine{"00001Home()", ErrorCode::noSpaceAtPos6, "00001"},
        InvalidLine{"E0001\tAbortE()", ErrorCode::illegalCharacter, "E0001"},
        // Characters outside 32..126, with and without a readable tag
        InvalidLine{"00002 GoTo(X(1\xE9))", ErrorCode::illegalCharacter, "00002"},
        InvalidLine{"00002 Home()\r", ErrorCode::illegalCharacter, "00002"},
        InvalidLine{"00002 Ho\nme()", ErrorCode::illegalCharacter, "00002"},
        InvalidLine{std::string("00002 Home(\0)", 13), ErrorCode::illegalCharacter, "00002"},
        InvalidLine{"\x80\x81\x82\x83\x84 Home()", ErrorCode::illegalCharacter, std::nullopt},
        // Method syntax
        InvalidLine{"00003 ", ErrorCode::protocolError, "00003"},
        InvalidLine{"00003  Home()", ErrorCode::protocolError, "00003"},
        InvalidLine{"00003 Home", ErrorCode::protocolError, "00003"},
        InvalidLine{"00003 Home(", ErrorCode::protocolError, "00003"},
        InvalidLine{"00003 Home() ", ErrorCode::protocolError, "00003"},
        InvalidLine{"00003 Home())", ErrorCode::protocolError, "00003"},
        InvalidLine{"00003 1Home()", ErrorCode::protocolError, "00003"},
        InvalidLine{"00003 Tool.Home()", ErrorCode::protocolError, "00003"},
        InvalidLine{"00003 GoTo(X(1),)", ErrorCode::protocolError, "00003"},
        InvalidLine{"00003 GoTo(,X(1))", ErrorCode::protocolError, "00003"},
        InvalidLine{"00003 GoTo(X(1) Y(2))", ErrorCode::protocolError, "00003"},
        InvalidLine{"00003 GoTo(X((1)))", ErrorCode::protocolError, "00003"},
        InvalidLine{"00003 GoTo(X(1,))", ErrorCode::protocolError, "00003"},
        InvalidLine{"00003 GoTo(X(abc))", ErrorCode::protocolError, "00003"},
        InvalidLine{"00003 GoTo(X(\"1\"))", ErrorCode::protocolError, "00003"},
        InvalidLine{"00003 GoTo(Tool.A)", ErrorCode::protocolError, "00003"},
        InvalidLine{"00003 GoTo(Tool.(1))", ErrorCode::protocolError, "00003"},
        InvalidLine{"00003 ChangeTool(\"T1)", ErrorCode::protocolError, "00003"},
        InvalidLine{"00003 ChangeTool(\"\")", ErrorCode::protocolError, "00003"},
        InvalidLine{"00003 ChangeTool('T1')", ErrorCode::protocolError, "00003"},
        // Numbers: digits, exponent, at most 16 digits
        InvalidLine{"00004 GoTo(X(1.2.3))", ErrorCode::protocolError, "00004"},
        InvalidLine{"00004 GoTo(X(.))", ErrorCode::protocolError, "00004"},
        InvalidLine{"00004 GoTo(X(+))", ErrorCode::protocolError, "00004"},
        InvalidLine{"00004 GoTo(X(--1))", ErrorCode::protocolError, "00004"},
        InvalidLine{"00004 GoTo(X(1e))", ErrorCode::protocolError, "00004"},
        InvalidLine{"00004 GoTo(X(1e1234))", ErrorCode::protocolError, "00004"},
        InvalidLine{"00004 GoTo(X(12345678901234567))", ErrorCode::protocolError, "00004"},
        InvalidLine{"00004 GoTo(X(1e999))", ErrorCode::badArgument, "00004"},
        InvalidLine{"00004 AlignTool(0, 0, 1, 1e400)", ErrorCode::badArgument, "00004"},
        InvalidLine{"00004 AlignTool(0, 0, 1, 9e308)", ErrorCode::badArgument, "00004"}));

// One line mixes every argument kind, with spaces on both sides of arguments and commas. ".2"
// reads as 0.2, "+3." as 3 and "-1.5e2" as -150. A bare E0001 becomes an event tag, a bare -7 a
// number, and "X()" a property with no values.
TEST(LineParser, SplitsTagMethodAndEveryKindOfArgument) {
    const auto parsed = parseCommandLine(
        "E0553 OnMoveReportE( Time(0.5) , Dis(.2),X(), Tool.PtMeasPar.Speed.Act(-1.5e2, +3.) , \"Probe 1\", "
        "PartCsy, E0001 , -7 )");
    ASSERT_TRUE(parsed.ok()) << parsed.detail;
    const Command& c = *parsed.command;
    // E0553 is read as an event tag with number 553, the leading zero dropped.
    EXPECT_EQ(c.tag, (Tag{TagKind::event, 553}));
    EXPECT_EQ(c.name, "OnMoveReportE");
    ASSERT_EQ(c.arguments.size(), 8u);
    EXPECT_TRUE(c.arguments[0].isProperty("Time"));
    EXPECT_EQ(c.arguments[0].values, std::vector<double>{0.5});
    EXPECT_EQ(c.arguments[1].values, std::vector<double>{0.2});
    EXPECT_TRUE(c.arguments[2].isProperty("X"));
    EXPECT_TRUE(c.arguments[2].values.empty());
    EXPECT_TRUE(c.arguments[3].isProperty("Tool.PtMeasPar.Speed.Act"));
    EXPECT_EQ(c.arguments[3].values, (std::vector<double>{-150.0, 3.0}));
    EXPECT_EQ(c.arguments[4].kind, ArgumentKind::string);
    EXPECT_EQ(c.arguments[4].text, "Probe 1");
    EXPECT_EQ(c.arguments[5].kind, ArgumentKind::name);
    EXPECT_EQ(c.arguments[5].text, "PartCsy");
    EXPECT_EQ(c.arguments[6].kind, ArgumentKind::eventTag);
    EXPECT_EQ(c.arguments[6].eventTag, 1);
    EXPECT_EQ(c.arguments[7].kind, ArgumentKind::number);
    EXPECT_EQ(c.arguments[7].number, -7.0);
}

// Only acceptance is checked here, not the parsed structure. The lines cover the highest tag
// 99999, empty property calls, dotted property paths and uneven spacing after commas.
TEST(LineParser, AcceptsTheStandardsExamples) {
    for (const char* line :
         {"00001 Home()", "00002 GoTo(X(100))", "00005 Get(X(), Y())", "00048 EnableUser()",
          "E0553 OnMoveReportE(Time(1),Dis(20),X(), Y(), Z())", "00049 StopDaemon(E0553)",
          "00009 SetCsyTransformation(PartCsy, 10, 20,30, 0, 0, 0)",
          "00015 PtMeas(X(200),Y(250),Z(300),IJK(0,0,1))", "00016 FindTool(\"Probe1\")",
          "00017 GetProp(FoundTool.PtMeasPar.Speed())", "99999 GetDMEVersion()",
          "00014 EnumAllProp(Tool.PtMeasPar())", "00051 GetProp(Tool.CollisionVolume())"}) {
        const auto parsed = parseCommandLine(line);
        EXPECT_TRUE(parsed.ok()) << line << ": " << parsed.detail;
    }
}

// An E-word that is not a valid event tag is not refused; it falls back to a plain name. E0000,
// the two-digit E12 and the five-digit E00123 all stay names, and only E9999 becomes event tag
// 9999.
TEST(LineParser, EventTagArgumentNeedsFourDigitsAndIsNotE0000) {
    const auto parsed = parseCommandLine("00001 StopDaemon(E0000, E12, E00123, E9999)");
    ASSERT_TRUE(parsed.ok());
    const auto& a = parsed.command->arguments;
    EXPECT_EQ(a[0].kind, ArgumentKind::name);
    EXPECT_EQ(a[1].kind, ArgumentKind::name);
    EXPECT_EQ(a[2].kind, ArgumentKind::name);
    EXPECT_EQ(a[3].kind, ArgumentKind::eventTag);
    EXPECT_EQ(a[3].eventTag, 9999);
}

// Appends 0, 1, 2 and so on until the line comes within 16 characters of maxLineLength. Each step
// adds only a comma and one index, so the finished line, closing parenthesis included, ends just
// below the limit.
TEST(LineParser, LongestLineParsesAndHundredsOfArgumentsStayInOrder) {
    std::string line = "00001 GoTo(";
    int count = 0;
    while (line.size() < maxLineLength - 16) {
        line += (count ? "," : "") + std::to_string(count);
        ++count;
    }
    line += ")";
    const auto parsed = parseCommandLine(line);
    ASSERT_TRUE(parsed.ok()) << parsed.detail;
    ASSERT_EQ(parsed.command->arguments.size(), static_cast<std::size_t>(count));
    // The last argument must hold count - 1, which is true only if arguments keep the order in
    // which they were written.
    EXPECT_EQ(parsed.command->arguments.back().number, count - 1);
}

// parseNumber gives an empty optional for refused text. Underflow is accepted and reads as 0
// (1e-400), while overflow (1e999) is refused. Sixteen digits pass but seventeen do not, and
// surrounding spaces, a decimal comma, hex, inf and nan are all refused.
TEST(Numbers, FollowTheNumberRule) {
    EXPECT_EQ(parseNumber("1"), 1.0);
    EXPECT_EQ(parseNumber("-.5"), -0.5);
    EXPECT_EQ(parseNumber("5."), 5.0);
    EXPECT_EQ(parseNumber("+2.5E+2"), 250.0);
    EXPECT_EQ(parseNumber("1e-400"), 0.0);
    EXPECT_EQ(parseNumber("1234567890123456"), 1234567890123456.0);
    for (const char* bad : {"", "+", "-", ".", "e5", "1e", "1e1234", "1.2.3", "1,5", " 1", "1 ", "0x10",
                            "inf", "nan", "12345678901234567", "1e999"})
        EXPECT_FALSE(parseNumber(bad).has_value()) << bad;
}

// Each response is the five-character tag, a space and one sign: & acknowledges, % marks done, #
// comes before data and ! before an error. Event tags print as E plus four digits, and
// unsolicitedTag prints as E0000. formatNumber drops trailing zeros and prints -0.00001 as an
// unsigned 0; with 6 as the second argument, 0.70710678 rounds to 0.707107.
TEST(Responses, AreFormattedByTheStandard) {
    const Tag tag{TagKind::command, 3};
    EXPECT_EQ(ackLine(tag), "00003 &");
    EXPECT_EQ(doneLine(Tag{TagKind::event, 53}), "E0053 %");
    EXPECT_EQ(dataLine(tag, "X(1), Y(2)"), "00003 # X(1), Y(2)");
    EXPECT_EQ(errorLine(tag, ErrorCode::machineLimitEncountered, "GoTo"),
              "00003 ! Error(3, 2500, GoTo, \"Machine limit encountered [Move Out Of Limits]\")");
    EXPECT_EQ(errorLine(unsolicitedTag, ErrorCode::emergencyStop, "HealthCheck"),
              "E0000 ! Error(3, 0500, HealthCheck, \"Emergency stop\")");
    EXPECT_EQ(formatNumber(199.998), "199.998");
    EXPECT_EQ(formatNumber(100.0), "100");
    EXPECT_EQ(formatNumber(-0.00001), "0");
    EXPECT_EQ(formatNumber(0.70710678, 6), "0.707107");
}

// The checker wants exactly one space between a five-character tag and the sign, nothing after &
// or %, and at least one item after # with no trailing comma. It refuses an acknowledge under
// E0000, a first Error number longer than one digit, an error code shorter than four digits, an
// unescaped quote inside a string and an unknown sign such as ?.
TEST(Responses, CheckerKnowsWellFormedLines) {
    for (const char* good :
         {"00001 &", "00001 %", "E0001 # X(1), Y(-2.5)", "00014 # \"Speed\", \"Number\"",
          "00015 # Tool.PtMeasPar.Speed(100), Tool.PtMeasPar.Retract(2.0)",
          "00003 ! Error(3, 2500, GoTo, \"Machine limit encountered [Move Out Of Limits]\")",
          "E0000 ! Error(3, 0500, HealthCheck, \"Emergency stop\")",
          "00001 # ChangeToolAction(Rotate, X(0), Y(-50), Z(50))", "00001 # 1, 2, 3"})
        EXPECT_TRUE(isWellFormedResponse(good)) << good;
    for (const char* bad : {"00001&", "00001 & ", "E0000 &", "00001 #", "00001 # ", "00001 # X(1),", "0001 %",
                            "00001 ! Error(33, 0500, X, \"t\")", "00001 ! Error(3, 500, X, \"t\")",
                            "00001 ! Oops", "00001 # \"a\"b\"", "00001 ? x"})
        EXPECT_FALSE(isWellFormedResponse(bad)) << bad;
}

} // namespace
} // namespace ippdme
