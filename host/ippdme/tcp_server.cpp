/*
 * Runs one listening socket and at most one client socket through a polled loop. Each runOnce
 * waits on the sockets, accepts or refuses connections, reads bytes into reader_, hands complete
 * lines to engine_, polls the engine and writes back whatever output it has queued. Reading pauses
 * while the engine refuses input or reader_ already holds two maximum-length lines, so unread
 * bytes stay in the socket and hold the client back. The client is dropped only through
 * closeClient, which resets the reader and tells the engine. runOnce and run wait on listener_,
 * which start sets up.
 */
#include "tcp_server.h"

#include "response_format.h"

namespace ippdme {

bool TcpServer::start(const Options& options, std::string& error) {
    // Kept because writeClient reads maxUnsentBytes on every turn.
    options_ = options;
    if (!net::initialise(error))
        return false;
    listener_ = net::listenTcp(options.address, options.port, error);
    if (!listener_.valid())
        return false;
    // With port 0 the system picks a free port, and this reports the one actually bound.
    port_ = net::localPort(listener_);
    if (log_)
        log_->note("listening on " + options.address + ":" + std::to_string(port_));
    return true;
}

void TcpServer::closeClient(const std::string& reason) {
    // Without a client this is a no-op, so run can call it unconditionally when stopping.
    if (!client_.valid())
        return;
    client_.close();
    // Leftover bytes of a half-received line are dropped here, so they can never join the next
    // client's first line.
    reader_.reset();
    engine_.disconnect(reason);
}

void TcpServer::acceptConnections() {
    // At most 8 accepts per turn, so a burst of connections cannot keep the loop from reading and
    // polling the engine; an invalid socket means none are pending.
    for (int i = 0; i < 8; ++i) {
        std::string peer;
        net::Socket incoming = net::acceptClient(listener_, peer);
        if (!incoming.valid())
            return;
        if (!client_.valid()) {
            client_ = std::move(incoming);
            reader_.reset();
            engine_.connect(peer);
            continue;
        }
        // One client at a time: tell the newcomer and close; the session in progress is not touched.
        const std::string line =
            errorLine(unsolicitedTag, ErrorCode::anotherClientConnected, "Connect") + "\r\n";
        // One send attempt only: the count is ignored, and the refusal is not retried.
        std::size_t sent = 0;
        net::sendSome(incoming, line.data(), line.size(), sent);
        net::shutdownSend(incoming);
        if (log_)
            log_->note("connection from " + peer + " refused: another client is connected");
    }
}

void TcpServer::readClient() {
    char buffer[65536];
    // At most 4 reads per turn, under the same conditions as wantRead in runOnce.
    for (int i = 0;
         i < 4 && client_.valid() && engine_.acceptsInput() && reader_.buffered() < 2 * maxLineLength; ++i) {
        std::size_t received = 0;
        const auto status = net::receiveSome(client_, buffer, sizeof buffer, received);
        if (status == net::IoStatus::wouldBlock)
            return;
        if (status != net::IoStatus::ok) {
            // What arrived before the end is still carried out... but nobody would read the answers, and
            // a client that leaves in the middle of a move must not leave the machine moving.
            closeClient(status == net::IoStatus::closed ? "connection closed by the client"
                                                        : "connection failed");
            return;
        }
        // The engine is fed after every chunk, so it can stop accepting input partway through and
        // end this loop.
        reader_.feed(buffer, received);
        feedEngine();
    }
}

void TcpServer::feedEngine() {
    while (client_.valid() && engine_.acceptsInput()) {
        auto event = reader_.next();
        if (!event)
            return;
        if (event->overlong)
            engine_.receiveOverlongLine(event->text, event->length);
        else
            engine_.receiveLine(event->text);
    }
}

void TcpServer::writeClient() {
    while (client_.valid() && !engine_.output().empty()) {
        const std::string& out = engine_.output();
        std::size_t sent = 0;
        const auto status = net::sendSome(client_, out.data(), out.size(), sent);
        // A successful send of 0 bytes is treated like would-block, so the loop cannot spin.
        if (status == net::IoStatus::wouldBlock || (status == net::IoStatus::ok && sent == 0))
            break;
        if (status != net::IoStatus::ok) {
            closeClient("sending failed");
            return;
        }
        engine_.consumeOutput(sent);
    }
    // Checked after sending. With the default of 16 MiB, a client that leaves more than that
    // unread is dropped.
    if (client_.valid() && engine_.output().size() > options_.maxUnsentBytes)
        closeClient("the client does not read its responses");
}

void TcpServer::runOnce(int timeoutMs) {
    std::vector<net::WaitItem> items;
    items.push_back(net::WaitItem{&listener_, true, false});
    // When this is false, a connected client is still watched for writability, so queued answers
    // keep going out.
    const bool wantRead = client_.valid() && engine_.acceptsInput() && reader_.buffered() < 2 * maxLineLength;
    if (client_.valid())
        items.push_back(net::WaitItem{&client_, wantRead, !engine_.output().empty()});
    net::waitFor(items, timeoutMs);
    // items[0] is always the listener, and items[1] is the client when one is present.
    if (items[0].readable)
        acceptConnections();
    if (items.size() > 1 && items[1].readable)
        readClient();
    // Lines already read while the queue was full go in as soon as it has room.
    feedEngine();
    // The engine is polled on every turn, even with no client or no traffic.
    engine_.poll();
    writeClient();
}

void TcpServer::run(const std::atomic<bool>& stop, int timeoutMs) {
    while (!stop.load())
        runOnce(timeoutMs);
    closeClient("server stopping");
    // Let the machine finish stopping.
    for (int i = 0; i < 200 && engine_.state().machine.busy(); ++i) {
        std::vector<net::WaitItem> none;
        net::waitFor(none, 10);
        engine_.poll();
    }
}

} // namespace ippdme
