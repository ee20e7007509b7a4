// The API frame: results and log lines of the exports while the driver is not initialised, the
// replaceable operator texts, the log's life and the language set-up at load.

#include "driver/log.h"
#include "driver/operator_messages.h"
#include "support/decimal.h"
#include "support/language_text.h"

#include "driver_fixture.h"

#include <functional>

namespace zmk::test {
namespace {

using namespace zmk::api;

// One export call for the table test. call converts the export's bool or int result to int, so
// true compares as 1.
struct ExportCase {
    const char* name;
    std::function<int(DriverContext&)> call; // the export's result as an integer
    int expected;
    const char* logLine; // the entry line, or nullptr when the export writes none
};

// Every export's result before cnt_InitHardware, with the entry line it writes.
std::vector<ExportCase> notInitialisedCases() {
    // The lambdas capture nothing, so their output arguments are function-local statics; these
    // outlive notInitialisedCases and stay valid when the calls run later.
    static double resolution = 0;
    static std::int32_t words[6];
    static std::int16_t probeState;
    static std::uint32_t status;
    static double a, b;
    static std::int32_t headStatus;
    static WindowHandle window;
    static const double vector[3] = {1, 2, 3};
    return {
        {"cnt_DeInitDataTransfer", [](DriverContext& c) { return int(cntDeInitDataTransfer(c)); }, 1,
         nullptr},
        {"cnt_GetNoCoord", [](DriverContext& c) { return cntGetNoCoord(c); }, 3, nullptr},
        {"cnt_Setup", [](DriverContext& c) { return int(cntSetup(c)); }, 0, nullptr},
        {"cnt_GetMeasureWindow", [](DriverContext& c) { return int(cntGetMeasureWindow(c, &window)); }, 1,
         ">  cnt_getmeasurewindow "},
        {"cnt_IdleAction", [](DriverContext& c) { return int(cntIdleAction(c)); }, 0, nullptr},
        {"cnt_ReadData", [](DriverContext& c) { return cntReadData(c, words); }, 3, nullptr},
        {"cnt_GetDataFromBuffer", [](DriverContext& c) { return int(cntGetDataFromBuffer(c, 0, words)); }, 1,
         ">  cnt_getdatafrombuffer "},
        {"cnt_EnableProbe", [](DriverContext& c) { return int(cntEnableProbe(c, 3)); }, 0,
         ">  cnt_EnableProbe "},
        {"cnt_DisableProbe", [](DriverContext& c) { return int(cntDisableProbe(c)); }, 1,
         ">  cnt_disableprober "},
        {"cnt_GetProbeInState", [](DriverContext& c) { return int(cntGetProbeInState(c, &probeState)); }, 1,
         nullptr},
        {"cnt_GetAxisResol", [](DriverContext& c) { return int(cntGetAxisResol(c, 0, &resolution)); }, 1,
         nullptr},
        {"cnt_SetCounterVal", [](DriverContext& c) { return int(cntSetCounterVal(c, 0)); }, 0,
         ">  cnt_setcountervalue "},
        {"cnt_StartPacerClock", [](DriverContext& c) { return int(cntStartPacerClock(c)); }, 0, nullptr},
        {"cnt_StopPacerClock", [](DriverContext& c) { return int(cntStopPacerClock(c)); }, 0, nullptr},
        {"cnt_StartSearchDatum",
         [](DriverContext& c) {
             // All three axis bytes are set, so only the missing start-up explains the start doing
             // nothing beyond its entry line.
             static const std::uint8_t axes[3] = {1, 1, 1};
             return int(cntStartSearchDatum(c, 5, axes));
         },
         1, ">  cnt_Start Search Datum "},
        {"mot_InitMotors", [](DriverContext& c) { return int(motInitMotors(c)); }, 0, ">  mot_initMotors "},
        {"mot_DeInitMotors", [](DriverContext& c) { return int(motDeInitMotors(c)); }, 0,
         ">  mot_DeinitMotors "},
        {"mot_GetNoCoord", [](DriverContext& c) { return motGetNoCoord(c); }, 3, ">  mot_getnoofcoords "},
        {"mot_Setup", [](DriverContext& c) { return int(motSetup(c)); }, 0, nullptr},
        {"mot_MotorsInitialized", [](DriverContext& c) { return int(motMotorsInitialized(c)); }, 0,
         ">  mot_MotorsInitialized "},
        {"mot_MotorsInstalled", [](DriverContext& c) { return int(motMotorsInstalled(c)); }, 0,
         ">  mot_MotorsInstalled "},
        {"mot_MoveXYZRel", [](DriverContext& c) { return int(motMoveXYZRel(c, vector, 0, 0)); }, 0,
         ">  mot_moveXYZRel "},
        {"mot_MoveAxisRel", [](DriverContext& c) { return int(motMoveAxisRel(c)); }, 0, nullptr},
        {"Mot_MoveArcImplemented", [](DriverContext& c) { return int(motMoveArcImplemented(c)); }, 0,
         nullptr},
        {"mot_GetAxisLimits", [](DriverContext& c) { return int(motGetAxisLimits(c, &a, &b)); }, 0,
         ">  mot_getaxislimits "},
        {"mot_EnableAxis", [](DriverContext& c) { return int(motEnableAxis(c)); }, 0, ">  mot_EnableAxis "},
        {"mot_DisableAxis", [](DriverContext& c) { return int(motDisableAxis(c)); }, 0,
         ">  mot_DisableAxis "},
        {"mot_StopAxis", [](DriverContext& c) { return int(motStopAxis(c)); }, 0, ">  mot_stopaxis "},
        {"mot_GetAxisStatus", [](DriverContext& c) { return int(motGetAxisStatus(c, &status)); }, 1, nullptr},
        {"mot_GetErrorStatus", [](DriverContext& c) { return int(motGetErrorStatus(c, &status)); }, 1,
         nullptr},
        {"mot_IdleAction", [](DriverContext& c) { return int(motIdleAction(c)); }, 0, nullptr},
        {"mot_SetJoystickMode", [](DriverContext& c) { return int(motSetJoystickMode(c, true)); }, 0,
         ">  mot_SetJoystickMode TRUE"},
        {"mot_GetJoystickMode", [](DriverContext& c) { return int(motGetJoystickMode(c)); }, 0, nullptr},
        {"mot_SetMotionMode", [](DriverContext& c) { return int(motSetMotionMode(c, 1)); }, 0,
         ">  mot_SetMotionMode     1"},
        {"mot_StartSearchDatum", [](DriverContext& c) { return int(motStartSearchDatum(c)); }, 0, nullptr},
        {"mot_StopSearchDatum", [](DriverContext& c) { return int(motStopSearchDatum(c)); }, 0, nullptr},
        {"mot_EnableProbe", [](DriverContext& c) { return int(motEnableProbe(c)); }, 0,
         ">  mot_enableprobe "},
        {"mot_DisableProbe", [](DriverContext& c) { return int(motDisableProbe(c)); }, 0, nullptr},
        {"mot_Contour", [](DriverContext& c) { return int(motContour(c)); }, 0, nullptr},
        {"ph9_Initialize", [](DriverContext& c) { return int(ph9Initialize(c, 9)); }, 0, nullptr},
        {"ph9_DeInitialize", [](DriverContext& c) { return int(ph9DeInitialize(c)); }, 1, nullptr},
        {"ph9_Initialized", [](DriverContext& c) { return int(ph9Initialized(c)); }, 0, nullptr},
        {"ph9_GetStatus", [](DriverContext& c) { return int(ph9GetStatus(c, &headStatus)); }, 0, nullptr},
        {"ph9_MoveTo", [](DriverContext& c) { return int(ph9MoveTo(c, 90, 45)); }, 0, nullptr},
        {"ph9_ReadPos", [](DriverContext& c) { return int(ph9ReadPos(c, &a, &b)); }, 0, nullptr},
        {"ph9_SetAutoMode", [](DriverContext& c) { return int(ph9SetAutoMode(c, true)); }, 0, nullptr},
        {"ph9_SetMsgWindow", [](DriverContext& c) { return ph9SetMsgWindow(c, 3); }, 0, nullptr},
        {"ph9_Setup", [](DriverContext& c) { return int(ph9Setup(c)); }, 0, nullptr},
        {"ph9_IdleAction", [](DriverContext& c) { return int(ph9IdleAction(c)); }, 0, nullptr},
        {"prob_StartCalibrate", [](DriverContext& c) { return int(probStartCalibrate(c, nullptr)); }, 0,
         nullptr},
        {"cal_ErrorMap", [](DriverContext& c) { return calErrorMap(c, 1); }, 0, nullptr},
    };
}

// Runs every export before start-up and checks its result and first log line. The create hook
// counts object creations so that the end of the test can check none happened.
TEST_F(DriverTest, ExportsBeforeStartUpGiveTheirResultsAndEntryLinesAndSendNothing) {
    int created = 0;
    platform.create = [&](const Guid&, const Guid&, void** object) {
        ++created;
        *object = nullptr;
        // 0x80004005 is the HRESULT E_FAIL, so even an unexpected creation yields no object.
        return std::int32_t(0x80004005u);
    };
    for (const ExportCase& c : notInitialisedCases()) {
        SCOPED_TRACE(c.name);
        // The log is rebound and emptied for each case, so each case sees only its own lines and
        // appends to a file that exists.
        bindLogForTest();
        clearLog();
        EXPECT_EQ(c.call(ctx), c.expected);
        const auto lines = logLines();
        if (c.logLine == nullptr) {
            // The streamed front() is evaluated only when the check fails, and then the vector is
            // non-empty.
            EXPECT_TRUE(lines.empty()) << lines.front();
        } else {
            // ASSERT stops the case before front() could read an empty vector.
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.front(), c.logLine);
        }
    }
    EXPECT_EQ(created, 0) << "no server object may be created before start-up";
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(DriverTest, MessageReceiverIsReplacedAndGivenBack) {
    // cntSetMsgReciver returns the previous receiver: 0 at first, then 0x100.
    EXPECT_EQ(cntSetMsgReciver(ctx, 0x100), 0u);
    EXPECT_EQ(cntSetMsgReciver(ctx, 0x200), 0x100u);
    WindowHandle window = 7;
    EXPECT_TRUE(cntGetMeasureWindow(ctx, &window));
    EXPECT_EQ(window, 0x200u);
    // Ending data transfer resets the receiver, so the measure window reads back as 0.
    EXPECT_TRUE(cntDeInitDataTransfer(ctx));
    EXPECT_TRUE(cntGetMeasureWindow(ctx, &window));
    EXPECT_EQ(window, 0u);
    // The null output pointer is skipped rather than written to.
    EXPECT_TRUE(cntGetMeasureWindow(ctx, nullptr)); // no place to write: nothing is written
}

// Setting driverInitialised directly skips start-up. The no-op exports still return false, and
// motGetAxisLimits overwrites both outputs, turning 1 and 2 into 0.
TEST_F(DriverTest, NoOperationExportsKeepTheirValuesWhenInitialised) {
    ctx.state.driverInitialised = true;
    double a = 1, b = 2;
    EXPECT_FALSE(cntStartPacerClock(ctx));
    EXPECT_FALSE(cntStopPacerClock(ctx));
    EXPECT_FALSE(motMoveAxisRel(ctx));
    EXPECT_FALSE(motStartSearchDatum(ctx));
    EXPECT_FALSE(motStopSearchDatum(ctx));
    EXPECT_FALSE(motEnableProbe(ctx));
    EXPECT_FALSE(motDisableProbe(ctx));
    EXPECT_FALSE(motContour(ctx));
    EXPECT_FALSE(motIdleAction(ctx));
    EXPECT_FALSE(ph9Setup(ctx));
    EXPECT_FALSE(ph9IdleAction(ctx));
    EXPECT_FALSE(motGetJoystickMode(ctx));
    EXPECT_FALSE(motGetAxisLimits(ctx, &a, &b));
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 0.0);
    EXPECT_EQ(cntGetNoCoord(ctx), 3);
    EXPECT_EQ(motGetNoCoord(ctx), 3);
    EXPECT_TRUE(motMotorsInitialized(ctx));
}

// Before any log is bound, entries neither create nor write a file.
TEST_F(DriverTest, EntriesBeforeTheLogIsBoundAreLost) {
    motGetNoCoord(ctx);
    EXPECT_TRUE(platform.files.empty());
}

// With the LOG folder missing, the hardware start fails for lack of a settings file, later entries
// create no log file, and the only box shown is the start-up text.
TEST_F(DriverTest, LogWithoutItsFolderIsDroppedSilently) {
    platform.missingDirs.insert("C:\\CMM\\LOG\\");
    EXPECT_FALSE(cntInitHardware(ctx)); // "Installed" is false without a settings file
    EXPECT_EQ(motGetNoCoord(ctx), 3);
    EXPECT_TRUE(motInitMotors(ctx) == false);
    EXPECT_EQ(platform.files.count(logPath), 0u);
    ASSERT_EQ(platform.boxes.size(), 1u); // only the start-up text, nothing about the log
    EXPECT_EQ(platform.boxes[0].text, "UCC not installed");
}

// The second hardware start discards the lines of the first, so only its own entry and the later
// one remain. Lines are ended with CRLF.
TEST_F(DriverTest, EachStartUpBeginsAFreshLog) {
    cntInitHardware(ctx);
    motGetNoCoord(ctx);
    cntInitHardware(ctx);
    motMotorsInstalled(ctx);
    EXPECT_EQ(logLines(), (std::vector<std::string>{">  mot_inithardware ", ">  mot_MotorsInstalled "}));
    EXPECT_NE(platform.files[logPath].find("\r\n"), std::string::npos);
}

// An existing file is appended to after its old line. The data-transfer start also stores the
// receiver window and leaves the probe disabled.
TEST_F(DriverTest, DataTransferStartAppendsToTheLogLeftByAnEarlierRun) {
    platform.files[logPath] = "earlier\r\n";
    cntInitDataTransfer(ctx, 0x42);
    const auto lines = logLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "earlier");
    EXPECT_EQ(lines[1], ">  cnt_initdatatransfer ");
    EXPECT_EQ(ctx.state.msgReceiverWindow, 0x42u);
    EXPECT_FALSE(ctx.state.probeEnabled);
}

// The start still returns true when the folder is missing, and no file appears.
TEST_F(DriverTest, DataTransferStartWithoutALogFileWritesNothing) {
    platform.missingDirs.insert("C:\\CMM\\LOG\\");
    EXPECT_TRUE(cntInitDataTransfer(ctx, 0x42));
    EXPECT_TRUE(platform.files.empty());
}

TEST_F(DriverTest, DataTransferStartBeforeStartUpWithoutALogFileCreatesNone) {
    // The LOG folder exists, the log file does not: only a start-up creates it.
    EXPECT_TRUE(cntInitDataTransfer(ctx, 0x42));
    // These later entries also find no file and create none.
    EXPECT_EQ(motGetNoCoord(ctx), 3);
    EXPECT_TRUE(cntDisableProbe(ctx));
    EXPECT_EQ(platform.files.count(logPath), 0u);
    EXPECT_TRUE(platform.boxes.empty());
}

// After the file is deleted, entries and a data-transfer start never recreate it; only the next
// hardware start does, and it begins a fresh log.
TEST_F(DriverTest, ALogDeletedMidSessionGetsNoEntriesUntilTheNextStartUp) {
    cntInitHardware(ctx);
    motGetNoCoord(ctx);
    ASSERT_EQ(logLines(), (std::vector<std::string>{">  mot_inithardware ", ">  mot_getnoofcoords "}));

    platform.files.erase(logPath); // the operator deletes the log while the host runs
    motGetNoCoord(ctx);
    motMotorsInstalled(ctx);
    EXPECT_TRUE(cntInitDataTransfer(ctx, 0x42));
    EXPECT_EQ(platform.files.count(logPath), 0u);

    cntInitHardware(ctx);
    motMotorsInitialized(ctx);
    EXPECT_EQ(logLines(), (std::vector<std::string>{">  mot_inithardware ", ">  mot_MotorsInitialized "}));
}

// Both box kinds use the same caption; the yes/no style differs from the warning style only in bit
// 0x4. askYesNo returns the queued answer.
TEST_F(DriverTest, BoxesCarryTheCaptionAndStyles) {
    showWarning(ctx, "text");
    platform.boxAnswers.push_back(idYes);
    EXPECT_EQ(askYesNo(ctx, "question"), idYes);
    ASSERT_EQ(platform.boxes.size(), 2u);
    EXPECT_EQ(platform.boxes[0].caption, "Nelm UCC Interface");
    EXPECT_EQ(platform.boxes[0].style, 0x40030u);
    EXPECT_EQ(platform.boxes[1].caption, "Nelm UCC Interface");
    EXPECT_EQ(platform.boxes[1].style, 0x40034u);
    EXPECT_EQ(platform.boxes[1].text, "question");
}

// An empty replacement falls back to the built-in text. A non-empty one replaces only its own
// entry, and other entries keep their defaults.
TEST(OperatorTexts, ReplacementOnlyWhenNonEmpty) {
    OperatorTextReplacements replacements;
    EXPECT_EQ(operatorText(replacements, OperatorText::initialized), "UCC initialized");
    EXPECT_EQ(operatorText(replacements, OperatorText::noDatum),
              "No Absolute Datum Sset - Hardware Datum search required");
    replacements[static_cast<std::size_t>(OperatorText::initialized)] = "";
    EXPECT_EQ(operatorText(replacements, OperatorText::initialized), "UCC initialized");
    replacements[static_cast<std::size_t>(OperatorText::initialized)] = "Bereit";
    EXPECT_EQ(operatorText(replacements, OperatorText::initialized), "Bereit");
    EXPECT_EQ(operatorText(replacements, OperatorText::motorsDisengaged), "Motors disengaged");
}

// Input text, the system decimal separator, and the value expected back.
struct DecimalCase {
    const char* text;
    char system;
    double expected;
};

class NmStrToFloatTable : public ::testing::TestWithParam<DecimalCase> {};

// Either separator is accepted whatever the system one is. Two separators ("1,5,6"), empty or
// non-numeric text, overflow ("1e999") and "nan" all give 0, while surrounding spaces and
// exponents are accepted.
TEST_P(NmStrToFloatTable, ConvertsWhateverSeparatorWasUsed) {
    EXPECT_DOUBLE_EQ(NmStrToFloat(GetParam().text, GetParam().system), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, NmStrToFloatTable,
                         ::testing::Values(DecimalCase{"1,5", '.', 1.5}, DecimalCase{"1.5", ',', 1.5},
                                           DecimalCase{"1.5", '.', 1.5}, DecimalCase{"1,5", ',', 1.5},
                                           DecimalCase{"1,5,6", '.', 0.0}, DecimalCase{"", '.', 0.0},
                                           DecimalCase{"abc", '.', 0.0}, DecimalCase{"-0,25", '.', -0.25},
                                           DecimalCase{" 12 ", '.', 12.0}, DecimalCase{"1e3", '.', 1000.0},
                                           DecimalCase{"1e999", '.', 0.0}, DecimalCase{"nan", '.', 0.0}));

// A single optional sign followed by digits only. Trailing text, a doubled sign, or a value too
// large for the result type gives nullopt.
TEST(Integers, StrictSignedDecimal) {
    EXPECT_EQ(parseInteger("42"), 42);
    EXPECT_EQ(parseInteger("-7"), -7);
    EXPECT_EQ(parseInteger("+7"), 7);
    EXPECT_EQ(parseInteger("1abc"), std::nullopt);
    EXPECT_EQ(parseInteger(""), std::nullopt);
    EXPECT_EQ(parseInteger("+-7"), std::nullopt);
    EXPECT_EQ(parseInteger("99999999999"), std::nullopt);
}

// Without NELM.INI the country is 0 and there is no help file, and the byte 0xB0 is widened to the
// wide character 0xB0. With the file present, countries 4 and 7 get the help file and country 5
// gets none.
TEST(LanguageSetUp, CountryDegreeSymbolAndHelpFile) {
    FakePlatform platform;
    platform.languageTexts["txt_degree_symbol"] = "\xb0";
    auto defaults = loadLanguageSettings(platform, "C:\\CMM\\");
    EXPECT_EQ(defaults.country, 0);
    EXPECT_EQ(defaults.degreeSymbol, std::wstring(1, wchar_t(0xB0)));
    EXPECT_EQ(defaults.helpFileName, "");

    for (int country : {4, 7, 5}) {
        platform.files["C:\\CMM\\INI\\NELM.INI"] =
            "[Language]\r\nCountry=" + std::to_string(country) + "\r\n";
        auto settings = loadLanguageSettings(platform, "C:\\CMM\\");
        EXPECT_EQ(settings.country, country);
        EXPECT_EQ(settings.helpFileName, country == 5 ? "" : "NelmOrvane2008_CH.chm");
    }
}

// The base directory is the parent of the host's directory, "D:\Apps\bin\" becoming "D:\Apps\",
// and NELM.INI is read from its INI folder.
TEST(LanguageSetUp, LoadUsesTheBaseDirectoryOfTheHost) {
    FakePlatform platform;
    platform.exeDir = "D:\\Apps\\bin\\";
    platform.files["D:\\Apps\\INI\\NELM.INI"] = "[Language]\r\nCountry=7\r\n";
    DriverContext ctx(platform);
    api::onLoad(ctx);
    EXPECT_EQ(ctx.state.driverBaseDir, "D:\\Apps\\");
    EXPECT_EQ(ctx.state.language.country, 7);
}

} // namespace
} // namespace zmk::test
