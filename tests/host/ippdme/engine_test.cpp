// The protocol layer on a manual clock: sessions, queue order, the fast queue, the error state,
// AbortE, unsolicited errors, daemons, and every command's refusals.

#include "engine_fixture.h"

#include <algorithm>
#include <cmath>

namespace ippdme::test {
namespace {

using Lines = EngineFixture::Lines;

// Before StartSession only StartSession and EndSession are accepted; anything else is answered
// with error 8. A standard command needs transact to reach its "%", while the fast E-tagged query
// is answered within the single poll that send makes.
TEST(Sessions, OnlyStartAndEndSessionOutsideASession) {
    EngineFixture f;
    const auto early = f.transact("00001 Get(X())");
    EXPECT_EQ(EngineFixture::errors(early, "00001"), std::vector<int>{8});
    const auto fast = f.send("E0001 GetErrStatusE()");
    EXPECT_EQ(EngineFixture::errors(fast, "E0001"), std::vector<int>{8});
    // EndSession is accepted even when no session is open. A second StartSession inside an open
    // session is refused with 8, just like a command sent before the session.
    EXPECT_EQ(f.transact("00002 EndSession()"), (Lines{"00002 &", "00002 %"}));
    EXPECT_EQ(f.transact("00003 StartSession()"), (Lines{"00003 &", "00003 %"}));
    EXPECT_EQ(EngineFixture::errors(f.transact("00004 StartSession()"), "00004"), std::vector<int>{8});
    // EndSession followed by StartSession always gives a fresh session, whatever state it was in.
    EXPECT_EQ(f.transact("00005 EndSession()"), (Lines{"00005 &", "00005 %"}));
    EXPECT_EQ(f.transact("00006 StartSession()"), (Lines{"00006 &", "00006 %"}));
    // The restarted session reports ErrStatus(0), so the earlier refusals left no error state
    // behind.
    EXPECT_EQ(EngineFixture::data(f.transact("00007 GetErrStatusE()"), "00007"), Lines{"ErrStatus(0)"});
}

// Each send polls only once. The GoTo is therefore acknowledged but not finished, and the Get
// queued behind it only gets its "&" so far.
TEST(Queues, StandardCommandsAnswerInOrderAndFastOnesAtOnce) {
    EngineFixture f;
    f.startSession();
    auto lines = f.send("00002 GoTo(X(100), Y(100), Z(300))");
    auto more = f.send("00003 Get(X(), Y(), Z())");
    lines.insert(lines.end(), more.begin(), more.end());
    more = f.send("E0004 GetErrStatusE()");
    lines.insert(lines.end(), more.begin(), more.end());
    // Acknowledged at once; the fast command is answered while the move runs.
    EXPECT_EQ(lines, (Lines{"00002 &", "00003 &", "E0004 &", "E0004 # ErrStatus(0)", "E0004 %"}));
    // Checking busy here proves that the fast command was answered while the move was still
    // running, not after it ended.
    EXPECT_TRUE(f.machine.busy());
    // Five seconds of manual clock is 500 polls of 0.01 s. Get reports the GoTo target, which
    // shows it waited for the move to end before reading the position.
    more = f.run(5.0);
    EXPECT_EQ(more, (Lines{"00002 %", "00003 # X(100), Y(100), Z(300)", "00003 %"}));
}

// A standard command such as Home sent with an E tag is refused with 8. The ClearAllErrors after
// each refusal resets the session, so a leftover error state cannot turn the next answer into 514.
TEST(Queues, TagKindsMustSuitTheQueue) {
    EngineFixture f;
    f.startSession();
    EXPECT_EQ(EngineFixture::errors(f.send("E0001 Home()"), "E0001"), std::vector<int>{8});
    f.transact("00002 ClearAllErrors()");
    // An unknown command name with an E tag is answered 501, not the 8 that the Home case got.
    EXPECT_EQ(EngineFixture::errors(f.send("E0002 Frobnicate()"), "E0002"), std::vector<int>{501});
    f.transact("00003 ClearAllErrors()");
    // The same holds the other way round: OnMoveReportE needs an E tag and is refused with 8 under
    // a command tag. GetErrStatusE, by contrast, is accepted under a command tag.
    EXPECT_EQ(EngineFixture::errors(f.transact("00004 OnMoveReportE(Time(1), X())"), "00004"),
              std::vector<int>{8});
    f.transact("00005 ClearAllErrors()");
    // A fast command with a command tag runs in the standard queue's order.
    EXPECT_EQ(EngineFixture::data(f.transact("00006 GetErrStatusE()"), "00006"), Lines{"ErrStatus(0)"});
}

// The probe is changed first because PtMeas under NoTool is refused with 2002 before anything
// moves (see the Tools test). The PtMeas must actually run its search for the failure to happen.
TEST(ErrorState, AnErrorAbortsWhatWaitsAndNeedsClearAllErrors) {
    EngineFixture f;
    f.startSession();
    f.transact("00002 ChangeTool(\"Probe_A0B0\")");
    Lines lines = f.send("00003 PtMeas(X(700), Y(100), Z(300), IJK(0, 0, 1))");
    // These two are queued behind the PtMeas that is going to fail, so they are the transactions
    // its error has to abort.
    for (const char* l : {"00004 Get(X())", "00005 Home()"}) {
        auto more = f.send(l);
        lines.insert(lines.end(), more.begin(), more.end());
    }
    // Ten seconds is enough for the search to end in 1006. Each waiting transaction is then closed
    // in queue order with 0006 followed by its own "%".
    auto more = f.run(10.0);
    lines.insert(lines.end(), more.begin(), more.end());
    EXPECT_EQ(lines,
              (Lines{"00003 &", "00004 &", "00005 &", "00003 ! Error(2, 1006, PtMeas, \"Surface not found\")",
                     "00003 %",
                     "00004 ! Error(2, 0006, Get, \"Transaction aborted (Use ClearAllErrors To Continue)\")",
                     "00004 %",
                     "00005 ! Error(2, 0006, Home, \"Transaction aborted (Use ClearAllErrors To Continue)\")",
                     "00005 %"}));
    // Later commands are refused until ClearAllErrors; the status queries still answer.
    EXPECT_EQ(EngineFixture::errors(f.transact("00006 Get(X())"), "00006"), std::vector<int>{514});
    // Fast status queries still answer while the session is in the error state and report
    // ErrStatus(1).
    EXPECT_EQ(EngineFixture::data(f.send("E0007 GetErrStatusE()"), "E0007"), Lines{"ErrStatus(1)"});
    const auto xtd = EngineFixture::data(f.transact("00008 GetXtdErrStatus()"), "00008");
    // The extended status lists the homed flag, the joystick flag, ErrStatus and the error that
    // caused the state, with its severity and the command that raised it.
    EXPECT_EQ(xtd, (Lines{"IsHomed(1)", "IsUserEnabled(0)", "ErrStatus(1)",
                          "Error(2, 1006, PtMeas, \"Surface not found\")"}));
    // Only the prefix is compared, because the text goes on to give the position where the search
    // ended, which depends on the simulated motion.
    const auto info = EngineFixture::data(f.transact("00009 GetErrorInfo(1006)"), "00009");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].rfind(
                  "ErrorInfo(1006, \"Surface not found\", \"last raised by PtMeas: the search ended at", 0),
              0u)
        << info[0];
    // After ClearAllErrors, Get runs with no error at all (an empty list, not 514) and the status
    // drops back to 0.
    EXPECT_EQ(f.transact("00010 ClearAllErrors()"), (Lines{"00010 &", "00010 %"}));
    EXPECT_EQ(EngineFixture::errors(f.transact("00011 Get(X())"), "00011"), std::vector<int>{});
    EXPECT_EQ(EngineFixture::data(f.send("E0012 GetErrStatusE()"), "E0012"), Lines{"ErrStatus(0)"});
}

// Severity 1 answers are warnings. The commands after them run normally instead of being refused
// with 514.
TEST(ErrorState, WarningsLeaveTheSessionRunning) {
    EngineFixture f;
    f.startSession();
    EXPECT_EQ(
        f.transact("00002 StopAllDaemons()"),
        (Lines{"00002 &", "00002 ! Error(1, 0512, StopAllDaemons, \"No daemons are active\")", "00002 %"}));
    f.transact("00003 ChangeTool(\"Probe_A0B0\")");
    // A speed of 1000 is out of range and gets a 504 warning. The read-back shows the property
    // kept its previous value of 50 rather than being clamped or changed.
    EXPECT_EQ(EngineFixture::errors(f.transact("00004 SetProp(Tool.PtMeasPar.Speed(1000))"), "00004"),
              std::vector<int>{504});
    EXPECT_EQ(EngineFixture::data(f.transact("00005 GetProp(Tool.PtMeasPar.Speed())"), "00005"),
              Lines{"Tool.PtMeasPar.Speed(50)"});
}

// Lowering the GoTo speed from its default of 100 to 20 keeps the 559 mm move (from 400,350,500 to
// 700,600,100) running after one second, so AbortE meets a moving machine.
TEST(AbortE, StopsTheMoveAndAbortsEveryTransactionInOrder) {
    EngineFixture f;
    f.startSession();
    f.transact("00002 SetProp(Tool.GoToPar.Speed(20))");
    Lines lines;
    for (const char* l : {"00003 GoTo(X(700), Y(600), Z(100))", "00004 Get(X())", "00005 Home()"}) {
        auto more = f.send(l);
        lines.insert(lines.end(), more.begin(), more.end());
    }
    auto more = f.run(1.0);
    lines.insert(lines.end(), more.begin(), more.end());
    // Without this the abort would meet an idle machine and the test would show nothing about
    // stopping a move.
    ASSERT_TRUE(f.machine.busy());
    more = f.send("E0006 AbortE()");
    lines.insert(lines.end(), more.begin(), more.end());
    more = f.run(0.5);
    lines.insert(lines.end(), more.begin(), more.end());
    const std::string aborted = "! Error(2, 0006, ";
    // AbortE closes every waiting transaction with 0006 in queue order. Its own "%" comes last,
    // after all of them are closed.
    EXPECT_EQ(lines,
              (Lines{"00003 &", "00004 &", "00005 &", "E0006 &",
                     "00003 " + aborted + "GoTo, \"Transaction aborted (Use ClearAllErrors To Continue)\")",
                     "00003 %",
                     "00004 " + aborted + "Get, \"Transaction aborted (Use ClearAllErrors To Continue)\")",
                     "00004 %",
                     "00005 " + aborted + "Home, \"Transaction aborted (Use ClearAllErrors To Continue)\")",
                     "00005 %", "E0006 %"}));
    EXPECT_FALSE(f.machine.busy());
    const Vec3 stopped = f.machine.physicalPosition();
    // Stopping more than 100 mm short of the target proves the move was cut off rather than
    // finished.
    EXPECT_GT((stopped - Vec3(700, 600, 100)).norm(), 100.0) << "the move went on";
    f.run(1.0);
    // A further second of clock leaves the position unchanged, so the axes really stopped and did
    // not just pause.
    EXPECT_EQ(f.machine.physicalPosition(), stopped);
    // AbortE leaves the session in the error state. Commands are refused with 514 until
    // ClearAllErrors, after which a GoTo runs with no error.
    EXPECT_EQ(EngineFixture::errors(f.transact("00007 Get(X())"), "00007"), std::vector<int>{514});
    f.transact("00008 ClearAllErrors()");
    EXPECT_EQ(EngineFixture::errors(f.transact("00009 GoTo(X(100))"), "00009"), std::vector<int>{});
}

// With nothing running, AbortE is acknowledged and completed in the same poll. It still sets the
// error state, so the next command gets 514.
TEST(AbortE, WithNothingRunningCompletesAtOnce) {
    EngineFixture f;
    f.startSession();
    EXPECT_EQ(f.send("E0002 AbortE()"), (Lines{"E0002 &", "E0002 %"}));
    EXPECT_EQ(EngineFixture::errors(f.transact("00003 IsHomed()"), "00003"), std::vector<int>{514});
}

TEST(UnsolicitedErrors, EmergencyStopDuringAMoveThenClearAllErrors) {
    EngineFixture f;
    f.startSession();
    auto lines = f.send("00002 GoTo(X(700), Y(100), Z(300))");
    // 0.3 s lets the move get under way, so the emergency stop interrupts a running GoTo.
    f.run(0.3);
    f.machine.pressEmergencyStop();
    auto more = f.run(0.1);
    lines.insert(lines.end(), more.begin(), more.end());
    // The unsolicited E0000 report comes before the running GoTo's own error. Both use severity 3
    // and 0500.
    EXPECT_EQ(lines, (Lines{"00002 &", "E0000 ! Error(3, 0500, HealthCheck, \"Emergency stop\")",
                            "00002 ! Error(3, 0500, GoTo, \"Emergency stop\")", "00002 %"}));
    EXPECT_EQ(EngineFixture::errors(f.transact("00003 GoTo(X(100))"), "00003"), std::vector<int>{514});
    // Still pressed: ClearAllErrors reports it again and the server stays in the error state.
    EXPECT_EQ(EngineFixture::errors(f.transact("00004 ClearAllErrors()"), "00004"), std::vector<int>{500});
    EXPECT_EQ(EngineFixture::data(f.send("E0005 GetErrStatusE()"), "E0005"), Lines{"ErrStatus(1)"});
    // ClearAllErrors succeeds only once the stop is released. The GoTo and Get afterwards show
    // that the machine moves again and reaches its target.
    f.machine.releaseEmergencyStop();
    EXPECT_EQ(f.transact("00006 ClearAllErrors()"), (Lines{"00006 &", "00006 %"}));
    EXPECT_EQ(EngineFixture::errors(f.transact("00007 GoTo(X(100), Y(100), Z(300))"), "00007"),
              std::vector<int>{});
    EXPECT_EQ(EngineFixture::data(f.transact("00008 Get(X(), Y(), Z())"), "00008"),
              Lines{"X(100), Y(100), Z(300)"});
}

// The emergency stop is pressed before any session exists. The result of this run is not checked.
TEST(UnsolicitedErrors, AFaultFromBeforeTheSessionIsReportedAfterStartSession) {
    EngineFixture f;
    f.machine.pressEmergencyStop();
    f.run(0.1);
    const auto lines = f.transact("00001 StartSession()");
    auto more = f.run(0.05);
    // StartSession itself completes cleanly. The fault held over from before the session appears
    // as an unsolicited E0000 within the next 0.05 s.
    EXPECT_EQ(lines, (Lines{"00001 &", "00001 %"}));
    EXPECT_EQ(more, Lines{"E0000 ! Error(3, 0500, HealthCheck, \"Emergency stop\")"});
}

// A period of 0.05 s is answered with a 504 warning, yet the daemon still starts. Its reports come
// at most ten a second, as the gap check below shows.
TEST(Daemons, MoveReportsAtMostTenASecondAndEndWithTheTarget) {
    EngineFixture f;
    f.startSession();
    const auto start = f.send("E0002 OnMoveReportE(Time(0.05), X(), Y(), Z())");
    EXPECT_EQ(start, (Lines{"E0002 &", "E0002 ! Error(1, 0504, OnMoveReportE, \"Argument out of range\")",
                            "E0002 %"}));
    f.run(1.0);
    // The daemon stays silent while the machine is idle, so the first second after starting
    // produces no lines.
    EXPECT_TRUE(f.run(1.0).empty()) << "reports while nothing moves";
    f.send("00003 GoTo(X(100), Y(100), Z(300))");
    std::vector<double> times;
    Lines reports;
    bool done = false;
    // The loop gives the move up to 1000 steps of 0.01 s, which is ten seconds. It records the
    // clock at each report until the GoTo's "%" shows up.
    for (int i = 0; i < 1000 && !done; ++i) {
        for (const auto& l : f.run(0.01)) {
            if (l.rfind("E0002 # ", 0) == 0) {
                times.push_back(f.now);
                reports.push_back(l.substr(8));
            }
            done = done || l == "00003 %";
        }
    }
    // A further half second collects the report that follows the end of the move. That report must
    // carry the target.
    for (const auto& l : f.run(0.5))
        if (l.rfind("E0002 # ", 0) == 0)
            reports.push_back(l.substr(8));
    ASSERT_GE(reports.size(), 5u);
    // The 1e-9 allows for the rounding that builds up from adding 0.01 to now over and over.
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], 0.1 - 1e-9);
    EXPECT_EQ(reports.back(), "X(100), Y(100), Z(300)");
    // Once StopDaemon completes, a later move produces no lines tagged E0002 at all.
    EXPECT_EQ(f.transact("00004 StopDaemon(E0002)"), (Lines{"00004 &", "00004 %"}));
    f.send("00005 GoTo(X(300))");
    for (const auto& l : f.run(3.0))
        EXPECT_EQ(l.rfind("E0002", 0), std::string::npos) << l;
}

TEST(Daemons, DistanceReportsAndVirtualMoves) {
    EngineFixture f;
    f.startSession();
    // A distance daemon is started with a fast acknowledge and completion in one poll. A second
    // OnMoveReportE with Dis(5) is refused with 515 and followed by ClearAllErrors.
    EXPECT_EQ(f.send("E0002 OnMoveReportE(Dis(50), X(), Y(), Z(), Tool.A())"), (Lines{"E0002 &", "E0002 %"}));
    EXPECT_EQ(EngineFixture::errors(f.send("E0003 OnMoveReportE(Dis(5), X())"), "E0003"),
              std::vector<int>{515});
    f.transact("00004 ClearAllErrors()");
    f.send("00005 GoTo(X(600), Y(200), Z(100))"); // 471 mm
    Lines reports;
    // At one report per 50 mm, 471 mm allows about nine reports. The bounds of 6 and 10 leave
    // slack for where the first and last reports fall.
    for (const auto& l : f.run(6.0))
        if (l.rfind("E0002 # ", 0) == 0)
            reports.push_back(l);
    ASSERT_GE(reports.size(), 6u);
    ASSERT_LE(reports.size(), 10u);
    // A tool change moves the tip without moving the axes: one report.
    auto virtualMove = f.transact("00006 SetTool(\"Probe_A0B0\")");
    const auto later = f.run(0.2);
    virtualMove.insert(virtualMove.end(), later.begin(), later.end());
    // The change of probe lowers the reported Z from 100 to 50, the stylus length. That produces
    // exactly one report after the transaction closes and no more after it.
    EXPECT_EQ(virtualMove, (Lines{"00006 &", "00006 %", "E0002 # X(600), Y(200), Z(50), Tool.A(0)"}));
    EXPECT_TRUE(f.run(1.0).empty());
    // EndSession stops the daemon.
    f.transact("00007 EndSession()");
    f.transact("00008 StartSession()");
    // After EndSession and a new StartSession, the old daemon no longer exists, so stopping it
    // gets 513, the same as for an unknown daemon tag.
    EXPECT_EQ(EngineFixture::errors(f.transact("00009 StopDaemon(E0002)"), "00009"), std::vector<int>{513});
}

TEST(Joystick, EnableUserHandsOverManualMovesAreReportedAndAMoveTakesItBack) {
    EngineFixture f;
    f.startSession();
    EXPECT_EQ(EngineFixture::data(f.transact("00002 IsUserEnabled()"), "00002"), Lines{"IsUserEnabled(0)"});
    // jog returns false while the user is not enabled. It is the check on whether the joystick is
    // handed over.
    EXPECT_FALSE(f.machine.jog(Vec3(10, 0, 0))) << "the joystick is off";
    f.transact("00003 EnableUser()");
    EXPECT_EQ(EngineFixture::data(f.transact("00004 IsUserEnabled()"), "00004"), Lines{"IsUserEnabled(1)"});
    f.send("E0005 OnMoveReportE(Time(0.5), X(), Y(), Z())");
    f.run(1.0);
    // Jogging 25 mm in X from the power-on position 400 gives 375. The time daemon reports that
    // manual position exactly once in the following second.
    ASSERT_TRUE(f.machine.jog(Vec3(-25, 0, 0)));
    EXPECT_EQ(f.run(1.0), Lines{"E0005 # X(375), Y(350), Z(500)"});
    // A GoTo takes control back from the joystick. Afterwards IsUserEnabled reads 0 and jogging is
    // refused again.
    f.transact("00006 GoTo(X(300))");
    EXPECT_EQ(EngineFixture::data(f.transact("00007 IsUserEnabled()"), "00007"), Lines{"IsUserEnabled(0)"});
    EXPECT_FALSE(f.machine.jog(Vec3(10, 0, 0)));
    // DisableUser also turns the joystick off after EnableUser.
    f.transact("00008 EnableUser()");
    f.transact("00009 DisableUser()");
    EXPECT_EQ(EngineFixture::data(f.transact("00010 IsUserEnabled()"), "00010"), Lines{"IsUserEnabled(0)"});
}

// The client drops while a move and a queued Get are pending.
TEST(Disconnect, StopsTheMoveAndKeepsToolsForTheNextClient) {
    EngineFixture f;
    f.startSession();
    f.transact("00002 ChangeTool(\"Probe_A90B0\")");
    f.send("00003 GoTo(X(700), Y(100), Z(300))");
    f.send("00004 Get(X())");
    f.run(0.3);
    ASSERT_TRUE(f.machine.busy());
    f.engine.disconnect("test");
    f.run(0.1);
    // Disconnect stops the motion, discards the unsent output and empties the queue, so the next
    // client starts with nothing left from the previous one.
    EXPECT_FALSE(f.machine.busy());
    EXPECT_TRUE(f.engine.output().empty());
    EXPECT_EQ(f.engine.pendingCount(), 0u);
    f.engine.connect("next");
    f.startSession();
    // The new client's session still sees the probe chosen before the disconnect, including its A
    // angle of 90.
    EXPECT_EQ(EngineFixture::data(f.transact("00002 GetProp(Tool.Name(), Tool.A())"), "00002"),
              Lines{"Tool.Name(\"Probe_A90B0\"), Tool.A(90)"});
}

// The line starts with a readable tag, so the buffer-full error 0000 is answered under that tag
// with "&" and "%".
TEST(Wire, OverlongLinesAnswerBufferFull) {
    EngineFixture f;
    f.startSession();
    f.engine.receiveOverlongLine("00002 GoTo(X(1), X(1), X(1), X(", 70000);
    f.engine.poll();
    EXPECT_EQ(f.run(0.01),
              (Lines{"00002 &", "00002 ! Error(2, 0000, ReadLine, \"Buffer full\")", "00002 %"}));
    f.transact("00003 ClearAllErrors()");
    // This time the start of the line holds no valid tag, so the same error comes as a single
    // E0000 line with no "&" or "%".
    f.engine.receiveOverlongLine("xxxxxxxxxxxxxxxx", 1 << 30);
    EXPECT_EQ(f.run(0.01), Lines{"E0000 ! Error(2, 0000, ReadLine, \"Buffer full\")"});
}

// Without a tag, errors go out under E0000 with no acknowledge. Bytes outside the accepted
// character set before any tag give 0007 at severity 3.
TEST(Wire, GarbageWithoutATagIsAnsweredWithE0000) {
    EngineFixture f;
    f.startSession();
    EXPECT_EQ(f.send("hello"), Lines{"E0000 ! Error(2, 0001, DecodeTag, \"Illegal tag\")"});
    EXPECT_EQ(f.send("\xff\xfe garbage"), Lines{"E0000 ! Error(3, 0007, ReadLine, \"Illegal character\")"});
    // When the bad byte sits inside a tagged line, the error is answered as a normal transaction
    // with "&" and "%". An empty line gets no answer at all.
    EXPECT_EQ(f.send("00002 Get(X(\xb0))"),
              (Lines{"00002 &", "00002 ! Error(3, 0007, Get, \"Illegal character\")", "00002 %"}));
    EXPECT_TRUE(f.send("").empty());
}

// The running GoTo blocks the standard queue, so every Get sent afterwards stays pending.
// receiveLine is called without polling, which keeps them queued.
TEST(Wire, AFullQueueStopsTakingInput) {
    EngineFixture f;
    f.startSession();
    f.send("00002 GoTo(X(700), Y(100), Z(300))");
    int sent = 0;
    // The cap of 1000 stops the loop if acceptsInput never turns false.
    while (f.engine.acceptsInput() && sent < 1000) {
        f.engine.receiveLine("00003 Get(X())");
        ++sent;
    }
    // Exactly 256 lines are taken while the move blocks the queue. Once the move ends and the Gets
    // are answered, input is accepted again.
    EXPECT_EQ(sent, 256);
    EXPECT_FALSE(f.engine.acceptsInput());
    f.run(10.0);
    EXPECT_TRUE(f.engine.acceptsInput());
}

TEST(Tools, ChangeToolTurnsTheHeadAndTheTipFollows) {
    EngineFixture f;
    f.startSession();
    // Under NoTool the GoTo places the head centre at 400, 400, 300. With Probe_A0B0 the tip hangs
    // 50 below it, at Z 250.
    f.transact("00002 GoTo(X(400), Y(400), Z(300))");
    f.transact("00003 ChangeTool(\"Probe_A0B0\")");
    EXPECT_EQ(EngineFixture::data(f.transact("00004 Get(X(), Y(), Z(), Tool.A(), Tool.B())"), "00004"),
              Lines{"X(400), Y(400), Z(250), Tool.A(0), Tool.B(0)"});
    // Turning to A90 B90 would move the tip by 50 in X and 50 in Z, from 400,400,250 to the
    // 450,400,300 read back after the change.
    EXPECT_EQ(EngineFixture::data(f.transact("00005 GetChangeToolAction(\"Probe_A90B90\")"), "00005"),
              Lines{"ChangeToolAction(Rotate, X(50), Y(0), Z(50))"});
    // The change is only sent, not completed, so the head is still turning. IsHomed queues behind
    // it and returns only once the change is done.
    const auto change = f.send("00006 ChangeTool(\"Probe_A90B90\")");
    EXPECT_TRUE(f.machine.busy()) << "the head turns";
    f.transact("00007 IsHomed()");
    EXPECT_EQ(EngineFixture::data(f.transact("00008 Get(X(), Y(), Z(), Tool.A(), Tool.B())"), "00008"),
              Lines{"X(450), Y(400), Z(300), Tool.A(90), Tool.B(90)"});
    // Asking for the tool already in use gives Switch with a zero offset.
    EXPECT_EQ(EngineFixture::data(f.transact("00009 GetChangeToolAction(\"Probe_A90B90\")"), "00009"),
              Lines{"ChangeToolAction(Switch, X(0), Y(0), Z(0))"});
    // The tools are listed in table order, with NoTool first.
    EXPECT_EQ(EngineFixture::data(f.transact("00010 EnumTools()"), "00010"),
              (Lines{"\"NoTool\"", "\"Probe_A0B0\"", "\"Probe_A90B0\"", "\"Probe_A90B90\"",
                     "\"Probe_A90B180\"", "\"Probe_A90B-90\""}));
    // NoTool reports the head centre.
    f.transact("00011 SetTool(\"NoTool\")");
    // After SetTool to NoTool, Get again gives the head centre. PtMeas is refused with 2002 under
    // that tool.
    EXPECT_EQ(EngineFixture::data(f.transact("00012 Get(X(), Y(), Z())"), "00012"),
              Lines{"X(400), Y(400), Z(300)"});
    EXPECT_EQ(EngineFixture::errors(f.transact("00013 PtMeas(X(400), Y(300), Z(60))"), "00013"),
              std::vector<int>{2002});
}

TEST(Tools, GoToTurnsTheHeadAndAlignToolFindsTheNearestOrientation) {
    EngineFixture f;
    f.startSession();
    f.transact("00002 ChangeTool(\"Probe_A0B0\")");
    // The A0B0 tip at Z 300 leaves the head centre at Z 350.
    f.transact("00003 GoTo(X(400), Y(400), Z(300))");
    f.transact("00004 GoTo(Tool.A(45), Tool.B(-90))");
    // Tilting by A 45 swings the 50 mm stylus by s of about 35.36 both across and down. That gives
    // X = 400 − s and Z = 350 − s. formatNumber rounds these the way the server does.
    const double s = 50.0 * std::sqrt(0.5);
    const Lines expected{"X(" + formatNumber(400.0 - s) + "), Y(400), Z(" + formatNumber(350.0 - s) +
                         "), Tool.A(45), Tool.B(-90)"};
    EXPECT_EQ(EngineFixture::data(f.transact("00005 Get(X(), Y(), Z(), Tool.A(), Tool.B())"), "00005"),
              expected);
    // The stylus against (1, 1, 1): A 52.5 or 60, B -45 is the nearest; 2.2 degrees off.
    EXPECT_EQ(EngineFixture::errors(f.transact("00006 AlignTool(1, 1, 1, 1)"), "00006"),
              std::vector<int>{1502});
    f.transact("00007 ClearAllErrors()");
    const auto aligned = EngineFixture::data(f.transact("00008 AlignTool(1, 1, 1, 5)"), "00008");
    ASSERT_EQ(aligned.size(), 1u);
    EXPECT_EQ(aligned[0].rfind("Alignment(", 0), 0u);
    EXPECT_EQ(EngineFixture::data(f.transact("00009 Get(Tool.A(), Tool.B())"), "00009"),
              Lines{"Tool.A(52.5), Tool.B(-45)"});
    // Straight down is A 0 whatever B: the head does not turn B for nothing.
    f.transact("00010 AlignTool(0, 0, 1, 0)");
    // For the straight-down direction, A becomes 0 and B keeps the −45 left from the previous
    // alignment.
    EXPECT_EQ(EngineFixture::data(f.transact("00011 Get(Tool.A(), Tool.B())"), "00011"),
              Lines{"Tool.A(0), Tool.B(-45)"});
}

TEST(Properties, GetSetEnumerateAndToolChangeResetsActValues) {
    EngineFixture f;
    f.startSession();
    f.transact("00002 ChangeTool(\"Probe_A0B0\")");
    // Before any FindTool, FoundTool reads as UnDefTool.
    EXPECT_EQ(EngineFixture::data(f.transact("00003 GetProp(FoundTool.Name())"), "00003"),
              Lines{"FoundTool.Name(\"UnDefTool\")"});
    f.transact("00004 SetProp(Tool.PtMeasPar.Approach(4.5), Tool.GoToPar.Speed.Act(250))");
    // PtMeasPar.Approach without the "Tool." prefix reads the same value that was just set.
    // Tool.GoToPar.Speed returns the Act value of 250, while Def stays at 100.
    EXPECT_EQ(EngineFixture::data(f.transact("00005 GetProp(PtMeasPar.Approach(), Tool.GoToPar.Speed(), "
                                             "Tool.GoToPar.Speed.Def(), Tool.PtMeasPar.Retract.Min())"),
                                  "00005"),
              Lines{"PtMeasPar.Approach(4.5), Tool.GoToPar.Speed(250), Tool.GoToPar.Speed.Def(100), "
                    "Tool.PtMeasPar.Retract.Min(-1)"});
    // FindTool makes the found tool's properties readable without changing the active tool.
    f.transact("00006 FindTool(\"Probe_A90B0\")");
    EXPECT_EQ(
        EngineFixture::data(f.transact("00007 GetProp(FoundTool.Name(), FoundTool.A(), FoundTool.B(), "
                                       "FoundTool.AvrRadius(), FoundTool.PtMeasPar.Speed())"),
                            "00007"),
        Lines{"FoundTool.Name(\"Probe_A90B0\"), FoundTool.A(90), FoundTool.B(0), FoundTool.AvrRadius(2), "
              "FoundTool.PtMeasPar.Speed(5)"});
    // Changing away and back resets the Act values to the defaults of 3 and 100, discarding the
    // 4.5 and 250 set earlier.
    f.transact("00008 ChangeTool(\"Probe_A90B0\")");
    f.transact("00009 ChangeTool(\"Probe_A0B0\")");
    EXPECT_EQ(EngineFixture::data(
                  f.transact("00010 GetProp(Tool.PtMeasPar.Approach(), Tool.GoToPar.Speed())"), "00010"),
              Lines{"Tool.PtMeasPar.Approach(3), Tool.GoToPar.Speed(100)"});
    EXPECT_EQ(
        EngineFixture::data(f.transact("00011 EnumProp(Tool.GoToPar.Speed())"), "00011"),
        (Lines{"\"Min\", \"Number\"", "\"Max\", \"Number\"", "\"Act\", \"Number\"", "\"Def\", \"Number\""}));
    // EnumAllProp of Tool gives 40 entries. Both the first entry, Name, and the last,
    // PtMeasPar.Retract.Def, are pinned.
    const auto all = EngineFixture::data(f.transact("00012 EnumAllProp(Tool())"), "00012");
    ASSERT_EQ(all.size(), 40u);
    EXPECT_EQ(all[0], "\"Name\", \"String\"");
    EXPECT_EQ(all[5], "\"GoToPar.Speed\", \"Number\"");
    EXPECT_EQ(all[7], "\"GoToPar.Speed.Min\", \"Number\"");
    EXPECT_EQ(all.back(), "\"PtMeasPar.Retract.Def\", \"Number\"");
    // With Probe_A0B0 active, the fast GetPropE reads the alignment as straight down. Under
    // NoTool, GetProp(Tool.Alignment()) is refused with 2000 instead.
    EXPECT_EQ(EngineFixture::data(f.send("E0013 GetPropE(Tool.Alignment())"), "E0013"),
              Lines{"Tool.Alignment(0, 0, 1)"});
}

TEST(CoordinateSystems, PartTransformationIsKeptAndReportedBack) {
    EngineFixture f;
    f.startSession();
    EXPECT_EQ(EngineFixture::data(f.transact("00002 GetCoordSystem()"), "00002"),
              Lines{"CoordSystem(MachineCsy)"});
    // Angles are read back reduced to the range from 0 to 360. 450 becomes 90, and −270 becomes 90
    // as well.
    f.transact("00003 SetCsyTransformation(PartCsy, 290, 240, 60, 0, 450, -270)");
    EXPECT_EQ(EngineFixture::data(f.transact("00004 GetCsyTransformation(PartCsy)"), "00004"),
              Lines{"GetCsyTransformation(290, 240, 60, 0, 90, 90)"});
    f.transact("00005 SetCoordSystem(PartCsy)");
    EXPECT_EQ(EngineFixture::data(f.transact("00006 GetCoordSystem()"), "00006"),
              Lines{"CoordSystem(PartCsy)"});
    f.transact("00007 SetCsyTransformation(PartCsy, 290, 240, 60, 0, 90, 0)");
    // part x = machine y - 240, part y = 290 - machine x.
    f.transact("00008 GoTo(X(10), Y(-20), Z(100))");
    f.transact("00009 SetCoordSystem(MachineCsy)");
    EXPECT_EQ(EngineFixture::data(f.transact("00010 Get(X(), Y(), Z())"), "00010"),
              Lines{"X(310), Y(250), Z(160)"});
}

// One row of the refusal table pairs a full command line, always tagged 00002, with the error
// number it must be answered with.
struct RefusedCommand {
    std::string line;
    int error;
};

// GoogleTest uses this to show a failing case by its command line instead of raw bytes.
void PrintTo(const RefusedCommand& c, std::ostream* os) {
    *os << c.line;
}

class RefusedCommands : public testing::TestWithParam<RefusedCommand> {};

// Each refused command must be acknowledged, carry exactly one error, return no data and close
// with "%". It must also never start a motion on the simulated machine.
TEST_P(RefusedCommands, AnswerTheirError) {
    EngineFixture f;
    f.startSession();
    const auto lines = f.transact(GetParam().line);
    EXPECT_EQ(lines.front(), "00002 &");
    EXPECT_EQ(EngineFixture::errors(lines, "00002"), std::vector<int>{GetParam().error});
    EXPECT_TRUE(EngineFixture::data(lines, "00002").empty());
    EXPECT_EQ(lines.back(), "00002 %");
    EXPECT_EQ(f.machine.motionsStarted(), 0);
}

// The numbers follow the command rather than the kind of fault. GoTo(X(5000)) gets 2500, and both
// Tool.A(200) and Tool.A(10) get 2505. A string where a number belongs gets 8, and so does a
// second StartSession inside a session.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedCommands,
    testing::Values(
        RefusedCommand{"00002 Frobnicate()", 501}, RefusedCommand{"00002 ScanOnCircle(1, 2, 3)", 501},
        RefusedCommand{"00002 Home(1)", 502}, RefusedCommand{"00002 IsHomed(X())", 502},
        RefusedCommand{"00002 GoTo()", 502}, RefusedCommand{"00002 GoTo(X(1, 2))", 502},
        RefusedCommand{"00002 GoTo(X())", 502}, RefusedCommand{"00002 GoTo(X(1), X(2))", 509},
        RefusedCommand{"00002 GoTo(100)", 509}, RefusedCommand{"00002 GoTo(W(1))", 505},
        RefusedCommand{"00002 GoTo(R(180))", 506}, RefusedCommand{"00002 GoTo(X(5000))", 2500},
        RefusedCommand{"00002 GoTo(Tool.A(200))", 2505}, RefusedCommand{"00002 GoTo(Tool.A(10))", 2505},
        RefusedCommand{"00002 PtMeas(IJK(0, 0, 1))", 502},
        RefusedCommand{"00002 PtMeas(X(300), Y(300), Z(60))", 2002},
        RefusedCommand{"00002 PtMeas(X(1), IJK(0, 0, 0))", 1010},
        RefusedCommand{"00002 PtMeas(X(1), IJK(0, 1))", 502},
        RefusedCommand{"00002 PtMeas(X(1), Tool.A(0))", 506}, RefusedCommand{"00002 Get()", 502},
        RefusedCommand{"00002 Get(IJK())", 508}, RefusedCommand{"00002 Get(ER())", 508},
        RefusedCommand{"00002 Get(X(), X())", 509}, RefusedCommand{"00002 Get(X(1))", 509},
        RefusedCommand{"00002 Get(Foo())", 510}, RefusedCommand{"00002 Get(R())", 506},
        RefusedCommand{"00002 OnPtMeasReport()", 502}, RefusedCommand{"00002 OnPtMeasReport(Foo())", 510},
        RefusedCommand{"00002 OnPtMeasReport(X(), Y(), X())", 509},
        RefusedCommand{"00002 ChangeTool(\"Nope\")", 1502}, RefusedCommand{"00002 ChangeTool(5)", 509},
        RefusedCommand{"00002 ChangeTool(\"BaseTool\")", 1502},
        RefusedCommand{"00002 ChangeTool(\"UnDefTool\")", 1502}, RefusedCommand{"00002 ChangeTool()", 502},
        RefusedCommand{"00002 SetTool(\"Nope\")", 1502}, RefusedCommand{"00002 FindTool(\"Nope\")", 1502},
        RefusedCommand{"00002 FoundTool()", 1503},
        RefusedCommand{"00002 GetChangeToolAction(\"Nope\")", 1502},
        RefusedCommand{"00002 AlignTool(0, 0, 0, 5)", 1010},
        RefusedCommand{"00002 AlignTool(0, 0, 1, 0, 1, 0, 5, 5)", 506},
        RefusedCommand{"00002 AlignTool(1, 1, 5)", 502}, RefusedCommand{"00002 AlignTool(0, 0, 1, -5)", 509},
        RefusedCommand{"00002 AlignTool(X(1), 0, 1, 5)", 509},
        RefusedCommand{"00002 SetCoordSystem(Foo)", 509},
        RefusedCommand{"00002 SetCoordSystem(\"PartCsy\")", 509},
        RefusedCommand{"00002 SetCoordSystem(MultipleArmCsy)", 506},
        RefusedCommand{"00002 SetCsyTransformation(PartCsy, 1, 2, 3, 190, 0, 0)", 1007},
        RefusedCommand{"00002 SetCsyTransformation(PartCsy, 1, 2, 3, -1, 0, 0)", 1007},
        RefusedCommand{"00002 SetCsyTransformation(PartCsy, 1, 2, 3)", 502},
        RefusedCommand{"00002 SetCsyTransformation(PartCsy, 1e9, 2, 3, 0, 0, 0)", 509},
        RefusedCommand{"00002 SetCsyTransformation(SensorCsy, 1, 2, 3, 0, 0, 0)", 506},
        RefusedCommand{"00002 GetCsyTransformation(Foo)", 509},
        RefusedCommand{"00002 StopDaemon(E0009)", 513}, RefusedCommand{"00002 StopDaemon(7)", 509},
        RefusedCommand{"00002 GetErrorInfo(77)", 509}, RefusedCommand{"00002 GetErrorInfo(1.5)", 509},
        RefusedCommand{"00002 GetProp()", 502}, RefusedCommand{"00002 GetProp(Tool.Foo())", 510},
        RefusedCommand{"00002 GetProp(Part.Temperature())", 510},
        RefusedCommand{"00002 GetProp(Tool.GoToPar())", 510},
        RefusedCommand{"00002 GetProp(Tool.GoToPar.Speed.Now())", 510},
        RefusedCommand{"00002 GetProp(Tool.GoToPar.Speed(5))", 502},
        RefusedCommand{"00002 GetProp(FoundTool.PtMeasPar.Speed())", 1503},
        RefusedCommand{"00002 GetProp(Tool.Alignment())", 2000},
        RefusedCommand{"00002 SetProp(Tool.GoToPar.Speed.Max(5))", 510},
        RefusedCommand{"00002 SetProp(Tool.GoToPar.Speed())", 502},
        RefusedCommand{"00002 SetProp(Tool.Name(1))", 510},
        RefusedCommand{"00002 SetProp(Tool.PtMeasPar.Speed(\"5\"))", 8},
        RefusedCommand{"00002 EnumProp(Tool.Name())", 510}, RefusedCommand{"00002 EnumProp()", 502},
        RefusedCommand{"00002 EnumAllProp(Tool(), Tool())", 502}, RefusedCommand{"00002 StartSession()", 8}));

} // namespace
} // namespace ippdme::test
