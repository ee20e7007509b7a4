// POSIX sockets for net.h.

#include "net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ippdme::net {

namespace {

// Reads the descriptor's current flags and adds O_NONBLOCK, so flags already set are kept. It
// returns false if either fcntl call fails.
bool setNonBlocking(int s) {
    const int flags = ::fcntl(s, F_GETFL, 0);
    return flags >= 0 && ::fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Turns errno into text. It must run straight after the failing call, before any other call can
// overwrite errno.
std::string systemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Builds the "address:port" text handed to acceptClient's caller. INET6_ADDRSTRLEN fits both
// families, and any other family leaves "?:0".
std::string peerText(const sockaddr_storage& address) {
    char host[INET6_ADDRSTRLEN] = "?";
    int port = 0;
    if (address.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&address);
        ::inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
        port = ntohs(a->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&address);
        ::inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
        port = ntohs(a->sin6_port);
    }
    return std::string(host) + ":" + std::to_string(port);
}

} // namespace

// Only a valid socket is closed, so a default or moved-from Socket closes nothing. Clearing valid_
// makes a second close, such as the destructor after an explicit close, do nothing.
void Socket::close() {
    if (valid_)
        ::close(socket_);
    valid_ = false;
}

// POSIX sockets need no library start, so this always succeeds and leaves error untouched.
bool initialise(std::string&) {
    return true;
}

Socket listenTcp(const std::string& address, int port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICHOST and AI_NUMERICSERV make getaddrinfo accept only a numeric address and port;
    // it does no name lookup.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(address.c_str(), service.c_str(), &hints, &list); rc != 0) {
        error = "cannot listen on " + address + ": " + ::gai_strerror(rc);
        return Socket();
    }
    // Each resolved address is tried in turn and the first that binds and listens wins. Until
    // then, error holds the message of the latest failure.
    Socket result;
    for (addrinfo* a = list; a; a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s < 0) {
            error = systemError("socket");
            continue;
        }
        // The candidate owns the descriptor, so each continue below closes it through the
        // destructor.
        Socket candidate(s);
        const int yes = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(s, a->ai_addr, a->ai_addrlen) != 0) {
            error = systemError(("cannot bind " + address + ":" + service).c_str());
            continue;
        }
        // Up to 4 connections may wait. Non-blocking mode lets acceptClient return at once when
        // none is waiting.
        if (::listen(s, 4) != 0 || !setNonBlocking(s)) {
            error = systemError("listen");
            continue;
        }
        result = std::move(candidate);
        break;
    }
    ::freeaddrinfo(list);
    // A later success clears the message left by earlier failed candidates.
    if (result.valid())
        error.clear();
    return result;
}

// Reads back the bound port, e.g. the port chosen after listenTcp with port 0. It gives 0 when
// getsockname fails or the family is neither IPv4 nor IPv6.
int localPort(const Socket& socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket.native(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    return 0;
}

Socket acceptClient(const Socket& listener, std::string& peer) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // On the non-blocking listener, accept fails with EAGAIN when nobody waits; that and any other
    // failure give an invalid Socket.
    const int s = ::accept(listener.native(), reinterpret_cast<sockaddr*>(&address), &length);
    if (s < 0)
        return Socket();
    Socket client(s);
    setNonBlocking(s);
    const int yes = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    peer = peerText(address);
    return client;
}

Socket connectTcp(const std::string& host, int port, int timeoutMs, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list); rc != 0) {
        error = "cannot resolve " + host + ": " + ::gai_strerror(rc);
        return Socket();
    }
    Socket result;
    // The loop condition ends the search at the first candidate that connected.
    for (addrinfo* a = list; a && !result.valid(); a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s < 0)
            continue;
        Socket candidate(s);
        setNonBlocking(s);
        // A non-blocking connect reports EINPROGRESS while the handshake runs; any other error
        // gives up on this address.
        if (::connect(s, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
            error = systemError(("cannot connect to " + host + ":" + service).c_str());
            continue;
        }
        // A timeout (0) and a poll failure (-1) both count as no answer. Each address gets the
        // full timeoutMs, so the total wait can be timeoutMs times the number of addresses.
        pollfd p{s, POLLOUT, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) {
            error = "cannot connect to " + host + ":" + service + ": no answer";
            continue;
        }
        int code = 0;
        socklen_t length = sizeof code;
        ::getsockopt(s, SOL_SOCKET, SO_ERROR, &code, &length);
        if (code != 0) {
            error = "cannot connect to " + host + ":" + service + ": " + std::strerror(code);
            continue;
        }
        const int yes = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        result = std::move(candidate);
    }
    ::freeaddrinfo(list);
    return result;
}

IoStatus receiveSome(const Socket& socket, char* buffer, std::size_t size, std::size_t& received) {
    received = 0;
    // A return of 0 from recv is the peer's orderly close. EINTR is reported as wouldBlock, so the
    // caller just tries again after waitFor.
    const ssize_t n = ::recv(socket.native(), buffer, size, 0);
    if (n > 0) {
        received = static_cast<std::size_t>(n);
        return IoStatus::ok;
    }
    if (n == 0)
        return IoStatus::closed;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return IoStatus::wouldBlock;
    return IoStatus::failed;
}

IoStatus sendSome(const Socket& socket, const char* data, std::size_t size, std::size_t& sent) {
    sent = 0;
    // MSG_NOSIGNAL turns a write to a closed peer into an error (failed) instead of a SIGPIPE that
    // would end the process.
    const ssize_t n = ::send(socket.native(), data, size, MSG_NOSIGNAL);
    // ok may come with sent < size; the caller must send the rest later.
    if (n >= 0) {
        sent = static_cast<std::size_t>(n);
        return IoStatus::ok;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return IoStatus::wouldBlock;
    return IoStatus::failed;
}

bool waitFor(std::vector<WaitItem>& items, int timeoutMs) {
    std::vector<pollfd> fds;
    fds.reserve(items.size());
    for (const auto& item : items) {
        short events = 0;
        if (item.read)
            events |= POLLIN;
        if (item.write)
            events |= POLLOUT;
        // A null socket gets fd -1, which poll ignores; this keeps fds[i] aligned with items[i].
        fds.push_back(pollfd{item.socket ? item.socket->native() : -1, events, 0});
    }
    const int rc = ::poll(fds.data(), fds.size(), timeoutMs);
    // A signal interrupting poll is not a failure of the wait. In that case true is returned at
    // once, and the items' result fields keep their previous values.
    if (rc < 0)
        return errno == EINTR;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const short r = fds[i].revents;
        // Hang-up and error count as readable, so the caller's next receiveSome sees closed or
        // failed. Each result is set only for a direction that was asked for.
        items[i].readable = (r & (POLLIN | POLLHUP | POLLERR)) != 0 && items[i].read;
        items[i].writable = (r & (POLLOUT | POLLERR)) != 0 && items[i].write;
    }
    return true;
}

// SHUT_WR sends the end of the stream while receiving keeps working.
void shutdownSend(const Socket& socket) {
    ::shutdown(socket.native(), SHUT_WR);
}

} // namespace ippdme::net
