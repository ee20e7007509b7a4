// GetProp, GetPropE, SetProp, EnumProp and EnumAllProp on the tools' properties:
//     Tool | FoundTool  [.Name | .Id | .A | .B | .AvrRadius | .Alignment
//                        | .GoToPar[.Speed|.Accel[.Min|.Max|.Act|.Def]]
//                        | .PtMeasPar[.Speed|.Accel|.Approach|.Search|.Retract[.Min|.Max|.Act|.Def]]]
// GoToPar... and PtMeasPar... without a tool name mean the active tool's blocks. A parameter named
// without a field means its Act value.

#include "commands.h"
#include "response_format.h"

#include <array>

namespace ippdme {

namespace {

// Records how far a path resolved. tool is a bare Tool or FoundTool, block is GoToPar or
// PtMeasPar, param is one parameter, field is Min/Max/Act/Def, and the remaining kinds are the
// tool's leaf values.
enum class NodeKind { tool, block, param, field, name, id, angleA, angleB, avrRadius, alignment };
enum class Field { min, max, act, def };
// The order must match Field, because resolve casts an index in this array to Field.
constexpr std::array<std::string_view, 4> fieldNames{"Min", "Max", "Act", "Def"};

// The result of resolve. toolRef is handed to state.toolByRef, goTo chooses the block, param
// indexes goToParamNames or ptMeasParamNames, and field is read only for kind field.
struct Node {
    NodeKind kind = NodeKind::tool;
    int toolRef = 0;
    bool goTo = true; // which block
    int param = 0;
    Field field = Field::act;
};

// Splits on every dot and keeps empty words, e.g. "Tool..A" gives "Tool", "", "A". There is always
// at least one word, so words[0] exists even for an empty path.
std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t dot = path.find('.', pos);
        words.push_back(path.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos));
        if (dot == std::string_view::npos)
            return words;
        pos = dot + 1;
    }
}

// Resolves a property path; on failure sets the error and its detail.
std::optional<Node> resolve(ServerState& state, std::string_view path, ErrorCode& error,
                            std::string& detail) {
    const auto words = splitPath(path);
    std::size_t i = 0;
    Node node;
    // Tool means the active tool and FoundTool the found one, and either consumes the first word.
    // A bare block name leaves i at 0, so "PtMeasPar.Speed" reads "PtMeasPar" again below as the
    // active tool's block.
    if (words[0] == "Tool") {
        node.toolRef = state.activeTool;
        ++i;
    } else if (words[0] == "FoundTool") {
        node.toolRef = state.foundTool;
        ++i;
    } else if (words[0] == "GoToPar" || words[0] == "PtMeasPar") {
        node.toolRef = state.activeTool;
    } else {
        error = ErrorCode::badProperty;
        detail = std::string(path) + " is not a property of this server";
        return std::nullopt;
    }
    auto unknown = [&] {
        error = ErrorCode::badProperty;
        detail = std::string(path) + " is not a property of this server";
        return std::nullopt;
    };
    // A path with no word after the tool stays kind tool.
    if (i < words.size()) {
        const auto w = words[i++];
        if (w == "Name")
            node.kind = NodeKind::name;
        else if (w == "Id")
            node.kind = NodeKind::id;
        else if (w == "A")
            node.kind = NodeKind::angleA;
        else if (w == "B")
            node.kind = NodeKind::angleB;
        else if (w == "AvrRadius")
            node.kind = NodeKind::avrRadius;
        else if (w == "Alignment")
            node.kind = NodeKind::alignment;
        else if (w == "GoToPar" || w == "PtMeasPar") {
            // A block without a parameter word stays kind block.
            node.kind = NodeKind::block;
            node.goTo = w == "GoToPar";
            if (i < words.size()) {
                const auto p = words[i++];
                bool found = false;
                if (node.goTo) {
                    // Names must match exactly, including case.
                    for (std::size_t k = 0; k < goToParamNames.size(); ++k)
                        if (p == goToParamNames[k]) {
                            node.param = static_cast<int>(k);
                            found = true;
                        }
                } else {
                    for (std::size_t k = 0; k < ptMeasParamNames.size(); ++k)
                        if (p == ptMeasParamNames[k]) {
                            node.param = static_cast<int>(k);
                            found = true;
                        }
                }
                if (!found)
                    return unknown();
                node.kind = NodeKind::param;
                if (i < words.size()) {
                    const auto f = words[i++];
                    bool fieldFound = false;
                    for (std::size_t k = 0; k < fieldNames.size(); ++k)
                        if (f == fieldNames[k]) {
                            node.field = static_cast<Field>(k);
                            fieldFound = true;
                        }
                    if (!fieldFound)
                        return unknown();
                    node.kind = NodeKind::field;
                }
            }
        } else {
            return unknown();
        }
    }
    // Leftover words, e.g. "Tool.Name.X", make the path unknown.
    if (i < words.size())
        return unknown();
    // Only Name is answered for an undefined tool (as "UnDefTool"); every other kind needs
    // toolByRef to find the tool.
    if (!state.toolByRef(node.toolRef) && node.kind != NodeKind::name) {
        error = ErrorCode::toolNotDefined;
        detail = "FoundTool is UnDefTool: FindTool(\"name\") selects a tool first";
        return std::nullopt;
    }
    return node;
}

// node.param is an index found in the block's name list, and it is used directly as the index into
// the params array.
Param& paramOf(Tool& tool, const Node& node) {
    return node.goTo ? tool.goToPar.params[static_cast<std::size_t>(node.param)]
                     : tool.ptMeasPar.params[static_cast<std::size_t>(node.param)];
}

// act leaves the switch and falls to the final return, which also covers any other value.
double fieldValue(const Param& p, Field f) {
    switch (f) {
    case Field::min:
        return p.min;
    case Field::max:
        return p.max;
    case Field::def:
        return p.def;
    case Field::act:
        break;
    }
    return p.act;
}

// The active tool's angles are read from the machine's head, and any other tool's from its stored
// angles.
HeadAngles anglesOf(const ServerState& state, int toolRef, const Tool& tool) {
    if (toolRef == state.activeTool)
        return state.machine.headAngles();
    return tool.angles;
}

// The value text of a property, or nullopt with an error.
std::optional<std::string> valueText(ServerState& state, const Node& node, ErrorCode& error,
                                     std::string& detail) {
    // tool is non-null for every kind except name, because resolve checked it.
    Tool* tool = state.toolByRef(node.toolRef);
    switch (node.kind) {
    case NodeKind::name:
        return "\"" + (tool ? tool->name : std::string("UnDefTool")) + "\"";
    case NodeKind::id:
        // Id answers with the tool's name as well.
        return "\"" + tool->name + "\"";
    case NodeKind::angleA:
        return formatNumber(anglesOf(state, node.toolRef, *tool).a);
    case NodeKind::angleB:
        return formatNumber(anglesOf(state, node.toolRef, *tool).b);
    case NodeKind::avrRadius:
        return formatNumber(tool->tipRadius());
    case NodeKind::alignment: {
        if (tool->kind != ToolKind::probe) {
            error = ErrorCode::toolNotCalibrated;
            detail = tool->name + " has no stylus";
            return std::nullopt;
        }
        // The stylus direction for the tool's angles is negated and turned from machine into the
        // current coordinate system (state.csy). It is written with 6 decimals.
        const Vec3 v = state.csy.directionFromMachine(-stylusDirection(anglesOf(state, node.toolRef, *tool)));
        return formatNumber(v.x(), 6) + ", " + formatNumber(v.y(), 6) + ", " + formatNumber(v.z(), 6);
    }
    case NodeKind::param:
        // A parameter named without a field answers its Act value.
        return formatNumber(paramOf(*tool, node).act);
    case NodeKind::field:
        return formatNumber(fieldValue(paramOf(*tool, node), node.field));
    case NodeKind::tool:
    case NodeKind::block:
        break;
    }
    error = ErrorCode::badProperty;
    detail = "a tool or parameter block has no value; name one of its properties";
    return std::nullopt;
}

// Adds one data line of the form "name", "type".
void addNamed(Reply& reply, const std::string& name, std::string_view type) {
    reply.data("\"" + name + "\", \"" + std::string(type) + "\"");
}

// With all false, only one level is listed (EnumProp); with all true, it recurses down to every
// field (EnumAllProp). Names start with prefix, which enumProperties leaves empty, so names are
// relative to the argument.
void enumerate(const Node& node, const std::string& prefix, bool all, Reply& reply) {
    switch (node.kind) {
    case NodeKind::tool: {
        for (const char* leaf : {"Name", "Id"})
            addNamed(reply, prefix + leaf, "String");
        for (const char* leaf : {"A", "B", "AvrRadius"})
            addNamed(reply, prefix + leaf, "Number");
        for (const bool goTo : {true, false}) {
            Node block = node;
            block.kind = NodeKind::block;
            block.goTo = goTo;
            const std::string name = goTo ? "GoToPar" : "PtMeasPar";
            // For EnumAllProp, the block's entries get the prefix "GoToPar." or "PtMeasPar.".
            if (all)
                enumerate(block, prefix + name + ".", true, reply);
            else
                addNamed(reply, prefix + name, "Property");
        }
        return;
    }
    case NodeKind::block: {
        const std::size_t count = node.goTo ? goToParamNames.size() : ptMeasParamNames.size();
        auto name = [&](std::size_t k) {
            return std::string(node.goTo ? goToParamNames[k] : ptMeasParamNames[k]);
        };
        // Each parameter is listed first as a Number (its Act value). Then comes either its four
        // fields or, for EnumProp, the same name again as a Property.
        for (std::size_t k = 0; k < count; ++k)
            addNamed(reply, prefix + name(k), "Number");
        for (std::size_t k = 0; k < count; ++k) {
            if (all) {
                for (const auto field : fieldNames)
                    addNamed(reply, prefix + name(k) + "." + std::string(field), "Number");
            } else {
                addNamed(reply, prefix + name(k), "Property");
            }
        }
        return;
    }
    case NodeKind::param:
        for (const auto field : fieldNames)
            addNamed(reply, prefix + std::string(field), "Number");
        return;
    // Leaf kinds list nothing; enumProperties rejects them before this is reached.
    default:
        return;
    }
}

// Accepts only a property argument with empty parentheses. Otherwise it adds the error to the
// reply and returns false.
bool propertyWithoutValues(const Argument& argument, Reply& reply) {
    if (argument.kind != ArgumentKind::property) {
        reply.error(ErrorCode::badArgument,
                    "'" + argument.text + "' is not a property such as Tool.PtMeasPar.Speed()");
        return false;
    }
    if (!argument.values.empty()) {
        reply.error(ErrorCode::incorrectArguments, argument.text + "() takes no values here");
        return false;
    }
    return true;
}

} // namespace

// All or nothing: the first bad argument sends an error and no data. Otherwise one data line joins
// the values, e.g. Tool.A(0), Tool.B(90).
void getProperties(ServerState& state, const Command& command, Reply& reply) {
    if (command.arguments.empty()) {
        reply.error(ErrorCode::incorrectArguments, command.name + " needs at least one property");
        return;
    }
    std::string data;
    for (const auto& argument : command.arguments) {
        if (!propertyWithoutValues(argument, reply))
            return;
        // badProperty is only the starting value; resolve or valueText replaces it with the
        // specific code.
        ErrorCode error = ErrorCode::badProperty;
        std::string detail;
        const auto node = resolve(state, argument.text, error, detail);
        const auto value = node ? valueText(state, *node, error, detail) : std::nullopt;
        if (!value) {
            reply.error(error, detail);
            return;
        }
        if (!data.empty())
            data += ", ";
        data += argument.text + "(" + *value + ")";
    }
    reply.data(data);
}

// Each argument is handled on its own: a bad one adds an error and the loop goes on, so valid
// arguments before and after it still take effect.
void setProperties(ServerState& state, const Command& command, Reply& reply) {
    if (command.arguments.empty()) {
        reply.error(ErrorCode::incorrectArguments, "SetProp needs at least one property with its value");
        return;
    }
    for (const auto& argument : command.arguments) {
        if (argument.kind != ArgumentKind::property) {
            reply.error(ErrorCode::badArgument,
                        "'" + argument.text + "' is not a property such as Tool.PtMeasPar.Speed(5)");
            continue;
        }
        if (argument.values.size() != 1) {
            reply.error(ErrorCode::incorrectArguments, argument.text + " needs exactly one value");
            continue;
        }
        ErrorCode error = ErrorCode::badProperty;
        std::string detail;
        const auto node = resolve(state, argument.text, error, detail);
        if (!node) {
            reply.error(error, detail);
            continue;
        }
        // Only the Act value of a parameter can be set, whether named as Speed or Speed.Act, and
        // never on the tool under baseToolRef.
        const bool settable =
            node->toolRef != baseToolRef &&
            (node->kind == NodeKind::param || (node->kind == NodeKind::field && node->field == Field::act));
        if (!settable) {
            reply.error(ErrorCode::badProperty,
                        argument.text + " cannot be set (only the Act values of a tool)");
            continue;
        }
        // The lookup succeeds because resolve already checked the tool for every kind except name.
        Param& p = paramOf(*state.toolByRef(node->toolRef), *node);
        const double wanted = argument.values[0];
        // The value is clamped into min..max, e.g. with min 1, max 50 and 80 asked, Act becomes 50
        // and an argumentOutOfRange error reports it.
        p.act = std::clamp(wanted, p.min, p.max);
        if (p.act != wanted)
            reply.error(ErrorCode::argumentOutOfRange,
                        argument.text + " " + formatNumber(wanted) + " lies outside " + formatNumber(p.min) +
                            ".." + formatNumber(p.max) + "; set to " + formatNumber(p.act));
    }
}

void enumProperties(ServerState& state, const Command& command, Reply& reply, bool all) {
    if (command.arguments.size() != 1) {
        reply.error(ErrorCode::incorrectArguments,
                    command.name + " takes one property, e.g. Tool.PtMeasPar()");
        return;
    }
    const auto& argument = command.arguments[0];
    if (!propertyWithoutValues(argument, reply))
        return;
    ErrorCode error = ErrorCode::badProperty;
    std::string detail;
    const auto node = resolve(state, argument.text, error, detail);
    if (!node) {
        reply.error(error, detail);
        return;
    }
    // Only a tool, a block or a parameter has sub-properties to list.
    if (node->kind != NodeKind::tool && node->kind != NodeKind::block && node->kind != NodeKind::param) {
        reply.error(ErrorCode::badProperty, argument.text + " has no sub-properties");
        return;
    }
    enumerate(*node, "", all, reply);
}

} // namespace ippdme
