#pragma once
// The I++ DME server's network side: one listening socket, at most one client. A second connection
// is told "Another client is connected" (E0000 error 8001) and closed; the running session goes on.
// Each turn of the loop waits at most the given time for the sockets, then reads, hands complete lines
// to the engine, polls the engine (and with it the machine) and sends what it answered, so the
// machine is polled however the client behaves.

#include "engine.h"
#include "line_reader.h"
#include "net.h"
#include "session_log.h"

#include <atomic>
#include <string>

namespace ippdme {

class TcpServer {
public:
    struct Options {
        std::string address = "127.0.0.1";
        int port = 1294;
        // A client whose unsent responses pile up beyond this (it does not read) is disconnected.
        std::size_t maxUnsentBytes = 16 * 1024 * 1024;
    };

    TcpServer(Engine& engine, SessionLog* log) : engine_(engine), log_(log) {}

    bool start(const Options& options, std::string& error);
    int port() const { return port_; }
    bool hasClient() const { return client_.valid(); }

    void runOnce(int timeoutMs);
    // Runs until stop becomes true; a connected client is then disconnected (its motion stopped).
    void run(const std::atomic<bool>& stop, int timeoutMs = 10);
    void closeClient(const std::string& reason);

private:
    void acceptConnections();
    void readClient();
    void feedEngine();
    void writeClient();

    Engine& engine_;
    SessionLog* log_;
    Options options_;
    net::Socket listener_;
    net::Socket client_;
    LineReader reader_;
    int port_ = 0;
};

} // namespace ippdme
