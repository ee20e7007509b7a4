#pragma once
// What the I++ DME server keeps between commands, sessions and client connections: the tools, the
// coordinate systems, the report formats, the daemon, the error state. The protocol layer (engine.h) and
// the command layer (commands.h) both work on it.

#include "coordinate_system.h"
#include "line_parser.h"
#include "machine.h"
#include "protocol_errors.h"
#include "tool_table.h"

#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ippdme {

// The values a report (Get, OnPtMeasReport, OnMoveReportE) can hold, in the client's order.
enum class ReportItem { x, y, z, ijk, er, q, toolA, toolB };

struct MoveDaemon {
    Tag tag;
    double interval = 0.0; // Time(s): report after s seconds of motion; 0 when not given
    double distance = 0.0; // Dis(d): report after d millimetres; 0 when not given
    std::vector<ReportItem> items;
    Vec3 lastTip = Vec3::Zero();
    HeadAngles lastHead;
    double lastReport = -std::numeric_limits<double>::infinity();
    bool virtualMove = false; // the tool moved virtually (tool change, coordinate system): report once
};

struct ErrorRecord {
    int severity = 0;
    ErrorCode code = ErrorCode::protocolError;
    std::string method;
    std::string detail;
};

enum class ErrorState { none, error, aborted };

// Reference to a tool: an index into tools, or one of the two tools outside the table.
constexpr int baseToolRef = -1;
constexpr int undefinedToolRef = -2;

struct ServerState {
    ServerState(Machine& m, std::vector<Tool> toolTable, std::function<double()> clockFunction)
        : machine(m), baseTool(makeBaseTool(m.capabilities())), tools(std::move(toolTable)),
          clock(std::move(clockFunction)) {
        if (tools.empty()) {
            Tool noTool = baseTool;
            noTool.name = "NoTool";
            noTool.kind = ToolKind::noTool;
            tools.push_back(noTool);
        }
    }

    Machine& machine;
    Tool baseTool;
    std::vector<Tool> tools; // tools[0] is NoTool
    int activeTool = 0;
    int foundTool = undefinedToolRef;
    CoordinateSystems csy;
    std::vector<ReportItem> ptMeasReport{ReportItem::x, ReportItem::y, ReportItem::z};
    std::optional<MoveDaemon> moveDaemon;
    bool sessionActive = false;
    ErrorState errorState = ErrorState::none;
    std::vector<ErrorRecord> activeErrors; // errors of class 2 and above since the last ClearAllErrors
    std::map<int, ErrorRecord> lastErrors; // the last occurrence of every error number
    std::function<double()> clock;

    Tool& active() { return tools[static_cast<std::size_t>(activeTool)]; }
    const Tool& active() const { return tools[static_cast<std::size_t>(activeTool)]; }
    // The tool a reference names; nullptr for UnDefTool.
    Tool* toolByRef(int ref) {
        if (ref == baseToolRef)
            return &baseTool;
        if (ref >= 0 && static_cast<std::size_t>(ref) < tools.size())
            return &tools[static_cast<std::size_t>(ref)];
        return nullptr;
    }
    // The table index of a tool name (NoTool included), or -1.
    int findTool(std::string_view name) const {
        for (std::size_t i = 0; i < tools.size(); ++i)
            if (tools[i].name == name)
                return static_cast<int>(i);
        return -1;
    }

    // The tip centre of the active tool in machine coordinates.
    Vec3 tipInMachine() const { return machine.position() + active().tipOffset(machine.headAngles()); }

    void markVirtualMove() {
        if (moveDaemon)
            moveDaemon->virtualMove = true;
    }
};

} // namespace ippdme
