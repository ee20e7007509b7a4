// Winsock for net.h.

#include "net.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace ippdme::net {

namespace {

// Appends the WSAGetLastError number. It must run before any other Winsock call can replace that
// code.
std::string wsaError(const std::string& what) {
    return what + ": Winsock error " + std::to_string(::WSAGetLastError());
}

// FIONBIO with a nonzero value switches the socket to non-blocking mode.
bool setNonBlocking(SOCKET s) {
    u_long yes = 1;
    return ::ioctlsocket(s, FIONBIO, &yes) == 0;
}

// 64 characters hold any IPv4 or IPv6 text form. Any other family leaves "?:0".
std::string peerText(const sockaddr_storage& address) {
    char host[64] = "?";
    int port = 0;
    if (address.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&address);
        ::inet_ntop(AF_INET, const_cast<in_addr*>(&a->sin_addr), host, sizeof host);
        port = ntohs(a->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&address);
        ::inet_ntop(AF_INET6, const_cast<in6_addr*>(&a->sin6_addr), host, sizeof host);
        port = ntohs(a->sin6_port);
    }
    return std::string(host) + ":" + std::to_string(port);
}

} // namespace

// Only a valid socket is closed, and clearing valid_ makes repeated calls harmless.
void Socket::close() {
    if (valid_)
        ::closesocket(static_cast<SOCKET>(socket_));
    valid_ = false;
}

// The function-local static runs WSAStartup (version 2.2) only on the first call, and C++ makes
// that initialisation thread-safe. Its result is remembered, so every later call reports the same
// failure again.
bool initialise(std::string& error) {
    static const int result = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data);
    }();
    if (result != 0) {
        error = "Winsock cannot start: error " + std::to_string(result);
        return false;
    }
    return true;
}

Socket listenTcp(const std::string& address, int port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Only the host must be numeric; the service is always the decimal text of port.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(address.c_str(), service.c_str(), &hints, &list); rc != 0) {
        // getaddrinfo's failure code is reported as a number.
        error = "cannot listen on " + address + ": error " + std::to_string(rc);
        return Socket();
    }
    Socket result;
    for (addrinfo* a = list; a; a = a->ai_next) {
        const SOCKET s = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == INVALID_SOCKET) {
            error = wsaError("socket");
            continue;
        }
        // The candidate owns the handle, so each continue below closes it through the destructor.
        Socket candidate(static_cast<NativeSocket>(s));
        // Another process may not take the port over while the server runs.
        BOOL yes = TRUE;
        ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
        if (::bind(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0) {
            error = wsaError("cannot bind " + address + ":" + service);
            continue;
        }
        // Up to 4 connections may wait. Non-blocking mode makes acceptClient return at once when
        // none is waiting.
        if (::listen(s, 4) != 0 || !setNonBlocking(s)) {
            error = wsaError("listen");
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

// Reads back the bound port, e.g. after port 0. It gives 0 when getsockname fails or the family is
// unknown.
int localPort(const Socket& socket) {
    sockaddr_storage address{};
    int length = sizeof address;
    if (::getsockname(static_cast<SOCKET>(socket.native()), reinterpret_cast<sockaddr*>(&address), &length) !=
        0)
        return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    return 0;
}

Socket acceptClient(const Socket& listener, std::string& peer) {
    sockaddr_storage address{};
    int length = sizeof address;
    // On the non-blocking listener, accept returns INVALID_SOCKET (WSAEWOULDBLOCK) when nobody
    // waits; every failure gives an invalid Socket.
    const SOCKET s =
        ::accept(static_cast<SOCKET>(listener.native()), reinterpret_cast<sockaddr*>(&address), &length);
    if (s == INVALID_SOCKET)
        return Socket();
    Socket client(static_cast<NativeSocket>(s));
    setNonBlocking(s);
    BOOL yes = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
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
        error = "cannot resolve " + host + ": error " + std::to_string(rc);
        return Socket();
    }
    Socket result;
    // The loop condition stops at the first candidate that connected.
    for (addrinfo* a = list; a && !result.valid(); a = a->ai_next) {
        const SOCKET s = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == INVALID_SOCKET)
            continue;
        Socket candidate(static_cast<NativeSocket>(s));
        setNonBlocking(s);
        // WSAEWOULDBLOCK is how Winsock reports a non-blocking connect still in progress.
        if (::connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0 &&
            ::WSAGetLastError() != WSAEWOULDBLOCK) {
            error = wsaError("cannot connect to " + host + ":" + service);
            continue;
        }
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        FD_SET(s, &failed);
        // The milliseconds are split into seconds and microseconds, e.g. 2500 ms gives {2,
        // 500000}.
        timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        // Winsock ignores select's first argument. A refused connect shows up in the except set,
        // so that set, a timeout (0) and SOCKET_ERROR all count as failure. Each address gets the
        // full timeout.
        if (::select(0, nullptr, &writable, &failed, &tv) <= 0 || FD_ISSET(s, &failed)) {
            error = "cannot connect to " + host + ":" + service + ": no answer";
            continue;
        }
        BOOL yes = TRUE;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
        result = std::move(candidate);
    }
    ::freeaddrinfo(list);
    return result;
}

IoStatus receiveSome(const Socket& socket, char* buffer, std::size_t size, std::size_t& received) {
    received = 0;
    const int n = ::recv(static_cast<SOCKET>(socket.native()), buffer, static_cast<int>(size), 0);
    if (n > 0) {
        received = static_cast<std::size_t>(n);
        return IoStatus::ok;
    }
    if (n == 0)
        return IoStatus::closed;
    // The code is read straight after recv, before another Winsock call can change it.
    const int code = ::WSAGetLastError();
    if (code == WSAEWOULDBLOCK || code == WSAEINTR)
        return IoStatus::wouldBlock;
    // A reset or aborted connection is reported as closed, the same as an orderly end of stream.
    return code == WSAECONNRESET || code == WSAECONNABORTED ? IoStatus::closed : IoStatus::failed;
}

IoStatus sendSome(const Socket& socket, const char* data, std::size_t size, std::size_t& sent) {
    sent = 0;
    // ok may come with sent < size; the caller must send the rest.
    const int n = ::send(static_cast<SOCKET>(socket.native()), data, static_cast<int>(size), 0);
    if (n >= 0) {
        sent = static_cast<std::size_t>(n);
        return IoStatus::ok;
    }
    const int code = ::WSAGetLastError();
    if (code == WSAEWOULDBLOCK || code == WSAEINTR)
        return IoStatus::wouldBlock;
    return IoStatus::failed;
}

bool waitFor(std::vector<WaitItem>& items, int timeoutMs) {
    fd_set readSet, writeSet, errorSet;
    FD_ZERO(&readSet);
    FD_ZERO(&writeSet);
    FD_ZERO(&errorSet);
    bool any = false;
    for (const auto& item : items) {
        // Null and invalid sockets are left out of the sets and later get both results false.
        if (!item.socket || !item.socket->valid())
            continue;
        const SOCKET s = static_cast<SOCKET>(item.socket->native());
        if (item.read)
            FD_SET(s, &readSet);
        if (item.write)
            FD_SET(s, &writeSet);
        // Every listed socket joins the error set, so a failure shows up as readable or writable
        // in the direction that was asked for.
        FD_SET(s, &errorSet);
        any = any || item.read || item.write;
    }
    // Winsock's select fails when all sets are empty. Sleeping instead keeps the timeout
    // behaviour, and every item reports nothing ready.
    if (!any) {
        ::Sleep(static_cast<DWORD>(timeoutMs));
        for (auto& item : items)
            item.readable = item.writable = false;
        return true;
    }
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int rc = ::select(0, &readSet, &writeSet, &errorSet, &tv);
    // Unlike the POSIX version, any select failure, an interruption included, returns false.
    if (rc == SOCKET_ERROR)
        return false;
    for (auto& item : items) {
        // Results are cleared first, so skipped items report nothing.
        item.readable = item.writable = false;
        if (!item.socket || !item.socket->valid())
            continue;
        const SOCKET s = static_cast<SOCKET>(item.socket->native());
        const bool failed = FD_ISSET(s, &errorSet) != 0;
        item.readable = item.read && (FD_ISSET(s, &readSet) || failed);
        item.writable = item.write && (FD_ISSET(s, &writeSet) || failed);
    }
    return true;
}

// SD_SEND sends the end of the stream while receiving keeps working.
void shutdownSend(const Socket& socket) {
    ::shutdown(static_cast<SOCKET>(socket.native()), SD_SEND);
}

} // namespace ippdme::net
