#pragma once
// A driver on the fake platform whose server objects come from the scripted virtual controller, with a
// settings file that says a controller is installed.

#include "driver_fixture.h"
#include "sim_controller.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zmk::test {

inline const std::string machinePath = "C:\\CMM\\machine.ini";

class ControllerTest : public DriverTest {
protected:
    ControllerTest() {
        sim().reset();
        platform.create = [](const Guid& clsid, const Guid& iid, void** out) {
            return uccsim::createObject(clsid, iid, out);
        };
        platform.files[settingsPath] = "[Setup]\r\nInstalled=1\r\nMachineSetupFile=" + machinePath + "\r\n";
        // Servo engaged, absolute datum established, controller holding.
        setStatus({0x40, 0x00, 0x02, 0x02, 0, 0, 0, 0});
    }
    ~ControllerTest() override {
        api::onUnload(ctx);
        ctx.state = DriverState{};
        sim().reset();
    }

    static uccsim::SimController& sim() { return uccsim::controller(); }
    static void setStatus(std::array<std::uint8_t, 8> bytes) {
        std::uint8_t raw[8];
        std::copy(bytes.begin(), bytes.end(), raw);
        sim().setExtendedStatus(raw);
    }

    // Starts the driver against the controller as scripted so far; clears boxes, messages and calls.
    void startUp() {
        ASSERT_TRUE(api::cntInitHardware(ctx));
        platform.boxes.clear();
        platform.messages.clear();
        clearCalls();
    }
    void clearCalls() { callsBefore = sim().callCount(); }
    // Calls since the last clearCalls, as "Class.operation(args)".
    std::vector<std::string> calls() const {
        auto all = sim().lines();
        const std::size_t first = sim().firstHeldCall();
        const std::size_t skip = callsBefore > first ? callsBefore - first : 0;
        return std::vector<std::string>(all.begin() + static_cast<long>(std::min(skip, all.size())),
                                        all.end());
    }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : platform.boxes)
            texts.push_back(box.text);
        return texts;
    }
    static bool contains(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::size_t callsBefore = 0;
};

} // namespace zmk::test
