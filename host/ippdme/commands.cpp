/*
 * Validates and carries out the I++ DME commands against the shared `ServerState`. `startCommand`
 * picks the handler by name. Immediate commands write data or an error into `reply` and return
 * null. GoTo, PtMeas, Home, ChangeTool and AlignTool instead build a list of `MotionStep`s and
 * return a `MotionExecution`, whose `step` the caller polls until it returns true. Coordinates
 * given in commands are in the currently selected csy and are converted to machine coordinates
 * before any motion. Replies convert them back.
 */
#include "commands.h"

#include "response_format.h"

#include <array>
#include <cmath>
#include <functional>
#include <numbers>

namespace ippdme {

namespace {

// The command names that `isSupportedCommand` accepts, grouped by the interface they belong to.
constexpr std::array supportedCommands{
    // Server
    "StartSession", "EndSession", "StopDaemon", "StopAllDaemons", "AbortE", "GetErrorInfo", "ClearAllErrors",
    "GetProp", "GetPropE", "SetProp", "EnumProp", "EnumAllProp", "GetDMEVersion",
    // DME
    "Home", "IsHomed", "EnableUser", "DisableUser", "IsUserEnabled", "OnPtMeasReport", "OnMoveReportE",
    "GetMachineClass", "GetErrStatusE", "GetXtdErrStatus", "Get", "GoTo", "PtMeas", "EnumTools", "ChangeTool",
    "SetTool", "FindTool", "FoundTool", "GetChangeToolAction", "AlignTool",
    // CartCMM
    "GetCoordSystem", "SetCoordSystem", "GetCsyTransformation", "SetCsyTransformation"};

// The names that `isFastCommand` recognises.
constexpr std::array fastCommands{"AbortE", "GetErrStatusE", "GetPropE", "OnMoveReportE"};

// The protocol writes booleans as 1 and 0.
std::string boolText(bool b) {
    return b ? "1" : "0";
}

// Three comma-separated components with the given number of decimals, without brackets;
// `formatPoint` adds brackets and uses 4 decimals.
std::string formatVector(const Vec3& v, int decimals) {
    return formatNumber(v.x(), decimals) + ", " + formatNumber(v.y(), decimals) + ", " +
           formatNumber(v.z(), decimals);
}

std::string formatPoint(const Vec3& v) {
    return "(" + formatVector(v, 4) + ")";
}

// Requires exactly `count` arguments. Otherwise it writes, for example, "Home takes 0 arguments,
// got 1", with "argument" in the singular only for a count of 1.
bool argumentCount(const Command& command, std::size_t count, Reply& reply) {
    if (command.arguments.size() == count)
        return true;
    reply.error(ErrorCode::incorrectArguments, command.name + " takes " + std::to_string(count) +
                                                   " argument" + (count == 1 ? "" : "s") + ", got " +
                                                   std::to_string(command.arguments.size()));
    return false;
}

// Accepts exactly one double-quoted string. The pointer refers into `command.arguments`, so it is
// valid only while `command` lives. Null means the error is already in `reply`.
const Argument* stringArgument(const Command& command, Reply& reply) {
    if (!argumentCount(command, 1, reply))
        return nullptr;
    if (command.arguments[0].kind != ArgumentKind::string) {
        reply.error(ErrorCode::badArgument, command.name + " takes a tool name in double quotes");
        return nullptr;
    }
    return &command.arguments[0];
}

// ----------------------------------------------------------------------------------------------------
// Report requests

enum class ReportUse { get, ptMeas, move };

// Exact, case-sensitive lookup in a fixed table of eight names; any other name gives nullopt.
std::optional<ReportItem> reportItemByName(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, ReportItem>, 8> names{{
        {"X", ReportItem::x},
        {"Y", ReportItem::y},
        {"Z", ReportItem::z},
        {"IJK", ReportItem::ijk},
        {"ER", ReportItem::er},
        {"Q", ReportItem::q},
        {"Tool.A", ReportItem::toolA},
        {"Tool.B", ReportItem::toolB},
    }};
    for (const auto& [text, item] : names)
        if (text == name)
            return item;
    return std::nullopt;
}

// Reads the arguments as report items; false (with the error in reply) when one is not acceptable.
bool readReportItem(const Argument& argument, ReportUse use, std::vector<ReportItem>& items, Reply& reply) {
    // Report items must be written as properties, such as X().
    if (argument.kind != ArgumentKind::property) {
        reply.error(ErrorCode::badArgument, "'" + argument.text + "' is not a property such as X()");
        return false;
    }
    const auto item = reportItemByName(argument.text);
    if (!item) {
        // R, Tool.C and C are known property names that this machine lacks, so they get
        // argumentNotSupported rather than badProperty.
        if (argument.text == "R" || argument.text == "Tool.C" || argument.text == "C")
            reply.error(ErrorCode::argumentNotSupported, argument.text + "() does not exist on this machine");
        else
            reply.error(ErrorCode::badProperty, argument.text + "() cannot be reported");
        return false;
    }
    // IJK, ER and Q only make sense for a measured point, so Get and move daemons reject them.
    if (use != ReportUse::ptMeas &&
        (*item == ReportItem::ijk || *item == ReportItem::er || *item == ReportItem::q)) {
        reply.error(ErrorCode::badContext, argument.text + "() belongs to a measurement report only");
        return false;
    }
    // Report items name a value to report; a value inside the brackets is an error.
    if (!argument.values.empty()) {
        reply.error(ErrorCode::badArgument, argument.text + "() takes no value here");
        return false;
    }
    // Duplicates are rejected. `items` keeps the order given, which `formatReport` follows.
    for (const auto existing : items)
        if (existing == *item) {
            reply.error(ErrorCode::badArgument, argument.text + "() is asked twice");
            return false;
        }
    items.push_back(*item);
    return true;
}

// ----------------------------------------------------------------------------------------------------
// Motion commands

std::string faultDetail(MachineFault fault) {
    // The default human-readable text for a fault, used when the machine gives no detail. For
    // `none` it is the empty string.
    switch (fault) {
    case MachineFault::notHomed:
        return "the machine is not homed: Home() first";
    case MachineFault::outOfLimits:
        return "the target lies outside the machine's travel";
    case MachineFault::collision:
        return "the probe touched something during a positioning move";
    case MachineFault::noTouch:
        return "the search ended without a touch";
    case MachineFault::emergencyStop:
        return "the emergency stop is pressed";
    case MachineFault::homeFailed:
        return "the datum search failed";
    case MachineFault::headError:
        return "the probe head did not reach its angles";
    case MachineFault::badAngles:
        return "the head cannot take these angles";
    case MachineFault::aborted:
        return "the motion was aborted";
    case MachineFault::communication:
        return "the controller does not answer";
    case MachineFault::machineError:
        return "the machine reports a fault";
    case MachineFault::busy:
        return "the machine is busy";
    case MachineFault::none:
        break;
    }
    return "";
}

// noTouch becomes surfaceNotFound while probing and noTouch otherwise. busy, none and unlisted
// faults fall through to errorDuringHome while homing and errorProcessingMethod otherwise.
ErrorCode errorOfFault(MachineFault fault, bool probing, bool homing) {
    switch (fault) {
    case MachineFault::notHomed:
        return ErrorCode::unableToMove;
    case MachineFault::outOfLimits:
        return ErrorCode::machineLimitEncountered;
    case MachineFault::collision:
        return ErrorCode::collision;
    case MachineFault::noTouch:
        return probing ? ErrorCode::surfaceNotFound : ErrorCode::noTouch;
    case MachineFault::emergencyStop:
        return ErrorCode::emergencyStop;
    case MachineFault::homeFailed:
        return ErrorCode::errorDuringHome;
    case MachineFault::headError:
        return ErrorCode::failedToReseatHead;
    case MachineFault::badAngles:
        return ErrorCode::specifiedAngleOutOfRange;
    case MachineFault::aborted:
        return ErrorCode::transactionAborted;
    case MachineFault::communication:
        return ErrorCode::controllerCommunicationsFailure;
    case MachineFault::machineError:
        return ErrorCode::machineInErrorState;
    case MachineFault::busy:
    case MachineFault::none:
        break;
    }
    return homing ? ErrorCode::errorDuringHome : ErrorCode::errorProcessingMethod;
}

// One motion of a command: started when the machine is free, finished when its outcome arrives.
struct MotionStep {
    // skipped means there is nothing to do, such as a head already at its angles. The execution
    // then moves on at once without waiting for an outcome.
    enum class Start { started, skipped, failed };
    struct StartResult {
        Start start = Start::started;
        MachineFault fault = MachineFault::none;
        std::string detail;
        std::optional<ErrorCode> code; // the error when it is not the fault's
    };
    // Called only while the machine is idle. It must either start a motion or say why not.
    std::function<StartResult()> start;
    // Called with an outcome that has no fault. It may add data or an error to the reply, and may
    // be null.
    std::function<void(const MotionOutcome&, Reply&)> done;
};

// Runs its steps strictly one after another. `step` is polled: false means call again later, true
// means the command has finished and everything to answer is in `reply`. `index_` and `started_`
// record where polling resumes.
class MotionExecution final : public Execution {
public:
    MotionExecution(ServerState& state, std::vector<MotionStep> steps, bool probing, bool homing,
                    std::function<void(Reply&)> onSuccess = nullptr)
        : state_(state), steps_(std::move(steps)), probing_(probing), homing_(homing),
          onSuccess_(std::move(onSuccess)) {}

    bool step(Reply& reply) override {
        Machine& machine = state_.machine;
        // After an abort it waits until the machine stops, then discards the pending outcome so
        // that no later command receives it. Nothing is written to `reply`.
        if (aborted_) {
            if (machine.busy())
                return false;
            machine.takeOutcome();
            return true;
        }
        while (index_ < steps_.size()) {
            MotionStep& s = steps_[index_];
            if (!started_) {
                // A step is started only on an idle machine. Otherwise the poll ends and is
                // retried.
                if (machine.busy())
                    return false;
                const auto result = s.start();
                if (result.start == MotionStep::Start::skipped) {
                    ++index_;
                    continue;
                }
                if (result.start == MotionStep::Start::failed) {
                    // A machine that turns out busy at start is retried on the next poll, not
                    // reported.
                    if (result.fault == MachineFault::busy)
                        return false;
                    // An explicit code from the step overrides the usual mapping from fault to
                    // error.
                    if (result.code)
                        reply.error(*result.code, result.detail);
                    else
                        fail(result.fault, result.detail, reply);
                    return true;
                }
                started_ = true;
            }
            // `takeOutcome` consumes the outcome, so each one is handled once. No outcome yet
            // means the motion is still running.
            auto outcome = machine.takeOutcome();
            if (!outcome)
                return false;
            // A fault ends the whole command. Later steps are never started and `onSuccess_` does
            // not run.
            if (outcome->fault != MachineFault::none) {
                fail(outcome->fault, outcome->detail, reply);
                return true;
            }
            if (s.done)
                s.done(*outcome, reply);
            ++index_;
            // Clearing `started_` lets the next step start on this same poll if the machine is
            // idle.
            started_ = false;
        }
        // Runs only after every step has finished or been skipped without a fault. With no steps
        // at all, it runs on the first poll.
        if (onSuccess_)
            onSuccess_(reply);
        return true;
    }

    // Only sets the flag and asks the machine to stop. The next `step` call waits for the machine
    // to come to rest.
    void abort() override {
        aborted_ = true;
        state_.machine.abort();
    }

private:
    // The machine's own detail is preferred; the default text for the fault is used only when that
    // detail is empty.
    void fail(MachineFault fault, const std::string& detail, Reply& reply) {
        reply.error(errorOfFault(fault, probing_, homing_), detail.empty() ? faultDetail(fault) : detail);
    }

    // Held by reference, as the step lambdas also capture it, so the `ServerState` must outlive
    // the execution.
    ServerState& state_;
    std::vector<MotionStep> steps_;
    std::size_t index_ = 0;
    bool started_ = false;
    bool aborted_ = false;
    bool probing_;
    bool homing_;
    std::function<void(Reply&)> onSuccess_;
};

// Builds a failed start. An empty detail is replaced by the fault's default text, and `code`, when
// given, overrides the mapped error.
MotionStep::StartResult failed(MachineFault fault, std::string detail, std::optional<ErrorCode> code = {}) {
    MotionStep::StartResult r;
    r.start = MotionStep::Start::failed;
    r.fault = fault;
    r.detail = detail.empty() ? faultDetail(fault) : std::move(detail);
    r.code = code;
    return r;
}

MotionStep::StartResult skipped() {
    MotionStep::StartResult r;
    r.start = MotionStep::Start::skipped;
    return r;
}

// A default `StartResult` means started, so `none` needs no further fields.
MotionStep::StartResult startedOrFailed(MachineFault fault) {
    if (fault == MachineFault::none)
        return MotionStep::StartResult{};
    return failed(fault, {});
}

// Each axis must be finite and lie within its travel, allowing 1e-6 mm. Example: with travelMax x
// = 1000, an x of 1000.0000005 passes.
bool insideTravel(const MachineCapabilities& c, const Vec3& p) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(p[i]) || p[i] < c.travelMin[i] - 1e-6 || p[i] > c.travelMax[i] + 1e-6)
            return false;
    return true;
}

// Each angle must lie within its limits, allowing 1e-9, and be a whole multiple of `headStep`
// counted from zero. A step of 0 or less allows any angle. Example: with a step of 7.5, 22.5 is 3
// steps and passes, while 20 is 2.67 steps and fails.
bool headAnglesValid(const MachineCapabilities& c, const HeadAngles& h) {
    auto onGrid = [&](double angle) {
        if (c.headStep <= 0.0)
            return true;
        const double steps = angle / c.headStep;
        return std::fabs(steps - std::round(steps)) < 1e-6;
    };
    return h.a >= c.headAMin - 1e-9 && h.a <= c.headAMax + 1e-9 && h.b >= c.headBMin - 1e-9 &&
           h.b <= c.headBMax + 1e-9 && onGrid(h.a) && onGrid(h.b);
}

bool sameAngles(const HeadAngles& x, const HeadAngles& y) {
    return std::fabs(x.a - y.a) < 1e-6 && std::fabs(x.b - y.b) < 1e-6;
}

// Skipped when the head already has the target angles, so no needless rotation is started. The
// target is captured by value, the state by reference, and there is no `done` handler.
MotionStep headStep(ServerState& state, HeadAngles target) {
    return MotionStep{[&state, target]() -> MotionStep::StartResult {
                          if (sameAngles(state.machine.headAngles(), target))
                              return skipped();
                          return startedOrFailed(state.machine.startHeadMove(target));
                      },
                      nullptr};
}

// The tool's actual GoTo speed and acceleration, used for positioning moves.
MoveParameters goToParameters(const Tool& tool) {
    return MoveParameters{tool.goToPar[GoToParam::speed].act, tool.goToPar[GoToParam::accel].act};
}

// An empty optional means keep the current value when the motion starts.
struct AxisTargets {
    std::optional<double> x, y, z, a, b;
    std::optional<Vec3> ijk;
};

// Reads X(..), Y(..), Z(..) (and for GoTo Tool.A(..), Tool.B(..), for PtMeas IJK(..)).
bool readTargets(const Command& command, bool ptMeas, AxisTargets& t, Reply& reply) {
    // Rejects an empty argument list, a non-property argument, a wrong number of values and any
    // name given twice.
    if (command.arguments.empty()) {
        reply.error(ErrorCode::incorrectArguments, command.name + " needs at least one target, e.g. X(100)");
        return false;
    }
    for (const auto& argument : command.arguments) {
        if (argument.kind != ArgumentKind::property) {
            reply.error(ErrorCode::badArgument, "'" + argument.text + "' is not a target such as X(100)");
            return false;
        }
        const std::string& n = argument.text;
        // Points to the field of `t` that a single-value target fills; it stays null for IJK and
        // for unknown names.
        std::optional<double>* slot = nullptr;
        if (n == "X")
            slot = &t.x;
        else if (n == "Y")
            slot = &t.y;
        else if (n == "Z")
            slot = &t.z;
        else if (!ptMeas && n == "Tool.A")
            slot = &t.a;
        else if (!ptMeas && n == "Tool.B")
            slot = &t.b;
        if (slot) {
            if (argument.values.size() != 1) {
                reply.error(ErrorCode::incorrectArguments, n + "(..) takes one value");
                return false;
            }
            if (slot->has_value()) {
                reply.error(ErrorCode::badArgument, n + "(..) is given twice");
                return false;
            }
            *slot = argument.values[0];
            continue;
        }
        if (ptMeas && n == "IJK") {
            if (argument.values.size() != 3) {
                reply.error(ErrorCode::incorrectArguments, "IJK(i, j, k) takes three values");
                return false;
            }
            if (t.ijk) {
                reply.error(ErrorCode::badArgument, "IJK(..) is given twice");
                return false;
            }
            t.ijk = Vec3(argument.values[0], argument.values[1], argument.values[2]);
            continue;
        }
        // Names that the protocol knows but this command does not take here get
        // argumentNotSupported, such as IJK in GoTo or Tool.A in PtMeas. Any other name gets
        // argumentNotRecognized.
        if (n == "R" || n == "Tool.C" || n == "IJK" || n == "Tool.A" || n == "Tool.B")
            reply.error(ErrorCode::argumentNotSupported, n + "(..) is not supported by " + command.name);
        else
            reply.error(ErrorCode::argumentNotRecognized, n + "(..) is not an argument of " + command.name);
        return false;
    }
    return true;
}

// The head turns first and the linear move follows as a separate step. The move's lambda reads the
// head angles only when it starts, so its tip offset already uses the new angles.
std::unique_ptr<Execution> goTo(ServerState& state, const Command& command, Reply& reply) {
    AxisTargets t;
    if (!readTargets(command, false, t, reply))
        return nullptr;
    const auto caps = state.machine.capabilities();
    std::vector<MotionStep> steps;
    if (t.a || t.b) {
        const HeadAngles now = state.machine.headAngles();
        // An angle that is not given keeps the head's current value, and the pair is checked
        // against the limits and the index grid before anything moves.
        const HeadAngles target{t.a.value_or(now.a), t.b.value_or(now.b)};
        if (!headAnglesValid(caps, target)) {
            reply.error(ErrorCode::specifiedAngleOutOfRange,
                        "the head takes A " + formatNumber(caps.headAMin) + ".." +
                            formatNumber(caps.headAMax) + " and B " + formatNumber(caps.headBMin) + ".." +
                            formatNumber(caps.headBMax) + " in steps of " + formatNumber(caps.headStep) +
                            " degrees");
            return nullptr;
        }
        steps.push_back(headStep(state, target));
    }
    if (t.x || t.y || t.z) {
        steps.push_back(MotionStep{
            [&state, t]() -> MotionStep::StartResult {
                // Coordinates not given keep the tip's value as the move starts.
                const Vec3 current = state.csy.pointFromMachine(state.tipInMachine());
                const Vec3 targetTip(t.x.value_or(current.x()), t.y.value_or(current.y()),
                                     t.z.value_or(current.z()));
                // The target tip is converted to machine coordinates. The head position is the tip
                // minus the tool's tip offset at the current head angles, and that position is
                // what must lie within the travel.
                const Vec3 tipMachine = state.csy.pointToMachine(targetTip);
                const Vec3 head = tipMachine - state.active().tipOffset(state.machine.headAngles());
                if (!insideTravel(state.machine.capabilities(), head))
                    return failed(MachineFault::outOfLimits, "the head would have to go to " +
                                                                 formatPoint(head) + ", outside the travel");
                return startedOrFailed(state.machine.startMove(head, goToParameters(state.active())));
            },
            nullptr});
    }
    return std::make_unique<MotionExecution>(state, std::move(steps), false, false);
}

// Validates the arguments and the tool at once. The touch itself is planned only when the step
// starts, from the tip's position at that moment.
std::unique_ptr<Execution> ptMeas(ServerState& state, const Command& command, Reply& reply) {
    AxisTargets t;
    if (!readTargets(command, true, t, reply))
        return nullptr;
    // IJK alone gives no nominal point, so at least one coordinate is required.
    if (!t.x && !t.y && !t.z) {
        reply.error(ErrorCode::incorrectArguments, "PtMeas needs X(..), Y(..) or Z(..), not IJK(..) alone");
        return nullptr;
    }
    if (t.ijk && t.ijk->norm() < 1e-12) {
        reply.error(ErrorCode::vectorHasNoNorm, "IJK(0, 0, 0) has no direction");
        return nullptr;
    }
    // Only probe tools can take a point.
    if (state.active().kind != ToolKind::probe) {
        reply.error(ErrorCode::probeTypeDoesNotAllowOperation, state.active().name + " cannot measure");
        return nullptr;
    }
    std::vector<MotionStep> steps;
    steps.push_back(MotionStep{
        [&state, t]() -> MotionStep::StartResult {
            const Vec3 currentMachine = state.tipInMachine();
            const Vec3 current = state.csy.pointFromMachine(currentMachine);
            const Vec3 nominal = state.csy.pointToMachine(
                Vec3(t.x.value_or(current.x()), t.y.value_or(current.y()), t.z.value_or(current.z())));
            // The direction points out of the material: given, or from the nominal point back to where
            // the tip is now.
            Vec3 direction = t.ijk ? state.csy.directionToMachine(*t.ijk) : Vec3(currentMachine - nominal);
            // A zero direction is reported as vectorHasNoNorm with no fault; the explicit code
            // bypasses the fault mapping.
            if (direction.norm() < 1e-9)
                return failed(MachineFault::none,
                              "the tip stands on the nominal point: give IJK(..) or start from elsewhere",
                              ErrorCode::vectorHasNoNorm);
            direction.normalize();
            const Tool& tool = state.active();
            const double radius = tool.tipRadius();
            const double approach = tool.ptMeasPar[PtMeasParam::approach].act;
            const double search = tool.ptMeasPar[PtMeasParam::search].act;
            const Vec3 offset = tool.tipOffset(state.machine.headAngles());
            TouchRequest request;
            // The approach point puts the tip centre out along the direction by the tip radius
            // plus the approach distance. The search end lies `search` past the point where the
            // tip would touch the nominal surface. Example: radius 1, approach 2, search 3,
            // direction +Z, nominal at z 0 and zero offset give z 3 and z −2.
            request.approach = nominal + direction * (radius + approach) - offset;
            request.searchEnd = nominal + direction * (radius - search) - offset;
            request.positioning = goToParameters(tool);
            request.search = MoveParameters{tool.ptMeasPar[PtMeasParam::speed].act,
                                            tool.ptMeasPar[PtMeasParam::accel].act};
            request.retract = tool.ptMeasPar[PtMeasParam::retract].act;
            // Only the approach point is checked here; the search end is not.
            if (!insideTravel(state.machine.capabilities(), request.approach))
                return failed(MachineFault::outOfLimits, "the approach point needs the head at " +
                                                             formatPoint(request.approach) +
                                                             ", outside the travel");
            return startedOrFailed(state.machine.startTouch(request));
        },
        [&state](const MotionOutcome& outcome, Reply& answer) {
            // An outcome with no fault but also no latched point is still reported as
            // surfaceNotFound.
            if (!outcome.touch) {
                answer.error(ErrorCode::surfaceNotFound, "the probing ended without a latched point");
                return;
            }
            const HeadAngles head = state.machine.headAngles();
            const Tool& tool = state.active();
            // The latched head position plus the tip offset gives the tip centre. The touch
            // direction is negated before it reaches the report's IJK.
            const Vec3 tip = outcome.touch->position + tool.tipOffset(head);
            answer.data(formatReport(state.ptMeasReport, state, tip, -outcome.touch->direction, head,
                                     tool.tipRadius()));
        }});
    return std::make_unique<MotionExecution>(state, std::move(steps), true, false);
}

// Takes no arguments. `homing` makes unmapped faults report errorDuringHome, and `done` checks
// that the machine really ended up homed.
std::unique_ptr<Execution> home(ServerState& state, const Command& command, Reply& reply) {
    if (!argumentCount(command, 0, reply))
        return nullptr;
    std::vector<MotionStep> steps;
    steps.push_back(MotionStep{[&state] { return startedOrFailed(state.machine.startHome()); },
                               [&state](const MotionOutcome&, Reply& r) {
                                   if (!state.machine.isHomed())
                                       r.error(ErrorCode::errorDuringHome, "the datum search ended unhomed");
                               }});
    return std::make_unique<MotionExecution>(state, std::move(steps), false, true);
}

// ----------------------------------------------------------------------------------------------------
// Tools

void activate(ServerState& state, int index) {
    // Resets the new tool's parameters to their defaults. `markVirtualMove` is called here, as it
    // is wherever the reported tip changes without any machine motion.
    state.activeTool = index;
    state.active().resetToDefaults();
    state.markVirtualMove();
}

// A probe must first turn the head to its stored angles. The tool becomes active only in
// `onSuccess`, so a failed rotation leaves the old tool active. Other tools have no steps and are
// activated on the first poll.
std::unique_ptr<Execution> changeTool(ServerState& state, const Command& command, Reply& reply) {
    const Argument* name = stringArgument(command, reply);
    if (!name)
        return nullptr;
    const int index = state.findTool(name->text);
    if (index < 0) {
        reply.error(ErrorCode::toolNotFound, "no tool \"" + quotable(name->text) + "\" in the tool table");
        return nullptr;
    }
    std::vector<MotionStep> steps;
    const Tool& tool = state.tools[static_cast<std::size_t>(index)];
    if (tool.kind == ToolKind::probe)
        steps.push_back(headStep(state, tool.angles));
    return std::make_unique<MotionExecution>(state, std::move(steps), false, false,
                                             [&state, index](Reply&) { activate(state, index); });
}

// Activates the tool at once, without turning the head.
void setTool(ServerState& state, const Command& command, Reply& reply) {
    const Argument* name = stringArgument(command, reply);
    if (!name)
        return;
    const int index = state.findTool(name->text);
    if (index < 0) {
        reply.error(ErrorCode::toolNotFound, "no tool \"" + quotable(name->text) + "\" in the tool table");
        return;
    }
    activate(state, index);
}

void findTool(ServerState& state, const Command& command, Reply& reply) {
    const Argument* name = stringArgument(command, reply);
    if (!name)
        return;
    // BaseTool is not looked up in the tool table; it has its own reference.
    if (name->text == "BaseTool") {
        state.foundTool = baseToolRef;
        return;
    }
    const int index = state.findTool(name->text);
    // `foundTool` is updated even when the name is unknown, so a failed FindTool leaves it
    // undefined rather than unchanged.
    state.foundTool = index >= 0 ? index : undefinedToolRef;
    if (index < 0)
        reply.error(ErrorCode::toolNotFound,
                    "no tool \"" + quotable(name->text) + "\"; FoundTool is UnDefTool");
}

// Answers Rotate when a probe would need other head angles, otherwise Switch. The X, Y and Z
// values are the change of tip offset, in current-csy directions. That is the new tool's offset at
// its own angles, or at the present angles for other tools, minus the active tool's offset at the
// present angles.
void getChangeToolAction(ServerState& state, const Command& command, Reply& reply) {
    const Argument* name = stringArgument(command, reply);
    if (!name)
        return;
    const int index = state.findTool(name->text);
    if (index < 0) {
        reply.error(ErrorCode::toolNotFound, "no tool \"" + quotable(name->text) + "\" in the tool table");
        return;
    }
    const Tool& tool = state.tools[static_cast<std::size_t>(index)];
    const HeadAngles head = state.machine.headAngles();
    const bool rotate = tool.kind == ToolKind::probe && !sameAngles(head, tool.angles);
    const Vec3 newOffset = tool.tipOffset(tool.kind == ToolKind::probe ? tool.angles : head);
    const Vec3 delta = state.csy.directionFromMachine(newOffset - state.active().tipOffset(head));
    reply.data(std::string("ChangeToolAction(") + (rotate ? "Rotate" : "Switch") + ", " +
               numberProperty("X", delta.x()) + ", " + numberProperty("Y", delta.y()) + ", " +
               numberProperty("Z", delta.z()) + ")");
}

std::unique_ptr<Execution> alignTool(ServerState& state, const Command& command, Reply& reply) {
    // The kinds are checked before the count, so any non-number gives badArgument whatever the
    // number of arguments.
    for (const auto& argument : command.arguments)
        if (argument.kind != ArgumentKind::number) {
            reply.error(ErrorCode::badArgument, "AlignTool takes numbers: i, j, k, alpha");
            return nullptr;
        }
    // Eight numbers would add a secondary direction, which this head cannot honour.
    if (command.arguments.size() == 8) {
        reply.error(ErrorCode::argumentNotSupported, "a stylus on this head has no secondary direction");
        return nullptr;
    }
    if (!argumentCount(command, 4, reply))
        return nullptr;
    const Vec3 ijk(command.arguments[0].number, command.arguments[1].number, command.arguments[2].number);
    const double alpha = command.arguments[3].number;
    if (ijk.norm() < 1e-12) {
        reply.error(ErrorCode::vectorHasNoNorm, "AlignTool(0, 0, 0, ..) has no direction");
        return nullptr;
    }
    // An alpha of 0 means no limit on the remaining misalignment, as the check after the search
    // shows.
    if (alpha < 0.0) {
        reply.error(ErrorCode::badArgument, "the allowed angle alpha cannot be negative");
        return nullptr;
    }
    // The stylus should point against ijk: the head angles on the index grid that come closest, the
    // least rotation from where the head is among equals.
    const Vec3 wanted = -state.csy.directionToMachine(ijk).normalized();
    const auto caps = state.machine.capabilities();
    const HeadAngles now = state.machine.headAngles();
    // A step of 1 degree stands in when the grid is undefined, so the search loop always advances.
    const double step = caps.headStep > 0.0 ? caps.headStep : 1.0;
    HeadAngles best = now;
    double bestAngle = 1e9, bestTravel = 1e9;
    // Every grid pair from each minimum up to its maximum is tried, allowing 1e-9 at the top end.
    for (double a = caps.headAMin; a <= caps.headAMax + 1e-9; a += step)
        for (double b = caps.headBMin; b <= caps.headBMax + 1e-9; b += step) {
            const HeadAngles h{a, b};
            const double angle =
                std::acos(std::clamp(stylusDirection(h).dot(wanted), -1.0, 1.0)) * 180.0 / std::numbers::pi;
            const double travel = std::fabs(a - now.a) + std::fabs(b - now.b);
            // Angles within 1e-9 degrees of each other count as equal. Among equals, the pair with
            // the smallest |ΔA| + |ΔB| from the present head wins.
            if (angle < bestAngle - 1e-9 || (angle < bestAngle + 1e-9 && travel < bestTravel)) {
                best = h;
                bestAngle = angle;
                bestTravel = travel;
            }
        }
    // The best pair is still rejected when it misses the wanted direction by more than a positive
    // alpha.
    if (alpha > 0.0 && bestAngle > alpha) {
        reply.error(ErrorCode::toolNotFound, "the nearest head orientation differs by " +
                                                 formatNumber(bestAngle) + " degrees, more than " +
                                                 formatNumber(alpha));
        return nullptr;
    }
    std::vector<MotionStep> steps;
    steps.push_back(headStep(state, best));
    // The reached alignment is answered once the head has turned.
    return std::make_unique<MotionExecution>(state, std::move(steps), false, false, [&state](Reply& r) {
        state.markVirtualMove();
        // Reported from the angles actually reached: the negated stylus direction, in current-csy
        // directions, with 6 decimals.
        const Vec3 v = state.csy.directionFromMachine(-stylusDirection(state.machine.headAngles()));
        r.data("Alignment(" + formatVector(v, 6) + ")");
    });
}

// ----------------------------------------------------------------------------------------------------
// Coordinate systems

void setCoordSystem(ServerState& state, const Command& command, Reply& reply) {
    // Only MachineCsy and PartCsy can be selected. `markVirtualMove` is called only when the
    // selection really changes.
    if (!argumentCount(command, 1, reply))
        return;
    const Argument& a = command.arguments[0];
    if (a.kind == ArgumentKind::name && (a.text == "MachineCsy" || a.text == "PartCsy")) {
        const CoordSystem csy = a.text == "PartCsy" ? CoordSystem::part : CoordSystem::machine;
        if (csy != state.csy.current())
            state.markVirtualMove();
        state.csy.select(csy);
        return;
    }
    // Other coordinate systems named in the protocol get argumentNotSupported; anything else gets
    // badArgument.
    if (a.kind == ArgumentKind::name && (a.text == "MoveableMachineCsy" || a.text == "MultipleArmCsy"))
        reply.error(ErrorCode::argumentNotSupported, a.text + " does not exist on this machine");
    else
        reply.error(ErrorCode::badArgument, "SetCoordSystem takes MachineCsy or PartCsy");
}

// PartCsy is the only transformation this server keeps. Other protocol names get
// argumentNotSupported and anything else badArgument.
bool transformationName(const Argument& a, Reply& reply) {
    if (a.kind == ArgumentKind::name && a.text == "PartCsy")
        return true;
    if (a.kind == ArgumentKind::name &&
        (a.text == "JogDisplayCsy" || a.text == "JogMoveCsy" || a.text == "SensorCsy" ||
         a.text == "MoveableMachineCsy" || a.text == "MultipleArmCsy"))
        reply.error(ErrorCode::argumentNotSupported, a.text + " is not kept by this server; PartCsy is");
    else
        reply.error(ErrorCode::badArgument, "the transformation to name is PartCsy");
    return false;
}

// The origin uses the default number of decimals and the three angles use 6.
void getCsyTransformation(ServerState& state, const Command& command, Reply& reply) {
    if (!argumentCount(command, 1, reply) || !transformationName(command.arguments[0], reply))
        return;
    const auto& t = state.csy.partTransformation();
    reply.data("GetCsyTransformation(" + formatNumber(t.x0) + ", " + formatNumber(t.y0) + ", " +
               formatNumber(t.z0) + ", " + formatNumber(t.theta, 6) + ", " + formatNumber(t.psi, 6) + ", " +
               formatNumber(t.phi, 6) + ")");
}

void setCsyTransformation(ServerState& state, const Command& command, Reply& reply) {
    if (!argumentCount(command, 7, reply) || !transformationName(command.arguments[0], reply))
        return;
    // The six numbers after the name: X0, Y0, Z0, Theta, Psi and Phi.
    double v[6];
    for (int i = 0; i < 6; ++i) {
        const Argument& a = command.arguments[static_cast<std::size_t>(i + 1)];
        if (a.kind != ArgumentKind::number) {
            reply.error(ErrorCode::badArgument,
                        "SetCsyTransformation(PartCsy, X0, Y0, Z0, Theta, Psi, Phi) takes numbers");
            return;
        }
        v[i] = a.number;
    }
    // Origins more than 1e6 mm from zero on any axis are rejected.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(v[i]) > 1e6) {
            reply.error(ErrorCode::badArgument, "the origin lies more than 1000 m away");
            return;
        }
    // An empty result from `normalisedTransformation` is reported as thetaOutOfRange, and the
    // stored transformation stays unchanged.
    const auto t = normalisedTransformation(CsyTransformation{v[0], v[1], v[2], v[3], v[4], v[5]});
    if (!t) {
        reply.error(ErrorCode::thetaOutOfRange, "Theta " + formatNumber(v[3]) + " lies outside 0..180");
        return;
    }
    state.csy.setPartTransformation(*t);
    // A new part transformation moves the reported tip only while PartCsy is selected.
    if (state.csy.current() == CoordSystem::part)
        state.markVirtualMove();
}

// ----------------------------------------------------------------------------------------------------
// Reports and daemons

void onPtMeasReport(ServerState& state, const Command& command, Reply& reply) {
    // The items are collected in a local list, so an invalid item leaves the previous report
    // unchanged.
    if (command.arguments.empty()) {
        reply.error(ErrorCode::incorrectArguments, "OnPtMeasReport needs at least one item, e.g. X()");
        return;
    }
    std::vector<ReportItem> items;
    for (const auto& argument : command.arguments)
        if (!readReportItem(argument, ReportUse::ptMeas, items, reply))
            return;
    state.ptMeasReport = std::move(items);
}

void onMoveReport(ServerState& state, const Command& command, Reply& reply) {
    // A daemon reports under its own event tag, so the command must carry one.
    if (command.tag.kind != TagKind::event) {
        reply.error(ErrorCode::protocolError, "OnMoveReportE starts a daemon and needs an event tag");
        return;
    }
    // Only one move daemon exists at a time.
    if (state.moveDaemon) {
        reply.error(ErrorCode::daemonAlreadyExists,
                    "daemon " + state.moveDaemon->tag.text() + " reports moves already; StopDaemon it first");
        return;
    }
    MoveDaemon daemon;
    daemon.tag = command.tag;
    bool timed = false, distanced = false;
    for (const auto& argument : command.arguments) {
        // Time(..) and Dis(..) are the triggers and may each appear once. Every other argument
        // must be a report item.
        if (argument.kind == ArgumentKind::property && (argument.text == "Time" || argument.text == "Dis")) {
            const bool isTime = argument.text == "Time";
            if (argument.values.size() != 1 || (isTime ? timed : distanced)) {
                reply.error(ErrorCode::incorrectArguments, argument.text + "(..) takes one value, once");
                return;
            }
            const double value = argument.values[0];
            if (isTime) {
                timed = true;
                daemon.interval = value;
                // A short interval is raised to 0.1 s, and the daemon is still created; the error
                // in `reply` only reports the change.
                if (value < 0.1) {
                    daemon.interval = 0.1;
                    reply.error(ErrorCode::argumentOutOfRange,
                                "Time(" + formatNumber(value) + ") is raised to 0.1 s");
                }
            } else {
                distanced = true;
                if (value <= 0.0) {
                    reply.error(ErrorCode::badArgument, "Dis(..) must be a positive distance");
                    return;
                }
                daemon.distance = value;
            }
            continue;
        }
        if (!readReportItem(argument, ReportUse::move, daemon.items, reply))
            return;
    }
    // At least one trigger and at least one item are required.
    if (!timed && !distanced) {
        reply.error(ErrorCode::incorrectArguments, "OnMoveReportE needs Time(s) or Dis(d)");
        return;
    }
    if (daemon.items.empty()) {
        reply.error(ErrorCode::incorrectArguments,
                    "OnMoveReportE needs the values to report, e.g. X(), Y(), Z()");
        return;
    }
    // The daemon starts from the present tip, head angles and time, so its first report is
    // measured from this moment.
    daemon.lastTip = state.tipInMachine();
    daemon.lastHead = state.machine.headAngles();
    daemon.lastReport = state.clock();
    state.moveDaemon = std::move(daemon);
}

void stopDaemon(ServerState& state, const Command& command, Reply& reply) {
    if (!argumentCount(command, 1, reply))
        return;
    const Argument& a = command.arguments[0];
    if (a.kind != ArgumentKind::eventTag) {
        reply.error(ErrorCode::badArgument,
                    "StopDaemon takes the daemon's event tag, e.g. StopDaemon(E0001)");
        return;
    }
    // Stops the daemon only when the tag numbers match.
    if (!state.moveDaemon || state.moveDaemon->tag.number != a.eventTag) {
        reply.error(ErrorCode::daemonDoesNotExist, "no daemon runs under " + a.text);
        return;
    }
    state.moveDaemon.reset();
}

void stopAllDaemons(ServerState& state, const Command& command, Reply& reply) {
    if (!argumentCount(command, 0, reply))
        return;
    if (!state.moveDaemon) {
        reply.error(ErrorCode::noDaemonsAreActive, "no daemon runs");
        return;
    }
    state.moveDaemon.reset();
}

// The direction passed to `formatReport` is zero, which does no harm because `readReportItem`
// rejects IJK for Get.
void get(ServerState& state, const Command& command, Reply& reply) {
    if (command.arguments.empty()) {
        reply.error(ErrorCode::incorrectArguments, "Get needs at least one item, e.g. Get(X(), Y(), Z())");
        return;
    }
    std::vector<ReportItem> items;
    for (const auto& argument : command.arguments)
        if (!readReportItem(argument, ReportUse::get, items, reply))
            return;
    reply.data(formatReport(items, state, state.tipInMachine(), Vec3::Zero(), state.machine.headAngles(),
                            state.active().tipRadius()));
}

// ----------------------------------------------------------------------------------------------------
// Status

void getXtdErrStatus(ServerState& state, Reply& reply) {
    // ErrStatus is 1 when either the server's error state or the machine's fault is set. Each
    // active error follows with its code zero-padded to 4 digits, so code 42 prints as 0042.
    reply.data("IsHomed(" + boolText(state.machine.isHomed()) + ")");
    reply.data("IsUserEnabled(" + boolText(state.machine.userEnabled()) + ")");
    const MachineFault fault = state.machine.errorStatus();
    reply.data("ErrStatus(" + boolText(state.errorState != ErrorState::none || fault != MachineFault::none) +
               ")");
    for (const auto& e : state.activeErrors) {
        char number[8];
        std::snprintf(number, sizeof number, "%04d", static_cast<int>(e.code));
        reply.data("Error(" + std::to_string(e.severity) + ", " + number + ", " + e.method + ", \"" +
                   std::string(errorText(e.code)) + "\")");
    }
}

void getErrorInfo(ServerState& state, const Command& command, Reply& reply) {
    if (!argumentCount(command, 1, reply))
        return;
    const Argument& a = command.arguments[0];
    // The argument must be an integer from 0 to 9999 that `isKnownError` accepts.
    if (a.kind != ArgumentKind::number || a.number < 0.0 || a.number > 9999.0 ||
        a.number != std::floor(a.number) || !isKnownError(static_cast<int>(a.number))) {
        reply.error(ErrorCode::badArgument, "GetErrorInfo takes an error number of this server, e.g. 1006");
        return;
    }
    const int number = static_cast<int>(a.number);
    const auto code = static_cast<ErrorCode>(number);
    std::string info = "not raised since the server started";
    // The most recent method and detail recorded for this number; errors never raised get a fixed
    // text.
    if (const auto it = state.lastErrors.find(number); it != state.lastErrors.end())
        info = "last raised by " + it->second.method +
               (it->second.detail.empty() ? "" : ": " + it->second.detail);
    char text[8];
    std::snprintf(text, sizeof text, "%04d", number);
    reply.data(std::string("ErrorInfo(") + text + ", \"" + std::string(errorText(code)) + "\", \"" +
               quotable(info) + "\")");
}

} // namespace

// A linear, exact and case-sensitive comparison with the supported names.
bool isSupportedCommand(std::string_view name) {
    for (const auto* c : supportedCommands)
        if (name == c)
            return true;
    return false;
}

bool isFastCommand(std::string_view name) {
    for (const auto* c : fastCommands)
        if (name == c)
            return true;
    return false;
}

// Keeps printable ASCII except the double quote. Every other byte, the double quote included,
// becomes a single quote so that it can sit between double quotes: a"b becomes a'b. An empty
// result becomes "-".
std::string quotable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        out += (c >= 32 && c <= 126 && c != '"') ? c : '\'';
    if (out.empty())
        out = "-";
    return out;
}

// The items appear comma-separated in the order requested. The tip is converted to the current
// csy, and IJK is normalised unless it is zero. Q is always reported as 0, and ER is the radius
// the caller passes.
std::string formatReport(const std::vector<ReportItem>& items, const ServerState& state,
                         const Vec3& tipMachine, const Vec3& directionMachine, const HeadAngles& head,
                         double effectiveRadius) {
    const Vec3 tip = state.csy.pointFromMachine(tipMachine);
    std::string text;
    for (const auto item : items) {
        if (!text.empty())
            text += ", ";
        switch (item) {
        case ReportItem::x:
            text += numberProperty("X", tip.x());
            break;
        case ReportItem::y:
            text += numberProperty("Y", tip.y());
            break;
        case ReportItem::z:
            text += numberProperty("Z", tip.z());
            break;
        case ReportItem::ijk: {
            Vec3 d = state.csy.directionFromMachine(directionMachine);
            if (d.norm() > 0.0)
                d.normalize();
            text += "IJK(" + formatVector(d, 6) + ")";
            break;
        }
        case ReportItem::er:
            text += numberProperty("ER", effectiveRadius);
            break;
        case ReportItem::q:
            text += "Q(0)";
            break;
        case ReportItem::toolA:
            text += numberProperty("Tool.A", head.a);
            break;
        case ReportItem::toolB:
            text += numberProperty("Tool.B", head.b);
            break;
        }
    }
    return text;
}

// The five motion commands return their execution. Every other command completes at once, leaving
// its data or error in `reply`, and returns null. Unknown names get unsupportedCommand.
std::unique_ptr<Execution> startCommand(ServerState& state, const Command& command, Reply& reply) {
    const std::string& n = command.name;
    // Checks that the command has exactly `count` arguments, writing the error when it does not.
    auto none = [&](std::size_t count) { return argumentCount(command, count, reply); };
    if (n == "GoTo")
        return goTo(state, command, reply);
    if (n == "PtMeas")
        return ptMeas(state, command, reply);
    if (n == "Home")
        return home(state, command, reply);
    if (n == "ChangeTool")
        return changeTool(state, command, reply);
    if (n == "AlignTool")
        return alignTool(state, command, reply);
    if (n == "SetTool")
        setTool(state, command, reply);
    else if (n == "FindTool")
        findTool(state, command, reply);
    else if (n == "FoundTool") {
        if (none(0) && state.foundTool == undefinedToolRef)
            reply.error(ErrorCode::toolNotDefined,
                        "FoundTool is UnDefTool: FindTool(\"name\") selects a tool");
    } else if (n == "EnumTools") {
        if (none(0))
            for (const auto& tool : state.tools)
                reply.data("\"" + tool.name + "\"");
    } else if (n == "GetChangeToolAction")
        getChangeToolAction(state, command, reply);
    else if (n == "IsHomed") {
        if (none(0))
            reply.data("IsHomed(" + boolText(state.machine.isHomed()) + ")");
    } else if (n == "EnableUser") {
        if (none(0))
            state.machine.setUserEnabled(true);
    } else if (n == "DisableUser") {
        if (none(0))
            state.machine.setUserEnabled(false);
    } else if (n == "IsUserEnabled") {
        if (none(0))
            reply.data("IsUserEnabled(" + boolText(state.machine.userEnabled()) + ")");
    } else if (n == "GetMachineClass") {
        if (none(0))
            reply.data("GetMachineClass(CartCMM)");
    } else if (n == "GetDMEVersion") {
        if (none(0))
            reply.data("DMEVersion(\"1.4\")");
    } else if (n == "GetErrStatusE") {
        if (none(0))
            reply.data("ErrStatus(" +
                       boolText(state.errorState != ErrorState::none ||
                                state.machine.errorStatus() != MachineFault::none) +
                       ")");
    } else if (n == "GetXtdErrStatus") {
        if (none(0))
            getXtdErrStatus(state, reply);
    } else if (n == "GetErrorInfo")
        getErrorInfo(state, command, reply);
    else if (n == "OnPtMeasReport")
        onPtMeasReport(state, command, reply);
    else if (n == "OnMoveReportE")
        onMoveReport(state, command, reply);
    else if (n == "StopDaemon")
        stopDaemon(state, command, reply);
    else if (n == "StopAllDaemons")
        stopAllDaemons(state, command, reply);
    else if (n == "Get")
        get(state, command, reply);
    else if (n == "GetCoordSystem") {
        if (none(0))
            reply.data(state.csy.current() == CoordSystem::part ? "CoordSystem(PartCsy)"
                                                                : "CoordSystem(MachineCsy)");
    } else if (n == "SetCoordSystem")
        setCoordSystem(state, command, reply);
    else if (n == "GetCsyTransformation")
        getCsyTransformation(state, command, reply);
    else if (n == "SetCsyTransformation")
        setCsyTransformation(state, command, reply);
    else if (n == "GetProp" || n == "GetPropE")
        getProperties(state, command, reply);
    else if (n == "SetProp")
        setProperties(state, command, reply);
    else if (n == "EnumProp")
        enumProperties(state, command, reply, false);
    else if (n == "EnumAllProp")
        enumProperties(state, command, reply, true);
    else
        reply.error(ErrorCode::unsupportedCommand, n + " is not supported by this server");
    return nullptr;
}

} // namespace ippdme
