// The error map switch against the scripted controller: one fresh error-correction object per call, the
// enable call per mode, the refused initialise and the value handed back.

#include "controller/server_objects.h"
#include "controller_fixture.h"

namespace zmk::test {
namespace {

using api::calErrorMap;

// The class name used to query the simulator's created and live counts.
const std::string correctionsClass = "CoError_corrections";
const std::string initialiseLine = "CoError_corrections.initialise(\"C:\\CMM\\machine.ini\")";

class ErrorMap : public ControllerTest {
protected:
    ErrorMap() { startUp(); }
};

// Before start-up the export returns 0 and neither calls the controller nor creates an object.
TEST(ErrorMapNotInitialised, AnswersZeroWithoutTheController) {
    FakePlatform platform;
    DriverContext ctx(platform);
    api::onLoad(ctx);
    // The simulator is shared, so it is reset to make the zero counts below meaningful.
    uccsim::controller().reset();
    EXPECT_EQ(calErrorMap(ctx, 1), 0);
    EXPECT_EQ(uccsim::controller().callCount(), 0u);
    EXPECT_EQ(uccsim::controller().createdCount(correctionsClass), 0);
    EXPECT_TRUE(platform.boxes.empty());
    api::onUnload(ctx);
}

// Modes 0 and 1 call enable with that mode, while 2 and -1 only read. Each call returns readState,
// so mode 2 gives 12, and each call creates a fresh object and releases it.
TEST_F(ErrorMap, EachModeSwitchesOrOnlyReadsAndReturnsTheReadState) {
    struct Case {
        std::int32_t mode;
        std::vector<std::string> enableCalls;
    };
    const std::vector<Case> cases{
        {0, {"CoError_corrections.enable(0)"}},
        {1, {"CoError_corrections.enable(1)"}},
        {2, {}},
        {-1, {}},
    };
    int created = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        sim().setValues(correctionsClass, "readState", {static_cast<double>(10 + c.mode)});
        clearCalls();
        EXPECT_EQ(calErrorMap(ctx, c.mode), 10 + c.mode);
        std::vector<std::string> expected{initialiseLine};
        expected.insert(expected.end(), c.enableCalls.begin(), c.enableCalls.end());
        expected.push_back("CoError_corrections.readState()");
        EXPECT_EQ(calls(), expected);
        EXPECT_EQ(sim().createdCount(correctionsClass), ++created) << "a fresh object per call";
        EXPECT_EQ(sim().liveCount(correctionsClass), 0) << "released at the end of the call";
    }
    EXPECT_TRUE(platform.boxes.empty());
}

// A refused initialise makes the export fetch the error text for -1, show it in a warning and
// return -1 without enabling.
TEST_F(ErrorMap, ARefusedInitialiseWarnsWithCodeMinusOneAndReturnsIt) {
    sim().setResult(correctionsClass, "initialise", 0, 33);
    sim().setErrorText(-1, "no error map");
    EXPECT_EQ(calErrorMap(ctx, 1), -1);
    EXPECT_EQ(calls(), (std::vector<std::string>{initialiseLine, "CoUCC_error.errorText(-1)"}));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Error in VAV1_EnableErrorMap: -1   no error map"});
    EXPECT_EQ(sim().liveCount(correctionsClass), 0);
}

// A failing enable throws before readState, yet the one object created is still released.
TEST_F(ErrorMap, AFailingServerCallAbortsAndStillReleasesTheObject) {
    sim().setHresult(correctionsClass, "enable", E_FAIL);
    EXPECT_THROW(calErrorMap(ctx, 0), ServerCallFailed);
    EXPECT_FALSE(contains(calls(), "CoError_corrections.readState()"));
    EXPECT_EQ(sim().createdCount(correctionsClass), 1);
    EXPECT_EQ(sim().liveCount(correctionsClass), 0);
}

// Each call initialises with the machine file current at that moment, so the changed name appears
// on the next call.
TEST_F(ErrorMap, EveryCallInitialisesWithTheCurrentMachineFile) {
    calErrorMap(ctx, 2);
    ctx.state.machineSetupFileName = "D:\\other.ini";
    clearCalls();
    calErrorMap(ctx, 2);
    EXPECT_EQ(calls().front(), "CoError_corrections.initialise(\"D:\\other.ini\")");
}

} // namespace
} // namespace zmk::test
