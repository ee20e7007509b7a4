// The virtual controller's scripted layer: creation through the class identifiers, scripted answers,
// the call record, and the driver's error text lookup against it.

#include "controller/com_ptr.h"
#include "controller/server_classes.h"
#include "controller/server_objects.h"
#include "fake_platform.h"
#include "sim_controller.h"
#include "ucc_sim_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zmk {
namespace {

// Each test starts and ends with a reset of the one shared simulator controller. Scripted results,
// the call record and the live and created counts therefore never carry over from one test to the
// next.
class SimScripted : public ::testing::Test {
protected:
    void SetUp() override {
        uccsim::controller().reset();
        // The driver's creation routines (createLink, createAbort and the rest) build their
        // objects through the fake platform's create hook. Pointing it at the simulator makes
        // every object in these tests a simulator object that records its calls.
        platform.create = [](const Guid& clsid, const Guid& iid, void** out) {
            return uccsim::createObject(clsid, iid, out);
        };
    }
    void TearDown() override { uccsim::controller().reset(); }
    test::FakePlatform platform;
};

TEST_F(SimScripted, EveryClassIsCreatedWithItsInterfaceOnly) {
    // Each registered server class must be creatable with its own interface and count as one live
    // object until released. It must also refuse an interface that is not its own.
    for (const ServerClass& serverClass : serverClasses()) {
        void* object = nullptr;
        ASSERT_EQ(uccsim::createObject(serverClass.clsid, serverClass.iid, &object), S_OK)
            << serverClass.name;
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(uccsim::controller().liveCount(serverClass.name), 1) << serverClass.name;
        static_cast<IDispatch*>(object)->Release();
        EXPECT_EQ(uccsim::controller().liveCount(serverClass.name), 0) << serverClass.name;

        // The link class is paired with the error interface and every other class with the link
        // interface, so the requested interface is never the class's own.
        const Guid& otherIid = serverClass.clsid == clsidUccLink ? iidUccError : iidUccLink;
        // The out pointer is made non-null first, so the check below proves that a refused
        // creation writes null rather than leaving the old value.
        object = &object;
        EXPECT_EQ(uccsim::createObject(serverClass.clsid, otherIid, &object), E_NOINTERFACE)
            << serverClass.name;
        EXPECT_EQ(object, nullptr);
        // Besides its own interface, each class also answers the dispatch interface.
        EXPECT_EQ(uccsim::createObject(serverClass.clsid, iidIDispatch, &object), S_OK);
        static_cast<IDispatch*>(object)->Release();
    }
    void* object = &object;
    // An interface identifier passed as a class identifier names no class, so creation fails with
    // CLASS_E_CLASSNOTAVAILABLE and still nulls the out pointer. A null out pointer gives
    // E_POINTER.
    EXPECT_EQ(uccsim::createObject(iidUccLink, iidUccLink, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(uccsim::createObject(clsidUccLink, iidUccLink, nullptr), E_POINTER);
    // Every object made in the loop has been released again.
    EXPECT_EQ(uccsim::controller().liveTotal(), 0);
}

TEST_F(SimScripted, ScriptedCreationFailureReachesTheCreationRoutine) {
    // A scripted creation result for one class name makes the driver's creation routine throw
    // ServerCallFailed carrying that HRESULT. Other classes, here the abort command, are still
    // created normally.
    uccsim::controller().setCreateResult("CoUCC_link", REGDB_E_CLASSNOTREG);
    try {
        createLink(platform);
        ADD_FAILURE() << "no exception";
    } catch (const ServerCallFailed& failure) {
        EXPECT_EQ(failure.hresult(), REGDB_E_CLASSNOTREG);
    }
    EXPECT_NO_THROW(createAbort(platform));
}

TEST_F(SimScripted, ResultsCodesAndHresultsComeBackThroughTheInterface) {
    auto link = createLink(platform);
    std::int32_t ok = -1;
    std::int16_t found = -1;
    std::int32_t code = -1;
    // Defaults: success, no error.
    EXPECT_EQ(link->Open(&ok), S_OK);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(link->lastError(&code), S_OK);
    EXPECT_EQ(code, 0);
    // A refused operation reports its code through the object's error query.
    uccsim::controller().setResult("CoUCC_link", "SearchAndSetAddress", 0, 4711);
    EXPECT_EQ(link->SearchAndSetAddress(&found), S_OK);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(link->lastError(&code), S_OK);
    EXPECT_EQ(code, 4711);
    // Queued results are taken in turn, the last one stays.
    uccsim::controller().queueResult("CoUCC_link", "Reset", 0, 5);
    uccsim::controller().queueResult("CoUCC_link", "Reset", 1, 0);
    std::vector<std::int32_t> resets;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(link->Reset(&ok), S_OK);
        resets.push_back(ok);
    }
    EXPECT_EQ(resets, (std::vector<std::int32_t>{0, 1, 1}));
    // A failing status is returned as it is.
    uccsim::controller().setHresult("CoUCC_link", "Open", E_FAIL);
    ok = 7;
    EXPECT_EQ(link->Open(&ok), E_FAIL);
    EXPECT_EQ(ok, 7);
    // Placeholders answer E_NOTIMPL; the dispatch slots too.
    EXPECT_EQ(link->reserved3(), E_NOTIMPL);
    UINT count = 9;
    EXPECT_EQ(link->GetTypeInfoCount(&count), E_NOTIMPL);

    // A command object's error query, scripted directly.
    auto abort = createAbort(platform);
    // For an error query the scripted code is the value the query hands back.
    uccsim::controller().setResult("CoUCC_cmd_abort", "errorCode", 1, -33);
    EXPECT_EQ(abort->errorCode(&code), S_OK);
    EXPECT_EQ(code, -33);
}

TEST_F(SimScripted, StatusValuesComeBackThroughTheInterface) {
    auto status = createAxisPositionAndStatus(platform);
    uccsim::controller().setPosition(1.5, -2.25, 300.125);
    // These eight bytes are only passed through and compared byte for byte below.
    const std::uint8_t bytes[8] = {0x10, 0x11, 0x05, 0x82, 4, 5, 0x02, 0x08};
    uccsim::controller().setExtendedStatus(bytes);
    double x = 0, y = 0, z = 0;
    std::int32_t ok = 0;
    ASSERT_EQ(status->readPosition(&x, &y, &z, &ok), S_OK);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(y, -2.25);
    EXPECT_EQ(z, 300.125);
    std::uint8_t read[8] = {};
    ASSERT_EQ(status->readExtendedStatus(read, &ok), S_OK);
    EXPECT_EQ(std::vector<std::uint8_t>(read, read + 8), std::vector<std::uint8_t>(bytes, bytes + 8));
    // A failed read delivers no values.
    uccsim::controller().setResult("CoUCC_axis_position_and_status", "readPosition", 0, 12);
    x = 99;
    ASSERT_EQ(status->readPosition(&x, &y, &z, &ok), S_OK);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(x, 99);

    // MCU state values per operation, queued values in turn.
    auto assessor = createMcuAssessor(platform);
    // setMcuValue fixes one value for good, while queueMcuValue feeds a value's reads in turn.
    // Value 23 is never scripted and reads 0.
    uccsim::controller().setMcuValue(53, 7);
    uccsim::controller().queueMcuValue(1, 5);
    uccsim::controller().queueMcuValue(1, 0);
    ComPtr<IUccMcuState> state;
    ASSERT_EQ(assessor->readMcuState(state.put(), &ok), S_OK);
    ASSERT_TRUE(state);
    std::int32_t value = -1;
    state->mcuValue53(&value);
    EXPECT_EQ(value, 7);
    state->mcuValue1(&value);
    EXPECT_EQ(value, 5);
    state->mcuValue1(&value);
    EXPECT_EQ(value, 0);
    state->mcuValue23(&value);
    EXPECT_EQ(value, 0);
    // An ok flag of 0 for readMcuState delivers no state object, so the ComPtr is empty
    // afterwards.
    uccsim::controller().setResult("CoUCC_MCUAssessor", "readMcuState", 0, 0);
    ASSERT_EQ(assessor->readMcuState(state.put(), &ok), S_OK);
    EXPECT_FALSE(state);

    // Out-of-range script values are clamped into the out type.
    auto joystick = createJoystickReadEnableState(platform);
    // 1e9 does not fit an 8-bit out value and comes back as 255.
    uccsim::controller().setValues("CoUCC_cmd_joystick_read_enable_state", "enableState", {1e9});
    std::uint8_t enabled = 0;
    joystick->enableState(&enabled);
    EXPECT_EQ(enabled, 255);

    auto home = createHome(platform);
    // Three homing statuses are queued and four are read; the fourth read repeats the last queued
    // value.
    for (std::int32_t s : {0, 0, 1})
        uccsim::controller().queueHomingStatus(s);
    std::vector<std::int32_t> statuses;
    for (int i = 0; i < 4; ++i) {
        home->homingStatus(&value);
        statuses.push_back(value);
    }
    EXPECT_EQ(statuses, (std::vector<std::int32_t>{0, 0, 1, 1}));
}

TEST_F(SimScripted, CallsAreRecordedWithTheirArgumentsInOrder) {
    auto link = createLink(platform);
    auto status = createAxisPositionAndStatus(platform);
    auto homing = createHoming(platform);
    auto home = createHome(platform);
    auto blended = createBlendedMove(platform);
    auto datum = createSetPartDatum(platform);
    std::int32_t ok = 0;
    // The argument values test the record's formatting. The wide file name appears in quotes as
    // UTF-8, and doubles use six significant digits, so 1e-7 prints as 1e-07 and 123456789 as
    // 1.23457e+08.
    std::int32_t first = 1, second = 0;
    Bstr file(u"C:\\CMM\\M\u00E4schine.ini");
    const double xs[] = {1, 2.5}, ys[] = {0.1, 1e-7}, zs[] = {-3, 123456789};

    // Objects passed as arguments are printed as their class name, '#' and their creation number
    // among that class's objects.
    home->initialise(link.get(), status.get(), homing.get());
    home->startHoming(&first, &second);
    homing->initialise(file.get(), &ok);
    blended->executeArray(link.get(), 10, 2, 0.5, xs, ys, zs, 2, &ok);
    datum->execute(link.get(), 3, -12.75, &ok);
    status->reserved5();
    home->stopHoming();

    const std::vector<std::string> expected = {
        "CoUCC_Home.initialise(CoUCC_link#1, CoUCC_axis_position_and_status#1, CoHoming#1)",
        "CoUCC_Home.startHoming(1, 0)",
        "CoHoming.initialise(\"C:\\CMM\\M\xC3\xA4schine.ini\")",
        "CoUCC_cmd_blended_move.executeArray(CoUCC_link#1, 10, 2, 0.5, [1, 2.5], [0.1, 1e-07], [-3, "
        "1.23457e+08], 2)",
        "CoUCC_cmd_set_part_datum.execute(CoUCC_link#1, 3, -12.75)",
        "CoUCC_axis_position_and_status.reserved5()",
        "CoUCC_Home.stopHoming()",
    };
    EXPECT_EQ(uccsim::controller().lines(), expected);
    // Besides the text lines, calls() keeps each call as class name, operation, argument texts and
    // the label of the object called.
    const auto calls = uccsim::controller().calls();
    ASSERT_EQ(calls.size(), expected.size());
    EXPECT_EQ(calls[4].className, "CoUCC_cmd_set_part_datum");
    EXPECT_EQ(calls[4].operation, "execute");
    EXPECT_EQ(calls[4].args, (std::vector<std::string>{"CoUCC_link#1", "3", "-12.75"}));
    EXPECT_EQ(calls[4].object, "CoUCC_cmd_set_part_datum#1");

    // A second link object gets its own label; a null object is printed as null.
    auto link2 = createLink(platform);
    // A second link object is labelled #2, and null object arguments print as null.
    home->initialise(link2.get(), nullptr, nullptr);
    EXPECT_EQ(uccsim::controller().lines().back(), "CoUCC_Home.initialise(CoUCC_link#2, null, null)");
    EXPECT_EQ(uccsim::controller().createdCount("CoUCC_link"), 2);
}

TEST_F(SimScripted, CScriptingInterfaceScriptsAndReadsTheSameController) {
    // The C functions script and read the same controller as the C++ interface: here a failing
    // execute with code 17, plus a text for that code.
    UccSim_SetResult("CoUCC_cmd_engage_servo_motors", "execute", 0, 17);
    UccSim_SetErrorText(17, "Servo fault");
    auto engage = createEngageServoMotors(platform);
    auto link = createLink(platform);
    std::int32_t ok = 1, code = 0;
    engage->execute(link.get(), &ok);
    engage->errorCode(&code);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(code, 17);
    EXPECT_EQ(errorText(platform, code), "Servo fault");

    // Creating the two objects records no call; the error text lookup adds the third line.
    ASSERT_EQ(UccSim_CallCount(), 3); // execute, errorCode, errorText
    char buffer[64];
    // UccSim_GetCall returns the full length of the line, 51 here, and copies the line with a
    // terminator.
    EXPECT_EQ(UccSim_GetCall(0, buffer, sizeof buffer), 51);
    EXPECT_STREQ(buffer, "CoUCC_cmd_engage_servo_motors.execute(CoUCC_link#1)");
    char small[10];
    // "CoUCC_error.errorText(17)" has 25 characters. A 10-byte buffer gets its first 9 plus the
    // terminator, while the return value still gives the full length.
    EXPECT_EQ(UccSim_GetCall(2, small, sizeof small), 25);
    EXPECT_STREQ(small, "CoUCC_err"); // truncated, terminated
    // An index past the last call or below zero gives -1.
    EXPECT_EQ(UccSim_GetCall(3, buffer, sizeof buffer), -1);
    EXPECT_EQ(UccSim_GetCall(-1, buffer, sizeof buffer), -1);
    // The error text lookup created one error object and released it before returning.
    EXPECT_EQ(UccSim_LiveCount("CoUCC_error"), 0); // the lookup released its object
    EXPECT_EQ(UccSim_CreatedCount("CoUCC_error"), 1);

    const double values[] = {2.0};
    UccSim_SetValues("CoUCC_cmd_mcu_read_status", "mcuMode", values, 1);
    auto mcu = createMcuReadStatus(platform);
    std::int32_t mode = 0;
    mcu->mcuMode(&mode);
    EXPECT_EQ(mode, 2);
    // UccSim_Reset clears the call record and the scripted values. The object made before the
    // reset is still usable and now reads the unscripted 0.
    UccSim_Reset();
    EXPECT_EQ(UccSim_CallCount(), 0);
    mcu->mcuMode(&mode);
    EXPECT_EQ(mode, 0);
}

TEST_F(SimScripted, ErrorTextConvertsWideTextsToEightBit) {
    // Scripted texts are given as UTF-8 and come back through errorText as eight-bit text. A code
    // point up to 255 becomes one byte and a higher one becomes '?'. An empty script gives an
    // empty text, and an unscripted code gives the default text with its number.
    struct Case {
        std::int32_t code;
        const char* scripted; // UTF-8, or null for the default text
        std::string expected;
    };
    const Case cases[] = {
        {-1, "Kein Ger\xC3\xA4t", "Kein Ger\xE4t"},         // U+00E4 stays one byte
        {2, "Temp \xE2\x82\xAC 5\xC2\xB0", "Temp ? 5\xB0"}, // U+20AC is above 255
        {3, "", ""},
        {4, nullptr, "UCC server error 4"},
    };
    for (const Case& c : cases) {
        if (c.scripted != nullptr)
            uccsim::controller().setErrorText(c.code, c.scripted);
        EXPECT_EQ(errorText(platform, c.code), c.expected) << c.code;
    }
    // Each lookup releases its error object, and the first lookup is the first recorded line.
    EXPECT_EQ(uccsim::controller().liveCount("CoUCC_error"), 0);
    EXPECT_EQ(uccsim::controller().lines().front(), "CoUCC_error.errorText(-1)");

    // A failing HRESULT from errorText surfaces as ServerCallFailed, and the error object is still
    // released.
    uccsim::controller().setHresult("CoUCC_error", "errorText", E_FAIL);
    EXPECT_THROW(errorText(platform, 5), ServerCallFailed);
    EXPECT_EQ(uccsim::controller().liveCount("CoUCC_error"), 0);
}

} // namespace
} // namespace zmk
