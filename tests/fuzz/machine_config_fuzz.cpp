// The machine model's configuration reader with arbitrary text: no crash; a refused text leaves the
// configuration exactly as it was and names a line; an accepted one holds only valid primitives in
// existing parts and finite values, and a model built from it runs a short move and reports.

#include "fuzz_check.h"
#include "machine_model.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

bool finite(const uccsim::Point& p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // Included files would be read from the machine running the fuzzer (a device could block).
    for (std::size_t at = text.find("include"); at != std::string::npos; at = text.find("include", at))
        text[at] = 'I';

    uccsim::MachineConfig config;
    config.maxSpeed = 321.0;
    config.stylusLength = 7.0;
    std::string error;
    if (!uccsim::parseMachineConfig(text, config, error, "/nonexistent-folder/")) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(error.rfind("line ", 0) == 0 ||
                   error == "head angles at switch-on outside the head's ranges");
        FUZZ_CHECK(config.maxSpeed == 321.0 && config.stylusLength == 7.0 && config.part.empty() &&
                   config.parts.empty());
        return 0;
    }
    FUZZ_CHECK(config.maxSpeed > 0.0 && std::isfinite(config.maxSpeed));
    FUZZ_CHECK(config.maxAccel >= 0.0 && config.tipRadius >= 0.0 && config.stylusLength >= 0.0);
    FUZZ_CHECK(finite(config.start) && finite(config.scalePpm) && finite(config.squarenessUrad));
    for (const uccsim::Primitive& p : config.part) {
        FUZZ_CHECK(uccsim::primitiveValid(p));
        FUZZ_CHECK(p.part < config.parts.size());
    }
    for (const uccsim::JogStep& step : config.jog)
        FUZZ_CHECK(std::isfinite(step.timeMs) && finite(step.velocity));

    // Whatever was read drives a model without fault. Real clocks and very large jogs are left out to
    // keep a run short and repeatable.
    config.realClock = false;
    config.jog.clear();
    uccsim::MachineModel model(config);
    model.startMove({{10, 20, 30}, {-5, 0, 0}}, 200, 5);
    model.advance(1000);
    model.startArc({0, 0, 0}, {0, 0, 1}, 90, 100);
    model.advance(1000);
    model.moveHead(7.5, 15);
    model.startDatumSearch();
    model.advance(1000);
    const uccsim::StatusReport report = model.updateStatus();
    FUZZ_CHECK(finite(report.position));
    return 0;
}
