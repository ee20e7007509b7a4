// The behaviour rows: one per operation that does more than give its scripted answer.

#include "sim_behaviours.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace uccsim {
namespace {

// The in argument at `index` as a number (0 when it is missing or not a number).
double number(const BehaviourCall& call, std::size_t index) {
    if (index >= call.in.numbers.size() || std::isnan(call.in.numbers[index]))
        return 0.0;
    return call.in.numbers[index];
}

void setPointValues(Outcome& outcome, const Point& point) {
    outcome.values.assign(point.begin(), point.end());
}

// ---- scripted layer ------------------------------------------------------------------------------------

void errorText(BehaviourCall& call) {
    call.outcome.text = controller().errorText(static_cast<std::int32_t>(number(call, 0)));
}

// ---- machine model: position and status ------------------------------------------------------------

void updateStatus(BehaviourCall& call) {
    call.model->updateStatus();
}

void readPosition(BehaviourCall& call) {
    setPointValues(call.outcome, call.model->lastReport().position);
}

void readExtendedStatus(BehaviourCall& call) {
    const auto bytes = call.model->lastReport().status;
    call.outcome.values.assign(bytes.begin(), bytes.end());
}

// ---- machine model: motion ---------------------------------------------------------------------------

// execute(link, speed, touchSpeed, blendValue, x, y, z)
void blendedMove(BehaviourCall& call) {
    call.model->startMove({Point{number(call, 4), number(call, 5), number(call, 6)}}, number(call, 1),
                          number(call, 2));
}

// executeArray(link, speed, touchSpeed, blendValue, x[], y[], z[], count)
void blendedMoveArray(BehaviourCall& call) {
    call.model->startMove(call.in.path, number(call, 1), number(call, 2));
}

// execute(link, backoffSpeed, backoffDistance)
void backOffParameters(BehaviourCall& call) {
    call.model->setBackOff(number(call, 1), number(call, 2));
}

void abortMotion(BehaviourCall& call) {
    call.model->abort();
}

constexpr std::array rows{
    BehaviourRow{"CoUCC_error", "errorText", false, errorText},
    BehaviourRow{"CoUCC_axis_position_and_status", "updateStatus", true, updateStatus},
    BehaviourRow{"CoUCC_axis_position_and_status", "readPosition", true, readPosition},
    BehaviourRow{"CoUCC_axis_position_and_status", "readExtendedStatus", true, readExtendedStatus},
    BehaviourRow{"CoUCC_cmd_blended_move", "execute", true, blendedMove},
    BehaviourRow{"CoUCC_cmd_blended_move", "executeArray", true, blendedMoveArray},
    BehaviourRow{"CoUCC_cmd_enter_backoff_parameters", "execute", true, backOffParameters},
    BehaviourRow{"CoUCC_cmd_abort", "execute", true, abortMotion},
};

} // namespace

const BehaviourRow* findBehaviour(std::string_view className, std::string_view operation) {
    for (const BehaviourRow& row : rows)
        if (row.operation == operation && row.className == className)
            return &row;
    return nullptr;
}

} // namespace uccsim
