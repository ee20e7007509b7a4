/*
 * Builds the server's tool list from a text table. parseToolTable puts NoTool first, then
 * validates each line in order; every tool starts as a copy of a BaseTool built from the machine's
 * limits and may override parameter defaults with Block.Param=Value words. Any error clears the
 * list and reports the line number, so a result holds either every tool or none. readToolTableFile
 * adds the file read and a size cap. stylusDirection and Tool::tipOffset turn head angles into the
 * offset from head centre to tip centre.
 */
#include "tool_table.h"

#include "line_parser.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

namespace ippdme {

// This table is parsed exactly like a file, so its angles must still fit the machine's head range
// and index grid.
const std::string_view defaultToolTable = R"(# vav1dme tool table: one tool per line
# Name           A      B     TipDiameter  StylusLength  [Block.Param=Value ...]
Probe_A0B0        0      0     4            50
Probe_A90B0      90      0     4            50
Probe_A90B90     90     90     4            50
Probe_A90B180    90    180     4            50
Probe_A90B-90    90    -90     4            50
)";

namespace {

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

bool validNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// A step of zero or less means there is no grid. With step 7.5, an angle of 90 gives 12 steps and
// is on the grid; 95 gives 12.67 steps and is refused. The tolerance is 1e-6 of a step.
bool onGrid(double angle, double step) {
    if (step <= 0.0)
        return true;
    const double steps = angle / step;
    return std::fabs(steps - std::round(steps)) < 1e-6;
}

// Only spaces and tabs separate words; runs of them collapse, and no empty word is returned. For
// example, "  a\t b " gives "a" and "b".
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        const std::size_t start = pos;
        while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t')
            ++pos;
        if (pos > start)
            words.push_back(line.substr(start, pos - start));
    }
    return words;
}

// Keys such as "GoToPar.Speed" must match exactly, case included. The pointer refers into the
// given tool's own arrays.
Param* findParam(Tool& tool, std::string_view key) {
    for (std::size_t i = 0; i < goToParamNames.size(); ++i)
        if (key == "GoToPar." + std::string(goToParamNames[i]))
            return &tool.goToPar.params[i];
    for (std::size_t i = 0; i < ptMeasParamNames.size(); ++i)
        if (key == "PtMeasPar." + std::string(ptMeasParamNames[i]))
            return &tool.ptMeasPar.params[i];
    return nullptr;
}

} // namespace

Vec3 stylusDirection(const HeadAngles& head) {
    const double a = radians(head.a), b = radians(head.b);
    // A=0 gives (0,0,-1), straight down. A=90, B=0 gives (0,-1,0). The length is always 1, since
    // sin²A(sin²B+cos²B)+cos²A = 1.
    return Vec3(std::sin(a) * std::sin(b), -std::sin(a) * std::cos(b), -std::cos(a));
}

Vec3 Tool::tipOffset(const HeadAngles& head) const {
    if (kind != ToolKind::probe)
        return Vec3::Zero();
    // For example, a stylus length of 50 with A=0 gives (0,0,-50).
    return stylusLength * stylusDirection(head);
}

void Tool::resetToDefaults() {
    for (auto& p : goToPar.params)
        p.act = p.def;
    for (auto& p : ptMeasPar.params)
        p.act = p.def;
}

Tool makeBaseTool(const MachineCapabilities& machine) {
    Tool base;
    base.name = "BaseTool";
    base.kind = ToolKind::baseTool;
    auto param = [](double min, double max, double def) {
        const double d = std::clamp(def, min, max);
        return Param{min, max, d, d};
    };
    // The machine's limits are floored so that max never falls below min. A default outside its
    // range is clamped: with maxTouchSpeed 2, PtMeasPar.Speed runs 0.5..2 and its default of 5
    // becomes 2.
    const double maxSpeed = std::max(1.0, machine.maxSpeed);
    const double maxAccel = std::max(10.0, machine.maxAccel);
    const double maxTouch = std::max(0.5, machine.maxTouchSpeed);
    base.goToPar[GoToParam::speed] = param(1.0, maxSpeed, 100.0);
    base.goToPar[GoToParam::accel] = param(10.0, maxAccel, 500.0);
    base.ptMeasPar[PtMeasParam::speed] = param(0.5, maxTouch, 5.0);
    base.ptMeasPar[PtMeasParam::accel] = param(10.0, maxAccel, 500.0);
    base.ptMeasPar[PtMeasParam::approach] = param(0.1, 100.0, 3.0);
    base.ptMeasPar[PtMeasParam::search] = param(0.1, 200.0, 6.0);
    base.ptMeasPar[PtMeasParam::retract] = param(-1.0, 100.0, 3.0);
    return base;
}

ToolTableResult parseToolTable(std::string_view text, const MachineCapabilities& machine) {
    ToolTableResult result;
    const Tool base = makeBaseTool(machine);
    // NoTool carries the BaseTool's parameters and limits.
    Tool noTool = base;
    noTool.name = "NoTool";
    noTool.kind = ToolKind::noTool;
    result.tools.push_back(noTool);

    std::size_t lineNumber = 0;
    std::size_t pos = 0;
    // The list is cleared so a refused table yields no tools at all. lineNumber counts from 1.
    auto fail = [&](const std::string& message) {
        result.tools.clear();
        result.error = "line " + std::to_string(lineNumber) + ": " + message;
        return result;
    };
    // Using <= lets a last line without a trailing newline be read; the breaks at end ==
    // text.size() stop the loop after the final line.
    while (pos <= text.size()) {
        // When no newline is left, find gives npos, and min turns it into the text's end.
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (const auto hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Bytes above 127 are refused whether char is signed, since they are then negative, or
        // unsigned, since they then exceed 126.
        for (const char c : line)
            if ((c < 32 || c > 126) && c != '\t')
                return fail("characters other than printable ASCII");
        const auto words = splitWords(line);
        // Blank and comment-only lines are skipped, but they still count for line numbers.
        if (words.empty()) {
            if (end == text.size())
                break;
            continue;
        }
        if (words.size() < 5)
            return fail("expected: Name A B TipDiameter StylusLength [Block.Param=Value ...]");
        // The tool inherits BaseTool's limits, which the Block.Param check below tests against.
        Tool tool = base;
        tool.kind = ToolKind::probe;
        tool.name = std::string(words[0]);
        if (tool.name.size() > 64)
            return fail("tool name longer than 64 characters");
        for (const char c : tool.name)
            if (!validNameCharacter(c))
                return fail("tool name '" + tool.name + "' may only hold A-Z a-z 0-9 _ - .");
        // Because NoTool is already in the list, the duplicate check below would also catch that
        // name; this check gives the clearer message.
        if (tool.name == "BaseTool" || tool.name == "NoTool" || tool.name == "UnDefTool")
            return fail(tool.name + " is a reserved tool name");
        for (const auto& other : result.tools)
            if (other.name == tool.name)
                return fail("tool " + tool.name + " is defined twice");
        const auto a = parseNumber(words[1]);
        const auto b = parseNumber(words[2]);
        const auto diameter = parseNumber(words[3]);
        const auto length = parseNumber(words[4]);
        if (!a || !b || !diameter || !length)
            return fail("A, B, TipDiameter and StylusLength must be numbers");
        // A tolerance of 1e-9 degrees lets values at the range's ends pass despite rounding.
        if (*a < machine.headAMin - 1e-9 || *a > machine.headAMax + 1e-9 || !onGrid(*a, machine.headStep))
            return fail("A " + std::string(words[1]) + " is not an angle of the head");
        if (*b < machine.headBMin - 1e-9 || *b > machine.headBMax + 1e-9 || !onGrid(*b, machine.headStep))
            return fail("B " + std::string(words[2]) + " is not an angle of the head");
        if (*diameter <= 0.0 || *diameter > 100.0)
            return fail("TipDiameter must lie in 0..100 mm (above 0)");
        if (*length < 0.0 || *length > 1000.0)
            return fail("StylusLength must lie in 0..1000 mm");
        tool.angles = HeadAngles{*a, *b};
        tool.tipDiameter = *diameter;
        tool.stylusLength = *length;
        for (std::size_t i = 5; i < words.size(); ++i) {
            const auto eq = words[i].find('=');
            if (eq == std::string_view::npos)
                return fail("'" + std::string(words[i]) + "' is not Block.Param=Value");
            const std::string_view key = words[i].substr(0, eq);
            Param* param = findParam(tool, key);
            if (!param)
                return fail("unknown parameter " + std::string(key));
            const auto value = parseNumber(words[i].substr(eq + 1));
            if (!value)
                return fail(std::string(key) + " needs a number");
            if (*value < param->min || *value > param->max)
                return fail(std::string(key) + " lies outside the machine's limits");
            // The value sets both the default and the current value. A key repeated on a line
            // keeps its last value.
            param->def = param->act = *value;
        }
        result.tools.push_back(std::move(tool));
        // The count includes NoTool, so 1000 entries means 999 tools from the file.
        if (result.tools.size() > 1000)
            return fail("more than 999 tools");
        if (end == text.size())
            break;
    }
    return result;
}

ToolTableResult readToolTableFile(const std::string& path, const MachineCapabilities& machine) {
    // Binary mode keeps any '\r' characters; the parser strips them itself.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ToolTableResult result;
        result.error = path + ": cannot be read";
        return result;
    }
    std::ostringstream text;
    text << file.rdbuf();
    const std::string contents = text.str();
    // The whole file is read before its size is checked.
    if (contents.size() > 1024 * 1024) {
        ToolTableResult result;
        result.error = path + ": larger than 1 MiB";
        return result;
    }
    auto result = parseToolTable(contents, machine);
    if (!result.ok())
        result.error = path + ": " + result.error;
    return result;
}

} // namespace ippdme
