#pragma once
// A fresh driver on a fake platform, loaded as the library is: base directory C:\CMM\ (the host runs in
// C:\CMM\BIN\) and the log folder present.

#include "driver/api.h"
#include "driver/driver_context.h"
#include "fake_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zmk::test {

inline const std::string logPath = "C:\\CMM\\LOG\\ZMK_VAV1.LOG";
inline const std::string settingsPath = "C:\\CMM\\INI\\vav1_drv.ini";

class DriverTest : public ::testing::Test {
protected:
    DriverTest() : ctx(platform) { api::onLoad(ctx); }

    // Binds the log as cnt_InitDataTransfer does, without running its other steps, to a log file left by
    // an earlier start-up (appending never creates it).
    void bindLogForTest() {
        ctx.state.driverLog = logPath;
        platform.files.try_emplace(logPath);
    }
    // Empties the log file (it stays present, so later entries are appended to it).
    void clearLog() { platform.files[logPath].clear(); }
    std::vector<std::string> logLines() const { return platform.lines(logPath); }

    FakePlatform platform;
    DriverContext ctx;
};

} // namespace zmk::test
