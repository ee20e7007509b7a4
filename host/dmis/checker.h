#pragma once
// Checks a parsed program as a whole before anything moves: statement order (DMISMN first, ENDFIL
// last, MEAS ... ENDMES blocks), labels used before they are defined or measured, features without
// enough points, automatic points the interpreter cannot place, tolerances that do not apply to the
// features they are output with, devices, and, when the machine's limits are given, head angles it
// cannot reach.

#include "machine.h"
#include "program.h"

#include <vector>

namespace dmis {

std::vector<Diagnostic> checkProgram(const Program& program, const MachineLimits* limits = nullptr);

} // namespace dmis
