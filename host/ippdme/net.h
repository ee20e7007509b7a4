#pragma once
// The few socket operations the server and the client need, over Winsock (Windows) or POSIX sockets.
// Every socket is non-blocking; waitFor() is the only place that waits, with a timeout.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ippdme::net {

#ifdef _WIN32
using NativeSocket = std::uintptr_t;
#else
using NativeSocket = int;
#endif

class Socket {
public:
    Socket() = default;
    explicit Socket(NativeSocket s) : socket_(s), valid_(true) {}
    ~Socket() { close(); }
    Socket(Socket&& other) noexcept : socket_(other.socket_), valid_(other.valid_) { other.valid_ = false; }
    Socket& operator=(Socket&& other) noexcept {
        if (this != &other) {
            close();
            socket_ = other.socket_;
            valid_ = other.valid_;
            other.valid_ = false;
        }
        return *this;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool valid() const { return valid_; }
    NativeSocket native() const { return socket_; }
    void close();

private:
    NativeSocket socket_ = 0;
    bool valid_ = false;
};

// Starts the socket library (Winsock) once per process; false with a message when it cannot.
bool initialise(std::string& error);

// A listening socket on address:port (port 0: any free port).
Socket listenTcp(const std::string& address, int port, std::string& error);
int localPort(const Socket& socket);

// The next waiting connection (invalid when none); peer receives "address:port".
Socket acceptClient(const Socket& listener, std::string& peer);

// Connects with a timeout.
Socket connectTcp(const std::string& host, int port, int timeoutMs, std::string& error);

enum class IoStatus { ok, wouldBlock, closed, failed };
IoStatus receiveSome(const Socket& socket, char* buffer, std::size_t size, std::size_t& received);
IoStatus sendSome(const Socket& socket, const char* data, std::size_t size, std::size_t& sent);

struct WaitItem {
    const Socket* socket = nullptr;
    bool read = false;
    bool write = false;
    bool readable = false; // results (a closed or failed socket counts as readable)
    bool writable = false;
};

// Waits until one of the items is ready or the timeout passes; false on a failure of the wait itself.
bool waitFor(std::vector<WaitItem>& items, int timeoutMs);

// Ends sending, so the peer reads the end of the stream after what was sent.
void shutdownSend(const Socket& socket);

} // namespace ippdme::net
