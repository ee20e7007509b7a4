// The settings file and the machine setup file with arbitrary bytes, read through the fake platform:
// no crash, every 8-bit field is the low byte of what its key says (or its default), the machine type is a
// digit, and every real is finite.

#include "config/driver_settings.h"
#include "config/machine_setup.h"
#include "driver/api.h"
#include "fake_platform.h"
#include "fuzz_check.h"
#include "support/decimal.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// The byte a key gives by the reading rules, found without the driver's readers.
std::uint8_t expectedByte(const std::string& file, std::string_view section, std::string_view key,
                          std::int32_t defaultValue) {
    const auto raw = zmk::iniLookup(file, section, key);
    const std::int32_t value = raw ? zmk::parseInteger(*raw).value_or(defaultValue) : defaultValue;
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
}

// A Boolean's storage holds 0 or 1.
bool validBool(const bool& flag) {
    unsigned char byte = 0;
    std::memcpy(&byte, &flag, 1);
    return byte <= 1;
}

template <std::size_t N> bool allFinite(const std::array<double, N>& values) {
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const char separator = input.ConsumeBool() ? ',' : '.';
    const std::string settings = input.ConsumeRandomLengthString(4096);
    const std::string machine = input.ConsumeRemainingBytesAsString();

    zmk::test::FakePlatform platform;
    platform.separator = separator;
    zmk::DriverContext probe(platform);
    zmk::api::onLoad(probe);
    const std::string settingsPath = zmk::driverSettingsPath(probe.state);
    platform.files[settingsPath] = settings;
    // Where the settings send the driver for the machine file; that file gets the second part (unless it
    // names the settings file itself).
    zmk::loadDriverSettings(probe);
    const std::string machinePath = probe.state.machineSetupFileName;
    if (machinePath != settingsPath)
        platform.files[machinePath] = machine;

    zmk::DriverContext ctx(platform);
    zmk::api::onLoad(ctx);
    zmk::loadMachineSetup(ctx);
    const zmk::DriverState& st = ctx.state;
    const std::string& m = platform.files[machinePath];

    const auto& d = st.machineDescription;
    FUZZ_CHECK(d.machineType <= 9);
    FUZZ_CHECK(d.measuringUnits == expectedByte(m, "MachineConfiguration", "MeasuringUnits", 0));
    FUZZ_CHECK(d.probeType == expectedByte(m, "MachineConfiguration", "ProbeType", 1));
    FUZZ_CHECK(d.joystickType == expectedByte(m, "MachineConfiguration", "JoystickType", 1));
    FUZZ_CHECK(d.probeHeadType == expectedByte(m, "MachineConfiguration", "ProbeHeadType", 0));
    const auto& servo = st.servoConfiguration;
    FUZZ_CHECK(servo.deflectionScaleFactor ==
               expectedByte(m, "JoystickConfiguration", "DeflectionScaleFactor", 1));
    FUZZ_CHECK(servo.remeasureMode == expectedByte(m, "JoystickConfiguration", "RemeasureMode", 0));
    FUZZ_CHECK(validBool(d.autochanger) && validBool(servo.integrationFunctionEnabled) &&
               validBool(st.uccInstalled) && validBool(st.configureForMetrology) &&
               validBool(st.driverSettings.noDPError) && validBool(st.driverSettings.use397JoystickCmd) &&
               validBool(st.driverSettings.useArcMove));
    FUZZ_CHECK(st.configureForMetrology ==
               (expectedByte(platform.files[settingsPath], "Setup", "ConfigureForMetrology", 1) != 0));
    FUZZ_CHECK(st.driverSettings.phc1050ProbeTriggerEnabled == 0);

    // Every real read from either file is finite.
    FUZZ_CHECK(allFinite(d.axisResolution) && allFinite(d.travel));
    FUZZ_CHECK(std::isfinite(d.analogueProbeSensitivity) && std::isfinite(d.probeTriggerLevel));
    const auto& l = st.moveLimits;
    FUZZ_CHECK(allFinite(
        std::array{l.overspeedFactor, l.maximumMoveSpeed, l.maximumMoveAcceleration, l.maximumTouchSpeed,
                   l.maximumTouchAcceleration, l.touchBackOffSpeed, l.touchBackOffDistance,
                   l.markerHitBackOffSpeed, l.markerHitBackOffDistance, l.limitSwitchBackOffSpeed,
                   l.limitSwitchBackOffDistance, l.joystickMaxFastSpeed, l.joystickMaxFastAcceleration,
                   l.joystickMaxTouchSpeed, l.joystickMaxTouchAcceleration}));
    FUZZ_CHECK(allFinite(servo.proportionalGain) && allFinite(servo.probeFilterConstants) &&
               allFinite(servo.accelerationFeedbackGain) && allFinite(servo.dynamicFeedbackGain));
    for (const auto& axis : servo.filterConstants)
        FUZZ_CHECK(allFinite(axis));
    FUZZ_CHECK(allFinite(std::array{servo.probeProportionalGain, servo.accuratePositionalTolerance,
                                    servo.approximatePositionalTolerance, servo.standardBeepTime,
                                    servo.nullWaitTime}));
    const auto& s = st.driverSettings;
    FUZZ_CHECK(allFinite(std::array{s.minimumUnderrun, s.minimumSplitDistance, s.dirTrackingDn,
                                    s.shortMoveLength, s.shortMoveSpeed, s.shortMoveAccel}));
    // A short-move speed or acceleration of 0 takes the machine's touch limit.
    FUZZ_CHECK(s.shortMoveSpeed != 0.0 || l.maximumTouchSpeed == 0.0);
    FUZZ_CHECK(s.shortMoveAccel != 0.0 || l.maximumTouchAcceleration == 0.0);
    return 0;
}
