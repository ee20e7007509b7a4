// The portable INI reader and updater follow the Windows profile services; these cases pin the rules
// that the differential test under Wine established, so the native build checks them too.

#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zmk {
namespace {

// One lookup: a label for reports, the raw file content, the section and key asked for, and the
// value expected, or none if the key is absent.
struct LookupCase {
    const char* what;
    std::string content;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

// googletest finds this overload by argument-dependent lookup and prints the label instead of the
// raw bytes of the case.
void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << c.what;
}

class IniLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(IniLookup, ReadsLikeWindows) {
    EXPECT_EQ(iniLookup(GetParam().content, GetParam().section, GetParam().key), GetParam().expected);
}

// An empty optional means the key was not found; the "empty value" case needs this to be told
// apart from a found empty string.
const std::optional<std::string> missing;

// Lone CR ends a line. Only the first section of a name is searched, so a later [s] is not merged
// into [S]. A key line without '=' hides later lines of the same key. Quotes are stripped only as
// a matching pair. Files with a byte-order mark are converted before matching.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniLookup,
    ::testing::Values(
        LookupCase{"crlf", "[S]\r\nK=v\r\n", "S", "K", "v"}, LookupCase{"lf", "[S]\nK=v\n", "S", "K", "v"},
        LookupCase{"lone cr", "[S]\rA=1\rK=v\r", "S", "K", "v"},
        LookupCase{"no final newline", "[S]\r\nK=last", "S", "K", "last"},
        LookupCase{"case of names", "[sEtUp]\r\nkEy=Value Kept\r\n", "SETUP", "KEY", "Value Kept"},
        LookupCase{"first key wins", "[S]\r\nK=1\r\nk=2\r\n", "S", "K", "1"},
        LookupCase{"first section only", "[S]\r\nA=1\r\n[T]\r\n[s]\r\nK=2\r\n", "S", "K", missing},
        LookupCase{"blanks trimmed", "  [ S ]  \r\n \t K \t=\t v a l \t\r\n", " S ", " K ", "v a l"},
        LookupCase{"vt ff ctrl-z are blanks", "[S]\r\n\vK\f=\fv\x1A\r\n", "S", "K", "v"},
        LookupCase{"nbsp is not a blank", "[S]\r\nK=\xA0v\r\n", "S", "K", "\xA0v"},
        LookupCase{"no comment syntax", "[S]\r\n;K=c\r\n", "S", ";K", "c"},
        LookupCase{"commented key is another key", "[S]\r\n;K=c\r\n", "S", "K", missing},
        LookupCase{"trailing text kept", "[S]\r\nK=v ; note\r\n", "S", "K", "v ; note"},
        LookupCase{"bare key reads missing", "[S]\r\nK\r\nK=later\r\n", "S", "K", missing},
        LookupCase{"empty value", "[S]\r\nK=   \r\n", "S", "K", ""},
        LookupCase{"missing section", "[S]\r\nK=v\r\n", "T", "K", missing},
        LookupCase{"keys before any section", "K=orphan\r\n[S]\r\n", "", "K", "orphan"},
        LookupCase{"empty header is a later nameless section", "[]\r\nK=v\r\n", "", "K", missing},
        LookupCase{"last bracket ends the name", "[a]b]\r\nK=v\r\n", "a]b", "K", "v"},
        LookupCase{"text after the header ignored", "[S] x\r\nK=v\r\n", "S", "K", "v"},
        LookupCase{"unclosed header is a key line", "[S]\r\n[T\r\nK=v\r\n", "S", "K", "v"},
        LookupCase{"value holds '='", "[S]\r\nK=a=b\r\n", "S", "K", "a=b"},
        LookupCase{"double quotes", "[S]\r\nK=\" v \"\r\n", "S", "K", " v "},
        LookupCase{"single quotes", "[S]\r\nK='v'\r\n", "S", "K", "v"},
        LookupCase{"mixed quotes kept", "[S]\r\nK='v\"\r\n", "S", "K", "'v\""},
        LookupCase{"lone quote kept", "[S]\r\nK=\"\r\n", "S", "K", "\""},
        LookupCase{"empty quotes", "[S]\r\nK=\"\"\r\n", "S", "K", ""},
        LookupCase{"empty key name", "[S]\r\n=v\r\n", "S", "", "v"},
        LookupCase{"utf-8 mark", "\xEF\xBB\xBF[S]\r\nK=gr\xC3\xBC\xE2\x82\xAC\r\n", "S", "K", "gr\xFC\x80"},
        LookupCase{"utf-16 mark", std::string("\xFF\xFE[\0S\0]\0\n\0K\0=\0\xE9\0", 16), "S", "K", "\xE9"},
        LookupCase{"empty content", "", "S", "K", missing}));

// The section matches regardless of case ("s" finds [S]). The key line is rewritten as plain
// K=new, while the lone-LF line, the header comment and K in [T] keep their bytes.
TEST(IniUpdate, ReplacesTheKeyLineInPlace) {
    const std::string before = "; header\r\n[S]\r\n  k = old  \r\nA=1\n[T]\r\nK=t\r\n";
    EXPECT_EQ(iniUpdate(before, "s", "K", "new"), "; header\r\n[S]\r\nK=new\r\nA=1\n[T]\r\nK=t\r\n");
}

// A new key goes after the last key line of its section, before any blank line. Content without a
// final newline gets CRLF first, and a section with no keys gets the key right after its header.
TEST(IniUpdate, AddsAfterTheLastKeyOfTheSection) {
    EXPECT_EQ(iniUpdate("[S]\r\nA=1\r\n\r\n[T]\r\nB=2\r\n", "S", "K", "v"),
              "[S]\r\nA=1\r\nK=v\r\n\r\n[T]\r\nB=2\r\n");
    EXPECT_EQ(iniUpdate("[S]\r\nA=1", "S", "K", "v"), "[S]\r\nA=1\r\nK=v\r\n");
    EXPECT_EQ(iniUpdate("[S]\r\n[T]\r\n", "S", "K", "v"), "[S]\r\nK=v\r\n[T]\r\n");
}

// A missing section is appended at the end with CRLF endings, after a CRLF is added to content
// that lacks one.
TEST(IniUpdate, AppendsAMissingSection) {
    EXPECT_EQ(iniUpdate("", "Setup", "Installed", "1"), "[Setup]\r\nInstalled=1\r\n");
    EXPECT_EQ(iniUpdate("[S]\r\nA=1", "Setup", "Installed", "1"), "[S]\r\nA=1\r\n[Setup]\r\nInstalled=1\r\n");
}

TEST(IniUpdate, WritesTheKeyThatIsRead) {
    // Lookups after an update see the new value where Windows would: the first section of the name, the
    // first key line of the name (also a bare one).
    const std::string files[] = {"[S]\r\nK\r\nK=2\r\n", "[S]\r\nA=1\r\n[S]\r\nK=2\r\n", "[S]\rK=1\rK=2\r",
                                 "[ s ]\r\n;K=1\r\n"};
    // Each file is a case where the update could write a line that the lookup then skips: a bare
    // key, a repeated section, lone CR, or a header written with blanks and lower case.
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        const std::string after = iniUpdate(file, "S", "K", "new");
        EXPECT_EQ(iniLookup(after, "S", "K"), "new");
    }
    // The update leaves the ;K line alone, because it is a different key.
    EXPECT_EQ(iniLookup(iniUpdate("[S]\r\n;K=1\r\n", "S", "K", "new"), "S", ";K"), "1");
}

// An update removes the nameless header but keeps its key line, as the expected output shows.
TEST(IniUpdate, DropsEmptySectionHeadersAsWindowsDoes) {
    EXPECT_EQ(iniUpdate("[]\r\nK=v\r\n[S]\r\n", "S", "A", "1"), "K=v\r\n[S]\r\nA=1\r\n");
}

} // namespace
} // namespace zmk
