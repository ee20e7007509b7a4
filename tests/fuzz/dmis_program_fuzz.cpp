// The DMIS parser and checker on arbitrary text. Invariants: nothing throws or crashes; splitting gives
// statements in line order within the text; every parsed statement and every finding (parse or check)
// names the program's file and a line of the text, with a reason; parsing the same text twice gives the
// same statements and findings; every statement is either parsed or reported.

#include "dmis/checker.h"
#include "dmis/parser.h"
#include "fuzz_check.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

const std::string file = "fuzz.dms";

// The virtual CMM's limits, so the head angle checks run too.
dmis::MachineLimits limits() {
    dmis::MachineLimits l;
    l.travelMin = dmis::Vec3(0, 0, 0);
    l.travelMax = dmis::Vec3(800, 700, 600);
    l.maxSpeed = 200.0;
    l.maxTouchSpeed = 10.0;
    l.indexingHead = true;
    l.tiltMax = 105.0;
    l.rotationMin = -180.0;
    l.rotationMax = 180.0;
    l.angleStep = 7.5;
    return l;
}

void checkFindings(const std::vector<dmis::Diagnostic>& findings, int lines) {
    for (const auto& d : findings) {
        FUZZ_CHECK(d.where.file == file);
        FUZZ_CHECK(d.where.line >= 0 && d.where.line <= lines + 1);
        FUZZ_CHECK(!d.reason.empty());
        FUZZ_CHECK(d.text().rfind(file + ":", 0) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;

    std::vector<dmis::Diagnostic> splitErrors;
    const auto statements = dmis::splitStatements(text, file, splitErrors);
    checkFindings(splitErrors, lines);
    int previous = 0;
    for (const auto& s : statements) {
        FUZZ_CHECK(s.where.file == file);
        FUZZ_CHECK(s.where.line >= 1 && s.where.line <= lines);
        FUZZ_CHECK(s.where.line >= previous);
        previous = s.where.line;
    }

    const dmis::ParseResult parsed = dmis::parseProgram(text, file);
    checkFindings(parsed.errors, lines);
    FUZZ_CHECK(parsed.program.statements.size() <= statements.size());
    // Every statement of the text is either in the program or reported.
    FUZZ_CHECK(parsed.program.statements.size() + parsed.errors.size() >= statements.size());
    for (const auto& s : parsed.program.statements)
        FUZZ_CHECK(s.where.line >= 1 && s.where.line <= lines);

    const dmis::ParseResult again = dmis::parseProgram(text, file);
    FUZZ_CHECK(again.errors.size() == parsed.errors.size());
    FUZZ_CHECK(again.program.statements.size() == parsed.program.statements.size());
    for (std::size_t i = 0; i < parsed.errors.size(); ++i)
        FUZZ_CHECK(again.errors[i].text() == parsed.errors[i].text());
    for (std::size_t i = 0; i < parsed.program.statements.size(); ++i)
        FUZZ_CHECK(again.program.statements[i].text == parsed.program.statements[i].text);

    const dmis::MachineLimits machine = limits();
    checkFindings(dmis::checkProgram(parsed.program), lines);
    const auto withLimits = dmis::checkProgram(parsed.program, &machine);
    checkFindings(withLimits, lines);
    return 0;
}
