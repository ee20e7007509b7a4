#pragma once
// The behaviour rows of the simulated operations: what an operation does beyond its scripted answer.
//
// Every operation answers through one path (SimObjectBase::answer): the call is recorded, its scripted
// answer taken (result, HRESULT, values), then the operation's row, if it has one, runs and may change
// that answer, and the out places are written from it. A row runs only for an accepted call (no failing
// HRESULT, ok flag non-zero), and a model row only while the machine model is on. A row may refuse the
// call (ok 0 and an error code), supply out values or a text, or fail it with an HRESULT; values scripted
// for the operation take precedence over values a row supplies, so a test can still pin any read.
// A new behaviour is a new row.

#include "machine_model.h"
#include "sim_call.h"
#include "sim_controller.h"

#include <string_view>

namespace uccsim {

struct BehaviourCall {
    const char* operation;
    const CallIn& in;
    Outcome& outcome;
    MachineModel* model; // null while the machine model is off
};

using Behaviour = void (*)(BehaviourCall&);

struct BehaviourRow {
    const char* className;
    const char* operation;
    bool needsModel;
    Behaviour behaviour;
};

// The row of an operation, or null when it has none.
const BehaviourRow* findBehaviour(std::string_view className, std::string_view operation);

} // namespace uccsim
