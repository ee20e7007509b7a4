// The sample settings files shipped with the driver (examples/settings) are read by the driver as their
// comments say: every key in them is one the driver reads, under its section, and the values arrive.

#include "config/machine_setup.h"

#include "fake_platform.h"
#include "sample_settings.inc" // sampleDriverSettings, sampleMachineSetup: the two files' texts

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <utility>

namespace zmk {
namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The (section, key) pairs written in an INI text, lower case; comment lines and blank lines left out.
std::set<std::pair<std::string, std::string>> keysIn(const std::string& text) {
    std::set<std::pair<std::string, std::string>> keys;
    std::string section;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            section = lower(line.substr(1, line.find(']') - 1));
            continue;
        }
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            keys.insert({section, lower(line.substr(0, equals))});
    }
    return keys;
}

// The fake platform, also noting every INI key the driver looks up.
class RecordingPlatform : public test::FakePlatform {
public:
    std::optional<std::string> readIni(std::string_view path, std::string_view section,
                                       std::string_view key) override {
        looked.insert({lower(std::string(section)), lower(std::string(key))});
        return FakePlatform::readIni(path, section, key);
    }
    std::set<std::pair<std::string, std::string>> looked;
};

TEST(SampleSettings, EveryKeyIsReadAndTheValuesArrive) {
    RecordingPlatform fake;
    DriverContext ctx{fake};
    ctx.state.driverBaseDir = "C:\\CMM\\";
    fake.files["C:\\CMM\\INI\\vav1_drv.ini"] = sampleDriverSettings;
    fake.files["C:\\CMM\\INI\\machine.ini"] = sampleMachineSetup;
    loadMachineSetup(ctx);

    for (const auto& [file, text] :
         {std::pair{"vav1_drv.ini", sampleDriverSettings}, std::pair{"machine.ini", sampleMachineSetup}}) {
        const auto keys = keysIn(text);
        EXPECT_GT(keys.size(), 10u) << file;
        for (const auto& key : keys)
            EXPECT_TRUE(fake.looked.count(key))
                << file << ": [" << key.first << "] " << key.second << " is not a key the driver reads";
    }

    const DriverState& s = ctx.state;
    EXPECT_TRUE(s.uccInstalled);
    EXPECT_EQ(s.machineSetupFileName, "C:\\CMM\\INI\\machine.ini");
    EXPECT_EQ(s.machineDescription.description, "Sample CMM 500/400/400");
    EXPECT_EQ(s.machineDescription.machineType, 1);
    EXPECT_DOUBLE_EQ(s.machineDescription.axisResolution[0], 0.0005);
    EXPECT_DOUBLE_EQ(s.machineDescription.travel[0], 500.0);
    EXPECT_DOUBLE_EQ(s.moveLimits.maximumMoveSpeed, 200.0);
    EXPECT_DOUBLE_EQ(s.moveLimits.joystickMaxFastSpeed, 50.0);
    EXPECT_DOUBLE_EQ(s.servoConfiguration.accuratePositionalTolerance, 0.01);
    // Short-move speed 0 in the settings takes the machine's maximum touch speed.
    EXPECT_DOUBLE_EQ(s.driverSettings.shortMoveSpeed, 10.0);
}

} // namespace
} // namespace zmk
