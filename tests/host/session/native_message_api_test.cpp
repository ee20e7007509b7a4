// The native library's message API (zmk_vav1_native.h), used the way a native host uses it: the driver
// loaded with dlopen against libucc_sim.so, its posted messages read back for the host's window handle,
// its message boxes answered by a handler.

#include "session_bench.h"
#include "zmk_vav1_native.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace {

using bench::installation;

struct NativeDriver {
    void* handle = nullptr;
    decltype(&cnt_InitHardware) initHardware = nullptr;
    decltype(&cnt_InitDataTransfer) initDataTransfer = nullptr;
    decltype(&cnt_DeInitHardware) deInitHardware = nullptr;
    decltype(&cnt_EnableProbe) enableProbe = nullptr;
    decltype(&cnt_IdleAction) idleAction = nullptr;
    decltype(&cnt_GetDataFromBuffer) getDataFromBuffer = nullptr;
    decltype(&cnt_StartSearchDatum) startSearchDatum = nullptr;
    decltype(&zmk_PeekMessage) peekMessage = nullptr;
    decltype(&zmk_PendingMessages) pendingMessages = nullptr;
    decltype(&zmk_SetMessageBoxHandler) setMessageBoxHandler = nullptr;

    template <typename F> void resolve(const char* name, F& function) {
        function = reinterpret_cast<F>(dlsym(handle, name));
        EXPECT_NE(function, nullptr) << name;
    }
    bool load() {
        handle = dlopen(installation().driverPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle, nullptr) << dlerror();
        if (handle == nullptr)
            return false;
        resolve("cnt_InitHardware", initHardware);
        resolve("cnt_InitDataTransfer", initDataTransfer);
        resolve("cnt_DeInitHardware", deInitHardware);
        resolve("cnt_EnableProbe", enableProbe);
        resolve("cnt_IdleAction", idleAction);
        resolve("cnt_GetDataFromBuffer", getDataFromBuffer);
        resolve("cnt_StartSearchDatum", startSearchDatum);
        resolve("zmk_PeekMessage", peekMessage);
        resolve("zmk_PendingMessages", pendingMessages);
        resolve("zmk_SetMessageBoxHandler", setMessageBoxHandler);
        return !::testing::Test::HasFailure();
    }
    ~NativeDriver() {
        // Release whatever server objects a start-up made while the controller's module is still there.
        if (deInitHardware != nullptr)
            deInitHardware();
        if (setMessageBoxHandler != nullptr)
            setMessageBoxHandler(nullptr, nullptr);
        if (handle != nullptr)
            dlclose(handle);
    }
    std::vector<ZmkNativeMessage> take(ZmkWindow window) {
        std::vector<ZmkNativeMessage> messages;
        ZmkNativeMessage m;
        while (peekMessage(window, &m) != 0)
            messages.push_back(m);
        return messages;
    }
};

struct ShownBox {
    std::string caption;
    std::string text;
    std::uint32_t style;
};

struct BoxBench {
    std::vector<ShownBox> shown;
    std::vector<std::int32_t> answers; // given in turn; 1 (OK) when exhausted
};

std::int32_t recordBox(void* context, const char* caption, const char* text, std::uint32_t style) {
    auto* bench = static_cast<BoxBench*>(context);
    bench->shown.push_back({caption, text, style});
    if (bench->shown.size() <= bench->answers.size())
        return bench->answers[bench->shown.size() - 1];
    return ZMK_IDOK;
}

class NativeMessageApi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(installation().problem.empty()) << installation().problem;
        installation().sim.reset();
        installation().writeSettings("ConfigureForMetrology=0\r\n");
        installation().sim.status(0x40, 0x11, 0x02);
        installation().sim.setPosition(10.0, 20.0, 30.0);
        ASSERT_TRUE(driver.load());
        driver.take(0); // whatever an earlier test left in the process's queue
        driver.setMessageBoxHandler(&recordBox, &boxes);
    }
    BoxBench boxes; // outlives the driver, whose shut-down still shows a box
    NativeDriver driver;
};

TEST_F(NativeMessageApi, PostedMessagesAreReadForTheirWindowInOrderWithoutWaiting) {
    const ZmkWindow host = 0x1234;
    const ZmkWindow datumWindow = 0x99;
    ASSERT_EQ(driver.initHardware(), 1);
    ASSERT_EQ(driver.initDataTransfer(host), 1);
    driver.take(host);
    ZmkNativeMessage m{};
    EXPECT_EQ(driver.peekMessage(host, &m), 0); // nothing waits: no blocking, no message
    EXPECT_EQ(driver.pendingMessages(0), 0);

    // A touch: the data point is announced by this poll, its correction point by the next.
    ASSERT_EQ(driver.enableProbe(4, 0.0), 1);
    installation().sim.setPosition(10.5, 20.0, 30.0);
    installation().sim.status(0xC0, 0x00, 0x05);
    driver.idleAction();
    installation().sim.status(0x40, 0x00, 0x05);
    driver.idleAction();
    // A datum search posts to its own window.
    std::uint8_t axes[3] = {1, 1, 1};
    installation().sim.queueHomingStatus(1);
    driver.startSearchDatum(datumWindow, axes);
    driver.idleAction();

    EXPECT_EQ(driver.pendingMessages(datumWindow), 3);
    const int forHost = driver.pendingMessages(host);
    EXPECT_EQ(driver.pendingMessages(0), forHost + 3);
    EXPECT_EQ(driver.peekMessage(host, nullptr), 0);
    EXPECT_EQ(driver.pendingMessages(host), forHost); // a null message takes nothing

    std::vector<ZmkNativeMessage> points;
    for (const auto& message : driver.take(host)) {
        EXPECT_EQ(message.window, host);
        if (message.message == ZMK_WM_POINT_READY)
            points.push_back(message);
    }
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].wParam, 1u);
    EXPECT_EQ(points[0].lParam, 0u);
    EXPECT_EQ(points[1].wParam, 2u);
    EXPECT_EQ(points[1].lParam, 65536u);
    std::int32_t record[6] = {};
    ASSERT_EQ(driver.getDataFromBuffer(static_cast<std::int32_t>(points[0].wParam), record), 1);
    EXPECT_EQ(record[0], 105000); // counts of 0.0001 mm, the machine file's resolution
    EXPECT_EQ(driver.pendingMessages(host), 0);

    const auto datum = driver.take(datumWindow);
    ASSERT_EQ(datum.size(), 3u);
    for (std::uint32_t axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(datum[axis].message, static_cast<std::uint32_t>(ZMK_WM_DATUM_FOUND));
        EXPECT_EQ(datum[axis].wParam, 0xFFFFFFFFu);
        EXPECT_EQ(datum[axis].lParam, (axis << 16) + 1);
    }
    EXPECT_EQ(driver.pendingMessages(0), 0);
}

TEST_F(NativeMessageApi, AFullQueueLosesNewMessagesAndKeepsTheOldest) {
    const ZmkWindow host = 0x77;
    ASSERT_EQ(driver.initHardware(), 1);
    ASSERT_EQ(driver.initDataTransfer(host), 1);
    driver.take(0);
    // Every poll changes the status word (air pressure low, then not), so every poll posts a message.
    const int polls = ZMK_NATIVE_QUEUE_LIMIT + 50;
    for (int i = 0; i < polls; ++i) {
        installation().sim.status(i % 2 == 0 ? 0x44 : 0x40, 0x11, 0x02);
        driver.idleAction();
    }
    EXPECT_EQ(driver.pendingMessages(0), ZMK_NATIVE_QUEUE_LIMIT);
    ZmkNativeMessage first{};
    ASSERT_EQ(driver.peekMessage(host, &first), 1);
    EXPECT_EQ(first.message, static_cast<std::uint32_t>(ZMK_WM_STATUS_CHANGED));
    EXPECT_NE(first.lParam & 0x800u, 0u); // the first poll's word: air pressure low
    // Room again: the next message is posted.
    installation().sim.status(0x44, 0x11, 0x02);
    driver.idleAction();
    EXPECT_EQ(driver.pendingMessages(0), ZMK_NATIVE_QUEUE_LIMIT);
    driver.take(0);
}

TEST_F(NativeMessageApi, BoxesGoToTheHandlerWithCaptionTextAndStyleAndItsAnswerCounts) {
    installation().sim.setResult("CoUCC_link", "Open", 0, 17);
    installation().sim.setErrorText(17, "no controller on the bus");
    // OK, OK, Yes (retry), OK, OK, then 42 for the second question: no button of a Yes/No box, so No.
    boxes.answers = {ZMK_IDOK, ZMK_IDOK, ZMK_IDYES, ZMK_IDOK, ZMK_IDOK, 42};
    EXPECT_EQ(driver.initHardware(), 0);
    ASSERT_EQ(boxes.shown.size(), 6u);
    for (const auto& box : boxes.shown) {
        EXPECT_EQ(box.caption, "Nelm UCC Interface");
        EXPECT_NE(box.style & 0x30u, 0u);    // warning icon
        EXPECT_NE(box.style & 0x40000u, 0u); // topmost
    }
    EXPECT_EQ(boxes.shown[0].text, "Error in UCC_link.Open:    no controller on the bus");
    EXPECT_EQ(boxes.shown[0].style & ZMK_MB_BUTTONS_MASK, ZMK_MB_OK);
    EXPECT_EQ(boxes.shown[2].style & ZMK_MB_BUTTONS_MASK, ZMK_MB_YESNO);
    EXPECT_EQ(boxes.shown[5].style & ZMK_MB_BUTTONS_MASK, ZMK_MB_YESNO);
    EXPECT_EQ(installation().sim.count("CoUCC_link.Open"), 2u); // one retry, then No

    // Without a handler the boxes go back to the console; the handler is not called again.
    driver.setMessageBoxHandler(nullptr, nullptr);
    EXPECT_EQ(driver.initHardware(), 0); // the console's default answer to the question is No
    EXPECT_EQ(boxes.shown.size(), 6u);
    EXPECT_EQ(installation().sim.count("CoUCC_link.Open"), 3u);
}

} // namespace
