// Sessions over real loopback TCP (POSIX sockets natively, Winsock under Wine) against the simulated
// machine: the server runs its loop in a thread, the test is the client.

#include "engine.h"
#include "net.h"
#include "response_format.h"
#include "simulated_machine.h"
#include "tcp_server.h"
#include "tool_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

namespace ippdme::test {
namespace {

using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// Steady-clock seconds, passed as the clock to both the simulated machine and the engine so they
// share one time base; only differences between readings matter.
double seconds() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// The client side of a session. Received bytes collect in buffer_ and are handed out one
// CRLF-terminated line at a time. closed_ becomes true once a receive fails with anything but
// wouldBlock, and it stays true.
class TestClient {
public:
    // A failed connect is recorded as a non-fatal failure, so the test goes on with an invalid
    // socket.
    explicit TestClient(int port) {
        std::string error;
        socket_ = net::connectTcp("127.0.0.1", port, 5000, error);
        EXPECT_TRUE(socket_.valid()) << error;
    }

    // Sends until all bytes are out or 20 s pass. When the socket would block, the client reads
    // instead, because the server may be stalled writing answers the client has not taken; without
    // this read both sides would wait on each other, and the 2000-command flood depends on it. Any
    // other failure ends the loop, and the assertion reports it.
    void sendRaw(const std::string& bytes) {
        std::size_t done = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (done < bytes.size() && Clock::now() < deadline) {
            std::size_t sent = 0;
            const auto status = net::sendSome(socket_, bytes.data() + done, bytes.size() - done, sent);
            if (status == net::IoStatus::ok) {
                done += sent;
                continue;
            }
            if (status != net::IoStatus::wouldBlock)
                break;
            // While the server waits for us to read, read (keeps both sides moving).
            pumpOnce(10);
        }
        ASSERT_EQ(done, bytes.size()) << "could not send";
    }

    void send(const std::string& line) { sendRaw(line + "\r\n"); }

    // Buffered lines are handed out first, even after the server has closed. nullopt means the
    // connection closed with nothing left, or the timeout ran out.
    std::optional<std::string> line(double timeout = 20.0) {
        const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(timeout));
        for (;;) {
            if (auto l = popLine())
                return l;
            if (closed_ || Clock::now() >= deadline)
                return std::nullopt;
            pumpOnce(20);
        }
    }

    // Reads until `last` has arrived (included).
    Lines until(const std::string& last, double timeout = 30.0) {
        // Every received line must pass isWellFormedResponse. Reading in 50 ms slices lets a close
        // be noticed; on timeout or close a failure is recorded and the lines read so far are
        // returned.
        Lines lines;
        const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(timeout));
        while (Clock::now() < deadline) {
            auto l = line(0.05);
            if (!l) {
                if (closed_)
                    break;
                continue;
            }
            EXPECT_TRUE(isWellFormedResponse(*l)) << *l;
            lines.push_back(*l);
            if (*l == last)
                return lines;
        }
        ADD_FAILURE() << "no \"" << last << "\"; got " << lines.size() << " lines";
        return lines;
    }

    // The first five characters are the tag, and "<tag> %" is the done line. The result holds
    // everything up to completion, including lines under other tags, such as daemon reports, that
    // arrive meanwhile.
    Lines transact(const std::string& command, double timeout = 30.0) {
        send(command);
        return until(command.substr(0, 5) + " %", timeout);
    }

    // Everything that arrives within the time.
    Lines collect(double timeout) {
        // Keeps reading until the deadline even after lines stop coming.
        Lines lines;
        const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(timeout));
        while (Clock::now() < deadline)
            if (auto l = line(0.02))
                lines.push_back(*l);
        return lines;
    }

    // True when the server closes the connection within the time.
    bool closedByServer(double timeout) {
        // Lines read while waiting are not handed out; they stay in the buffer.
        const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(timeout));
        while (!closed_ && Clock::now() < deadline)
            pumpOnce(20);
        return closed_;
    }

    void close() { socket_.close(); }

private:
    // Only CRLF ends a line here; a lone LF stays inside the line text.
    std::optional<std::string> popLine() {
        const auto end = buffer_.find("\r\n");
        if (end == std::string::npos)
            return std::nullopt;
        std::string l = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return l;
    }

    // Waits up to ms for the socket to become readable, then takes up to 64 KiB. wouldBlock
    // changes nothing, and any other failure marks the connection closed.
    void pumpOnce(int ms) {
        std::vector<net::WaitItem> items{net::WaitItem{&socket_, true, false}};
        net::waitFor(items, ms);
        if (!items[0].readable)
            return;
        char chunk[65536];
        std::size_t received = 0;
        const auto status = net::receiveSome(socket_, chunk, sizeof chunk, received);
        if (status == net::IoStatus::ok)
            buffer_.append(chunk, received);
        else if (status != net::IoStatus::wouldBlock)
            closed_ = true;
    }

    net::Socket socket_;
    std::string buffer_;
    bool closed_ = false;
};

// Keeps one tag's data lines with the "<tag> # " prefix cut off; substr(8) assumes the
// five-character tags all these tests use.
Lines dataOf(const Lines& lines, const std::string& tag) {
    Lines result;
    for (const auto& l : lines)
        if (l.rfind(tag + " # ", 0) == 0)
            result.push_back(l.substr(8));
    return result;
}

// Like dataOf, but for error lines, so each result starts at "Error(".
std::vector<std::string> errorsOf(const Lines& lines, const std::string& tag) {
    std::vector<std::string> result;
    for (const auto& l : lines)
        if (l.rfind(tag + " ! ", 0) == 0)
            result.push_back(l.substr(8));
    return result;
}

class TcpSession : public testing::Test {
protected:
    // Passed to the simulated machine. The tests' own comments count a GoToPar.Speed of 40 as 400
    // mm/s under this scale.
    static constexpr double timeScale = 10.0;

    // The build order matters: machine, then the engine on it with the built-in tool table, then
    // the server on the engine, and only then the thread. Binding port 0 lets the system pick a
    // free port, which port() reads back. The server loop runs on its own thread until stop_ is
    // set.
    void startServer(bool homed) {
        SimulatedMachineConfig config;
        config.homed = homed;
        config.powerOnPosition = Vec3(400, 350, 500);
        config.timeScale = timeScale;
        machine_ = std::make_unique<SimulatedMachine>(config, seconds);
        // The sink runs on the server thread while tests read logLines_ from their own thread,
        // hence the mutex.
        log_.setSink([this](std::string_view entry) {
            std::lock_guard lock(logMutex_);
            logLines_.emplace_back(entry);
        });
        engine_ = std::make_unique<Engine>(
            *machine_, parseToolTable(defaultToolTable, machine_->capabilities()).tools, seconds, &log_);
        server_ = std::make_unique<TcpServer>(*engine_, &log_);
        std::string error;
        ASSERT_TRUE(server_->start(TcpServer::Options{"127.0.0.1", 0}, error)) << error;
        port_ = server_->port();
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_->run(stop_, 5); });
    }

    // Setting the flag ends run() and join waits for it, so the server thread is gone before the
    // members it uses are destroyed.
    void TearDown() override {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

    Lines logLines() {
        std::lock_guard lock(logMutex_);
        return logLines_;
    }

    // Every test opens its session this way and expects exactly the acknowledge and done lines.
    void session(TestClient& client) {
        ASSERT_EQ(client.transact("00001 StartSession()"), (Lines{"00001 &", "00001 %"}));
    }

    // Members are destroyed in reverse order, so the server goes before the engine, and the engine
    // before the machine it refers to.
    std::unique_ptr<SimulatedMachine> machine_;
    SessionLog log_;
    std::mutex logMutex_;
    Lines logLines_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<TcpServer> server_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    int port_ = 0;
};

// The server starts unhomed, so GoTo is refused and the error stays until ClearAllErrors.
// Positions are tip centres: after Home the head is at (0, 700, 600), which reads Z(550). The top
// plane at z 60 answers 62. In PartCsy with origin (290, 240, 60), part (10, 0, -15) is machine
// (300, 240, 45) and X(8) is machine 298; part Z 104.5 is machine 164.5, matching the machine's
// three recorded touches.
TEST_F(TcpSession, HomeMoveAndMeasureTheSamplePartInMachineAndPartCoordinates) {
    startServer(false);
    TestClient c(port_);
    session(c);
    EXPECT_EQ(dataOf(c.transact("00002 IsHomed()"), "00002"), Lines{"IsHomed(0)"});
    EXPECT_EQ(errorsOf(c.transact("00003 GoTo(X(100))"), "00003"),
              Lines{"Error(2, 1011, GoTo, \"Unable to move\")"});
    c.transact("00004 ClearAllErrors()");
    EXPECT_EQ(c.transact("00005 Home()"), (Lines{"00005 &", "00005 %"}));
    EXPECT_EQ(dataOf(c.transact("00006 IsHomed()"), "00006"), Lines{"IsHomed(1)"});
    c.transact("00007 ChangeTool(\"Probe_A0B0\")");
    EXPECT_EQ(dataOf(c.transact("00008 Get(X(), Y(), Z())"), "00008"), Lines{"X(0), Y(700), Z(550)"});
    c.transact("00009 OnPtMeasReport(X(), Y(), Z(), IJK(), ER())");
    c.transact("00010 GoTo(X(300), Y(300), Z(100))");
    EXPECT_EQ(dataOf(c.transact("00011 PtMeas(X(300), Y(300), Z(60), IJK(0, 0, 1))"), "00011"),
              Lines{"X(300), Y(300), Z(62), IJK(0, 0, 1), ER(2)"});
    // The sample part's coordinate system: bore 1 on the top plane.
    c.transact("00012 SetCsyTransformation(PartCsy, 290, 240, 60, 0, 0, 0)");
    c.transact("00013 SetCoordSystem(PartCsy)");
    c.transact("00014 GoTo(X(0), Y(0), Z(20))");
    c.transact("00015 GoTo(Z(-15))");
    EXPECT_EQ(dataOf(c.transact("00016 PtMeas(X(10), Y(0), Z(-15), IJK(-1, 0, 0))"), "00016"),
              Lines{"X(8), Y(0), Z(-15), IJK(-1, 0, 0), ER(2)"});
    c.transact("00017 GoTo(Z(20))");
    // The reference sphere's top, the direction taken from where the tip is.
    c.transact("00018 GoTo(X(310), Y(210), Z(130))");
    EXPECT_EQ(dataOf(c.transact("00019 PtMeas(X(310), Y(210), Z(102.5))"), "00019"),
              Lines{"X(310), Y(210), Z(104.5), IJK(0, 0, 1), ER(2)"});
    EXPECT_EQ(c.transact("00020 EndSession()"), (Lines{"00020 &", "00020 %"}));
    // What the client received is what the machine touched.
    const auto truth = machine_->touches();
    ASSERT_EQ(truth.size(), 3u);
    EXPECT_LT((truth[0].tipCentre - Vec3(300, 300, 62)).norm(), 1e-4);
    EXPECT_LT((truth[1].tipCentre - Vec3(298, 240, 45)).norm(), 1e-4);
    EXPECT_LT((truth[2].tipCentre - Vec3(600, 450, 164.5)).norm(), 1e-4);
}

// The A0B0 tip at (300, 420, 150) puts the head at (300, 420, 200). After the change, Get shows
// the head still there with the tip 50 mm along -Y at y 370. The block's +Y face at y 350 answers
// 352, and the head ends at y 405: the tip at 355 is the touch plus a 3 mm retract.
TEST_F(TcpSession, ToolChangeByHeadAnglesMovesTheTipAndMeasuresSideways) {
    startServer(true);
    TestClient c(port_);
    session(c);
    c.transact("00002 ChangeTool(\"Probe_A0B0\")");
    c.transact("00003 GoTo(X(300), Y(420), Z(150))");
    c.transact("00004 OnPtMeasReport(X(), Y(), Z(), IJK(), Tool.A(), Tool.B())");
    EXPECT_EQ(c.transact("00005 ChangeTool(\"Probe_A90B0\")"), (Lines{"00005 &", "00005 %"}));
    EXPECT_EQ(dataOf(c.transact("00006 Get(X(), Y(), Z(), Tool.A(), Tool.B())"), "00006"),
              Lines{"X(300), Y(370), Z(200), Tool.A(90), Tool.B(0)"});
    c.transact("00007 GoTo(Z(30))");
    EXPECT_EQ(dataOf(c.transact("00008 PtMeas(X(300), Y(350), Z(30), IJK(0, 1, 0))"), "00008"),
              Lines{"X(300), Y(352), Z(30), IJK(0, 1, 0), Tool.A(90), Tool.B(0)"});
    ASSERT_EQ(machine_->touches().size(), 1u);
    EXPECT_LT((machine_->physicalPosition() - Vec3(300, 405, 30)).norm(), 1e-6) << "retracted 3 mm";
}

// The daemon has an event tag, so its acknowledge and done come at once. Its reports then show up
// as E0002 data lines among the move's answers. The move goes straight down, so each report must
// keep x and y and show z falling. After StopDaemon, no E0002 line may come with the next move.
TEST_F(TcpSession, DaemonReportsDuringMovesUntilStopped) {
    startServer(true);
    TestClient c(port_);
    session(c);
    c.send("E0002 OnMoveReportE(Time(0.1), Dis(20), X(), Y(), Z())");
    EXPECT_EQ(c.until("E0002 %"), (Lines{"E0002 &", "E0002 %"}));
    c.transact("00003 SetProp(Tool.GoToPar.Speed(40))"); // 400 mm/s at the test's time scale
    const auto move = c.transact("00004 GoTo(X(400), Y(350), Z(100))");
    const auto reports = dataOf(move, "E0002");
    ASSERT_GE(reports.size(), 3u);
    double lastZ = 1e9;
    for (const auto& r : reports) {
        double x = 0, y = 0, z = 0;
        ASSERT_EQ(std::sscanf(r.c_str(), "X(%lf), Y(%lf), Z(%lf)", &x, &y, &z), 3) << r;
        EXPECT_EQ(x, 400);
        EXPECT_EQ(y, 350);
        EXPECT_LT(z, lastZ) << "reports follow the move";
        lastZ = z;
    }
    EXPECT_EQ(c.transact("00005 StopDaemon(E0002)").back(), "00005 %");
    c.send("00006 GoTo(Z(400))");
    for (const auto& l : c.until("00006 %"))
        EXPECT_NE(l.substr(0, 5), "E0002") << l;
}

// The GoTo's acknowledge comes first, and AbortE ends the move 400 ms in. The aborted command gets
// its error and done before AbortE's own done. The machine must stand well short of the target and
// stay there, and commands are refused until ClearAllErrors. Get then reports the stopped position
// as formatNumber prints it.
TEST_F(TcpSession, AbortEDuringALongMoveStopsItAndNeedsClearAllErrors) {
    startServer(true);
    TestClient c(port_);
    session(c);
    c.transact("00002 SetProp(Tool.GoToPar.Speed(10))"); // 100 mm/s at the time scale: 5 s for 500 mm
    c.send("00003 GoTo(X(700), Y(100), Z(300))");
    EXPECT_EQ(c.line(), "00003 &");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    c.send("E0004 AbortE()");
    const auto lines = c.until("E0004 %", 5.0);
    EXPECT_EQ(lines,
              (Lines{"E0004 &",
                     "00003 ! Error(2, 0006, GoTo, \"Transaction aborted (Use ClearAllErrors To Continue)\")",
                     "00003 %", "E0004 %"}));
    const Vec3 stopped = machine_->physicalPosition();
    EXPECT_GT((stopped - Vec3(700, 100, 300)).norm(), 200.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(machine_->physicalPosition(), stopped) << "the machine stands";
    EXPECT_EQ(errorsOf(c.transact("00005 Get(X())"), "00005"),
              Lines{"Error(2, 0514, Get, \"Use ClearAllErrors to continue\")"});
    EXPECT_EQ(c.transact("00006 ClearAllErrors()"), (Lines{"00006 &", "00006 %"}));
    char expected[96];
    std::snprintf(expected, sizeof expected, "X(%s)", formatNumber(stopped.x()).c_str());
    EXPECT_EQ(dataOf(c.transact("00007 Get(X())"), "00007"), Lines{expected});
}

// The stop is pressed on the machine from the test thread while the server polls it. The client
// first gets the unsolicited E0000 error, then the running GoTo's error and done. ClearAllErrors
// is itself refused while the stop is held and succeeds once it is released, after which measuring
// works again. With no OnPtMeasReport in this session, the answer carries only X, Y and Z.
TEST_F(TcpSession, EmergencyStopArrivesUnsolicitedThenClearAllErrorsAndMeasureAgain) {
    startServer(true);
    TestClient c(port_);
    session(c);
    c.transact("00002 ChangeTool(\"Probe_A0B0\")");
    c.transact("00003 SetProp(Tool.GoToPar.Speed(20))");
    c.send("00004 GoTo(X(300), Y(300), Z(150))");
    EXPECT_EQ(c.line(), "00004 &");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    machine_->pressEmergencyStop();
    const auto lines = c.until("00004 %", 5.0);
    EXPECT_EQ(lines, (Lines{"E0000 ! Error(3, 0500, HealthCheck, \"Emergency stop\")",
                            "00004 ! Error(3, 0500, GoTo, \"Emergency stop\")", "00004 %"}));
    c.send("E0005 GetErrStatusE()");
    EXPECT_EQ(c.until("E0005 %"), (Lines{"E0005 &", "E0005 # ErrStatus(1)", "E0005 %"}));
    EXPECT_EQ(errorsOf(c.transact("00006 ClearAllErrors()"), "00006"),
              Lines{"Error(3, 0500, ClearAllErrors, \"Emergency stop\")"});
    machine_->releaseEmergencyStop();
    EXPECT_EQ(c.transact("00007 ClearAllErrors()"), (Lines{"00007 &", "00007 %"}));
    c.transact("00008 SetProp(Tool.GoToPar.Speed(100))");
    c.transact("00009 GoTo(X(300), Y(300), Z(150))");
    EXPECT_EQ(dataOf(c.transact("00010 PtMeas(X(300), Y(300), Z(60), IJK(0, 0, 1))"), "00010"),
              Lines{"X(300), Y(300), Z(62)"});
}

// Nothing lies below (700, 100), so PtMeas answers with its acknowledge, the Surface not found
// error and done, and the machine records no touch.
TEST_F(TcpSession, PtMeasThatMeetsNothingAnswersSurfaceNotFound) {
    startServer(true);
    TestClient c(port_);
    session(c);
    c.transact("00002 ChangeTool(\"Probe_A0B0\")");
    c.transact("00003 GoTo(X(700), Y(100), Z(320))");
    EXPECT_EQ(c.transact("00004 PtMeas(X(700), Y(100), Z(300), IJK(0, 0, 1))"),
              (Lines{"00004 &", "00004 ! Error(2, 1006, PtMeas, \"Surface not found\")", "00004 %"}));
    EXPECT_TRUE(machine_->touches().empty());
    // The search ended 6 mm beyond the nominal contact, nothing else moved.
    EXPECT_LT((machine_->physicalPosition() - Vec3(700, 100, 346)).norm(), 1e-6);
}

// The second connection gets one E0000 error line and is closed. The first session's state, here
// its position, is untouched, and the refusal shows up in the log.
TEST_F(TcpSession, ASecondClientIsRefusedAndTheSessionGoesOn) {
    startServer(true);
    TestClient first(port_);
    session(first);
    first.transact("00002 GoTo(X(100), Y(200), Z(300))");
    TestClient second(port_);
    EXPECT_EQ(second.line(), "E0000 ! Error(3, 8001, Connect, \"Another client is connected\")");
    EXPECT_TRUE(second.closedByServer(5.0));
    EXPECT_EQ(dataOf(first.transact("00003 Get(X(), Y(), Z())"), "00003"), Lines{"X(100), Y(200), Z(300)"});
    bool refusedLogged = false;
    for (const auto& entry : logLines())
        refusedLogged =
            refusedLogged || entry.find("refused: another client is connected") != std::string::npos;
    EXPECT_TRUE(refusedLogged);
}

// Closing the socket mid-move must stop the machine within 2 s. With the A90B0 stylus 50 mm along
// -Y, the tip target (700, 100, 300) is head target (700, 150, 300), and stopping more than 200 mm
// short shows the move did not run to its end. The next client's session starts with the tool and
// speed the last one left.
TEST_F(TcpSession, AClientLeavingMidMoveStopsTheMachineAndTheNextOneStartsAfresh) {
    startServer(true);
    {
        TestClient c(port_);
        session(c);
        c.transact("00002 ChangeTool(\"Probe_A90B0\")");
        c.transact("00003 SetProp(Tool.GoToPar.Speed(10))");
        c.send("00004 GoTo(X(700), Y(100), Z(300))");
        EXPECT_EQ(c.line(), "00004 &");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(machine_->busy());
        c.close();
    }
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (machine_->busy() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(machine_->busy()) << "the move was not stopped";
    const Vec3 stopped = machine_->physicalPosition();
    EXPECT_GT((stopped - Vec3(700, 150, 300)).norm(), 200.0);

    TestClient next(port_);
    session(next);
    // The tool and its parameters stay from the last session.
    EXPECT_EQ(dataOf(next.transact("00002 GetProp(Tool.Name(), Tool.GoToPar.Speed())"), "00002"),
              Lines{"Tool.Name(\"Probe_A90B0\"), Tool.GoToPar.Speed(10)"});
    next.transact("00005 SetProp(Tool.GoToPar.Speed(200))");
    next.transact("00003 GoTo(X(500), Y(300), Z(300))");
    EXPECT_EQ(dataOf(next.transact("00004 Get(X(), Y(), Z())"), "00004"), Lines{"X(500), Y(300), Z(300)"});
}

// The 140000-byte line, sent in two writes, is answered under its own tag with the Buffer full
// error. Bytes that leave no readable tag get a lone E0000 error with no acknowledge or done, so
// it is read with line() rather than until(). Each error must be cleared with ClearAllErrors
// before the next test command. The flood gets three lines per command, 6000 in all, and sendRaw
// reading while blocked keeps both sides moving.
TEST_F(TcpSession, HostileInputGetsErrorsAndTheServerStaysHealthy) {
    startServer(true);
    TestClient c(port_);
    session(c);
    // An over-long line, sent in pieces.
    c.sendRaw("00002 GoTo(" + std::string(70000, '1'));
    c.sendRaw(std::string(70000, '2') + ")\r\n");
    EXPECT_EQ(c.until("00002 %"),
              (Lines{"00002 &", "00002 ! Error(2, 0000, ReadLine, \"Buffer full\")", "00002 %"}));
    c.transact("00003 ClearAllErrors()");
    // Bytes outside ASCII, a lone tag, malformed syntax, wrong argument counts.
    c.sendRaw("\xc3\xa9\xc3\xa9\xc3 Home()\r\n");
    EXPECT_EQ(c.line(), "E0000 ! Error(3, 0007, ReadLine, \"Illegal character\")");
    c.transact("00004 ClearAllErrors()");
    EXPECT_EQ(errorsOf(c.transact("00005 GoTo(X(1)"), "00005"),
              Lines{"Error(3, 0008, GoTo, \"Protocol error\")"});
    c.transact("00006 ClearAllErrors()");
    EXPECT_EQ(errorsOf(c.transact("00007 Home(X(1), 2)"), "00007"),
              Lines{"Error(3, 0502, Home, \"Incorrect arguments\")"});
    c.transact("00008 ClearAllErrors()");
    // A flood: two thousand commands in one write, without waiting for a single acknowledge.
    std::string flood;
    for (int i = 0; i < 2000; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "%05d IsHomed()\r\n", 10000 + i);
        flood += line;
    }
    c.sendRaw(flood);
    const auto answers = c.until("11999 %", 60.0);
    EXPECT_EQ(answers.size(), 6000u);
    EXPECT_EQ(dataOf(answers, "11999"), Lines{"IsHomed(1)"});
    // Still measuring.
    c.transact("00009 ChangeTool(\"Probe_A0B0\")");
    c.transact("00010 GoTo(X(300), Y(300), Z(150))");
    EXPECT_EQ(dataOf(c.transact("00011 PtMeas(X(300), Y(300), Z(60), IJK(0, 0, 1))"), "00011"),
              Lines{"X(300), Y(300), Z(62)"});
}

// Each entry is a 23-character timestamp and two spaces, then "< " for a received line, "> " for a
// sent one or "- " for a note. The non-printable byte shows as \x01, and the note counts columns
// from 1: after the ten characters "00003 Foo(" the byte is at column 11. The client's leaving is
// seen on the server thread, hence the wait for "- client gone".
TEST_F(TcpSession, SessionLogHoldsEveryLineWithItsTime) {
    startServer(true);
    {
        TestClient c(port_);
        session(c);
        c.transact("00002 Get(X())");
        c.send("00003 Foo(\x01)");
        c.until("00003 %");
    }
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    auto gone = [&] {
        for (const auto& l : logLines())
            if (l.find("- client gone") != std::string::npos)
                return true;
        return false;
    };
    while (!gone() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto lines = logLines();
    auto has = [&](const std::string& text) {
        for (const auto& l : lines)
            if (l.size() > 25 && l.substr(25) == text)
                return true;
        return false;
    };
    EXPECT_TRUE(has("< 00001 StartSession()"));
    EXPECT_TRUE(has("> 00001 &"));
    EXPECT_TRUE(has("> 00002 # X(400)"));
    EXPECT_TRUE(has("< 00003 Foo(\\x01)"));
    EXPECT_TRUE(has("- byte 0x01 at column 11"));
    EXPECT_TRUE(gone());
    // Only the timestamp's layout is checked, not its value.
    for (const auto& l : lines) {
        // "2026-12-12 22:10:15.123  < ..."
        ASSERT_GE(l.size(), 26u) << l;
        EXPECT_EQ(l[4], '-');
        EXPECT_EQ(l[10], ' ');
        EXPECT_EQ(l[19], '.');
        EXPECT_EQ(l.substr(23, 2), "  ");
    }
}

} // namespace
} // namespace ippdme::test
