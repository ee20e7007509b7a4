#pragma once
// Tools of the I++ DME server and the tool table file they come from.
//
// Tool table file: plain text, one tool per line, '#' starts a comment, blank lines are ignored.
//     Name  A  B  TipDiameter  StylusLength  [Block.Param=Value ...]
// Name: 1..64 characters of A-Z a-z 0-9 _ - . (unique; BaseTool, NoTool and UnDefTool are reserved).
// A, B: the probe head angles in degrees (within the head's range, on its index grid).
// TipDiameter: the stylus tip's diameter, mm (> 0). StylusLength: head centre to tip centre, mm (>= 0);
// the tip centre is the head centre plus StylusLength * (sin A sin B, -sin A cos B, -cos A).
// Optional defaults of the tool's parameter blocks, each within the machine's limits:
//     GoToPar.Speed GoToPar.Accel PtMeasPar.Speed PtMeasPar.Accel PtMeasPar.Approach PtMeasPar.Search
//     PtMeasPar.Retract
// Numbers are written with a decimal point.

#include "machine.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ippdme {

// One parameter of a block: the client sets only Act, within Min..Max; Def is the tool's default.
struct Param {
    double min = 0.0, max = 0.0, act = 0.0, def = 0.0;
};

enum class GoToParam { speed, accel };
enum class PtMeasParam { speed, accel, approach, search, retract };
constexpr std::array<std::string_view, 2> goToParamNames{"Speed", "Accel"};
constexpr std::array<std::string_view, 5> ptMeasParamNames{"Speed", "Accel", "Approach", "Search", "Retract"};

struct GoToPars {
    std::array<Param, 2> params;
    Param& operator[](GoToParam p) { return params[static_cast<int>(p)]; }
    const Param& operator[](GoToParam p) const { return params[static_cast<int>(p)]; }
};

struct PtMeasPars {
    std::array<Param, 5> params;
    Param& operator[](PtMeasParam p) { return params[static_cast<int>(p)]; }
    const Param& operator[](PtMeasParam p) const { return params[static_cast<int>(p)]; }
};

enum class ToolKind { probe, noTool, baseTool };

struct Tool {
    std::string name;
    ToolKind kind = ToolKind::probe;
    HeadAngles angles;
    double tipDiameter = 0.0;
    double stylusLength = 0.0;
    GoToPars goToPar;
    PtMeasPars ptMeasPar;

    double tipRadius() const { return kind == ToolKind::probe ? tipDiameter / 2.0 : 0.0; }
    // Head centre to tip centre with the head at the given angles (zero for NoTool and BaseTool).
    Vec3 tipOffset(const HeadAngles& head) const;
    // Every Act back to its Def (done when the tool becomes the active one).
    void resetToDefaults();
};

// The unit stylus direction u(A, B) (head centre towards tip centre).
Vec3 stylusDirection(const HeadAngles& head);

// BaseTool: the machine's default parameters and their limits.
Tool makeBaseTool(const MachineCapabilities& machine);

struct ToolTableResult {
    std::vector<Tool> tools; // NoTool first, then the file's tools in their order
    std::string error;       // "line N: ..." when the text is refused
    bool ok() const { return error.empty(); }
};

ToolTableResult parseToolTable(std::string_view text, const MachineCapabilities& machine);

// Reads and parses the file; error names the file.
ToolTableResult readToolTableFile(const std::string& path, const MachineCapabilities& machine);

// The table used when none is given: one 4 mm tip on a 50 mm stylus in five head orientations.
extern const std::string_view defaultToolTable;

} // namespace ippdme
