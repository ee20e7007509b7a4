/*
 * Loads the driver's own INI file into DriverState and writes part of it back. loadDriverSettings
 * reads each "Setup" key through an IniReader, with a default for a missing or malformed value,
 * then takes non-empty "messages" texts as operator text replacements. saveDriverSettings writes a
 * fixed subset back through the platform, formatting reals with the platform's decimal separator
 * so that IniReader::real can read them again.
 */
#include "config/driver_settings.h"

#include "config/ini_values.h"

#include <string_view>

namespace zmk {
namespace {

constexpr std::string_view setupSection = "Setup";
constexpr std::string_view messagesSection = "messages";

std::string_view booleanText(bool value) {
    return value ? "1" : "0";
}

} // namespace

std::string driverSettingsPath(const DriverState& state) {
    // No separator is inserted, so a base directory "C:\drv\" gives "C:\drv\INI\vav1_drv.ini".
    return state.driverBaseDir + "INI\\vav1_drv.ini";
}

void loadDriverSettings(DriverContext& ctx) {
    DriverState& st = ctx.state;
    DriverSettings& s = st.driverSettings;
    ServoConfiguration& servo = st.servoConfiguration;
    const IniReader ini(ctx.platform, driverSettingsPath(st));
    const auto sec = setupSection;

    st.uccInstalled = ini.boolean(sec, "Installed", false);
    st.machineSetupFileName = ini.text(sec, "MachineSetupFile", "c:\\nelm32\\quorvel.txt");
    servo.accuratePositionalTolerance = ini.real(sec, "Accurate Positional Tolerance", 0.01);
    servo.approximatePositionalTolerance = ini.real(sec, "Approximate Positional Tolerance", 0.1);
    s.minimumUnderrun = ini.real(sec, "MinimumUnderrun", 5.0);
    s.minimumSplitDistance = ini.real(sec, "MinimumSplitDistance", 1.0);
    s.dirTrackingMs = ini.integer(sec, "DirTrackingMs", 200);
    s.dirTrackingDn = ini.real(sec, "DirTrackingDn", 0.2);
    // Read as a byte, so only the low 8 bits count: 256 gives 0 and turns metrology configuration
    // off, where boolean would have given true.
    st.configureForMetrology = ini.byte(sec, "ConfigureForMetrology", 1) != 0;
    s.noDPError = ini.boolean(sec, "NoDPError", false);
    // Read like every key, but the PHC1050 set-up is always given 0.
    s.phc1050ProbeTriggerEnabled = ini.integer(sec, "PHC1050_ProbeTriggerEnabled", 0);
    s.phc1050ProbeTriggerEnabled = 0;
    s.phc1050DampingEnabled = ini.integer(sec, "PHC1050_DampingEnabled", 1);
    s.phc1050Initialize = ini.integer(sec, "PHC1050_Initialize", 1);
    s.phc1050CheckStatus = ini.integer(sec, "PHC1050_CheckStatus", 1);
    s.use397JoystickCmd = ini.boolean(sec, "Use397JoystickCmd", false);
    s.joystickCmdDelay = ini.integer(sec, "JoystickCmdDelay", 0);
    s.shortMoveLength = ini.real(sec, "ShortMoveLength", 0.0);
    s.shortMoveSpeed = ini.real(sec, "ShortMoveSpeed", 0.0);
    s.shortMoveAccel = ini.real(sec, "ShortMoveAccel", 0.0);
    s.useArcMove = ini.boolean(sec, "UseArcMove", false);

    // Entry i of operatorTextReplacements belongs to key i of operatorTextTable; a key that is
    // missing or empty leaves that entry as it was.
    for (std::size_t i = 0; i < operatorTextCount; ++i) {
        std::string text = ini.text(messagesSection, operatorTextTable[i].key, "");
        if (!text.empty())
            st.operatorTextReplacements[i] = std::move(text);
    }
}

std::optional<std::string> saveDriverSettings(DriverContext& ctx) {
    const DriverState& st = ctx.state;
    const DriverSettings& s = st.driverSettings;
    const char separator = ctx.platform.decimalSeparator();
    const std::string path = driverSettingsPath(st);

    struct Entry {
        std::string_view key;
        std::string value;
    };
    // Only these eight keys are saved; DirTrackingMs, the short-move values and the other keys
    // that are read are never written back.
    const Entry entries[] = {
        {"Installed", std::string(booleanText(st.uccInstalled))},
        {"MachineSetupFile", st.machineSetupFileName},
        {"Accurate Positional Tolerance",
         formatReal(st.servoConfiguration.accuratePositionalTolerance, separator)},
        {"Approximate Positional Tolerance",
         formatReal(st.servoConfiguration.approximatePositionalTolerance, separator)},
        {"PHC1050_DampingEnabled", std::to_string(s.phc1050DampingEnabled)},
        {"MinimumUnderrun", formatReal(s.minimumUnderrun, separator)},
        {"MinimumSplitDistance", formatReal(s.minimumSplitDistance, separator)},
        {"UseArcMove", std::string(booleanText(s.useArcMove))},
    };
    // Stops at the first failed write; keys written before it stay changed in the file.
    for (const Entry& entry : entries)
        if (!ctx.platform.writeIni(path, setupSection, entry.key, entry.value))
            return "Unable to write to " + path;
    return std::nullopt;
}

} // namespace zmk
