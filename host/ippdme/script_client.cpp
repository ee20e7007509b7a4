/*
 * Runs a line script against a server over one TCP connection, printing every response line it
 * reads and tracking transaction state in Connection. For each script line, runScript sends the
 * raw text and then calls pump with a stop predicate. The predicate reads the open, acked and
 * unsolicitedErrors fields, which handle updates as lines arrive. Lines starting with # are
 * directives: "#! nowait" makes the next tagged line wait only for its acknowledgement, and "#!
 * sleep N" keeps reading responses for N seconds. The exit code is 1 on a failure, 2 if any error
 * line was seen, and 0 otherwise.
 */
#include "script_client.h"

#include "line_parser.h"
#include "line_reader.h"
#include "net.h"

#include <chrono>
#include <istream>
#include <ostream>
#include <set>
#include <sstream>

namespace ippdme {

namespace {

using Clock = std::chrono::steady_clock;

// Owns the socket and a LineReader limited to 1 MiB that splits received bytes into lines.
// runScript reads and resets the public fields between commands.
class Connection {
public:
    Connection(net::Socket socket, std::ostream& out) : socket_(std::move(socket)), out_(out) {}

    // Appends CRLF and loops until every byte is written. When the socket would block, it waits up
    // to 100 ms for writability and tries again; there is no overall deadline. Failure or close
    // returns false.
    bool send(const std::string& line) {
        const std::string data = line + "\r\n";
        std::size_t done = 0;
        while (done < data.size()) {
            std::size_t sent = 0;
            const auto status = net::sendSome(socket_, data.data() + done, data.size() - done, sent);
            if (status == net::IoStatus::failed || status == net::IoStatus::closed)
                return false;
            if (status == net::IoStatus::wouldBlock) {
                std::vector<net::WaitItem> items{net::WaitItem{&socket_, false, true}};
                net::waitFor(items, 100);
                continue;
            }
            done += sent;
        }
        return true;
    }

    // Reads and prints responses until `until` says stop or the deadline passes. False when the
    // connection ended.
    template <typename Until> bool pump(Clock::time_point deadline, Until until) {
        for (;;) {
            // Handles lines already buffered before reading more, and checks until after each
            // line. The caller therefore stops as soon as its condition holds, and later lines
            // stay in the reader for the next pump.
            while (auto event = reader_.next()) {
                handle(event->text);
                if (until())
                    return true;
            }
            // Checking again when the buffer is empty means a condition already true on entry
            // returns without waiting.
            if (until())
                return true;
            if (closed_)
                return false;
            const auto now = Clock::now();
            // Reaching the deadline also returns true, so callers compare the clock with the
            // deadline themselves to detect a timeout.
            if (now >= deadline)
                return true;
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
            std::vector<net::WaitItem> items{net::WaitItem{&socket_, true, false}};
            // Waits at most 100 ms per round so the deadline is checked again often; with 350 ms
            // left, it waits 100 ms.
            net::waitFor(items, static_cast<int>(std::min<long long>(wait, 100)));
            if (!items[0].readable)
                continue;
            char buffer[16384];
            std::size_t received = 0;
            // wouldBlock only starts another round. Any other status that is not ok marks the
            // connection closed, and pump returns false on the next round after the buffered lines
            // are handled.
            const auto status = net::receiveSome(socket_, buffer, sizeof buffer, received);
            if (status == net::IoStatus::ok)
                reader_.feed(buffer, received);
            else if (status != net::IoStatus::wouldBlock)
                closed_ = true;
        }
    }

    std::set<std::string> open;  // tags sent and not complete
    std::set<std::string> acked; // tags acknowledged
    int unsolicitedErrors = 0;   // E0000 error lines seen
    bool sawError = false;

private:
    // Prints each line, then classifies it by its first five characters and the marker at index 6.
    // & marks the tag acknowledged, % removes it from open, and ! sets sawError and counts errors
    // tagged E0000. Lines shorter than seven characters are only printed.
    void handle(const std::string& line) {
        out_ << line << '\n';
        out_.flush();
        if (line.size() < 7)
            return;
        const std::string tag = line.substr(0, 5);
        const char kind = line[6];
        if (kind == '&')
            acked.insert(tag);
        else if (kind == '%')
            open.erase(tag);
        else if (kind == '!') {
            sawError = true;
            if (tag == "E0000")
                ++unsolicitedErrors;
        }
    }

    net::Socket socket_;
    std::ostream& out_;
    LineReader reader_{1 << 20};
    bool closed_ = false;
};

// Strips only spaces and tabs; a line of nothing but blanks gives an empty string.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

int runScript(const ScriptOptions& options, std::istream& script, std::ostream& out, std::ostream& err) {
    std::string error;
    if (!net::initialise(error)) {
        err << "vav1dme-client: " << error << '\n';
        return 1;
    }
    net::Socket socket = net::connectTcp(options.host, options.port, 5000, error);
    if (!socket.valid()) {
        err << "vav1dme-client: " << error << '\n';
        return 1;
    }
    Connection connection(std::move(socket), out);
    const auto timeout =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.timeout));
    bool noWait = false;
    std::string raw;
    int lineNumber = 0;
    while (std::getline(script, raw)) {
        ++lineNumber;
        // Dropping a trailing CR makes CRLF scripts behave like LF ones. The raw line, leading
        // spaces included, is what gets sent, and the trimmed copy is used only for the checks.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const std::string line = trim(raw);
        if (line.empty())
            continue;
        if (line[0] == '#') {
            std::istringstream directive(line.substr(1));
            std::string bang, word;
            directive >> bang >> word;
            if (bang == "!" && word == "nowait") {
                noWait = true;
            } else if (bang == "!" && word == "sleep") {
                double seconds = 0.0;
                directive >> seconds;
                const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(std::max(0.0, seconds)));
                if (!connection.pump(until, [] { return false; })) {
                    err << "vav1dme-client: the server closed the connection\n";
                    return 1;
                }
            }
            continue;
        }
        if (options.echo)
            out << "> " << raw << '\n';
        if (!connection.send(raw)) {
            err << "vav1dme-client: sending line " << lineNumber << " failed\n";
            return 1;
        }
        const auto tag = parseTag(raw);
        // An untagged line gets up to two seconds for one new unsolicited error, and running out
        // of time here is not a failure.
        if (!tag) {
            // No tag: the server answers with an unsolicited error, nothing to wait for but that.
            const int before = connection.unsolicitedErrors;
            connection.pump(Clock::now() + std::chrono::seconds(2),
                            [&] { return connection.unsolicitedErrors > before; });
            continue;
        }
        const std::string tagText = tag->text();
        // Erasing the acknowledgement lets a tag that is reused be tracked from the start.
        connection.open.insert(tagText);
        connection.acked.erase(tagText);
        const int before = connection.unsolicitedErrors;
        const bool waitAckOnly = noWait;
        noWait = false;
        const auto deadline = Clock::now() + timeout;
        // With nowait, the wait stops at the acknowledgement, at completion or at a new
        // unsolicited error. Otherwise it stops at completion, or at a new unsolicited error only
        // before the acknowledgement; once & has arrived, only % ends the wait.
        const bool alive = connection.pump(deadline, [&] {
            if (waitAckOnly)
                return connection.acked.count(tagText) > 0 || connection.open.count(tagText) == 0 ||
                       connection.unsolicitedErrors > before;
            return connection.open.count(tagText) == 0 ||
                   (connection.acked.count(tagText) == 0 && connection.unsolicitedErrors > before);
        });
        if (!alive) {
            err << "vav1dme-client: the server closed the connection\n";
            return 1;
        }
        if (Clock::now() >= deadline) {
            err << "vav1dme-client: no answer to line " << lineNumber << " within " << options.timeout
                << " s\n";
            return 1;
        }
    }
    // Every transaction still open completes, then late events arrive.
    const auto deadline = Clock::now() + timeout;
    // Transactions left open by nowait lines are awaited here within one more timeout.
    if (!connection.pump(deadline, [&] { return connection.open.empty(); })) {
        err << "vav1dme-client: the server closed the connection\n";
        return 1;
    }
    if (!connection.open.empty()) {
        err << "vav1dme-client: " << connection.open.size() << " transaction(s) did not complete\n";
        return 1;
    }
    // The linger wait never stops early and its result is ignored, so a close during linger does
    // not change the exit code.
    connection.pump(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(std::max(0.0, options.linger))),
                    [] { return false; });
    return connection.sawError ? 2 : 0;
}

} // namespace ippdme
