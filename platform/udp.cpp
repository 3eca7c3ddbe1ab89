// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/udp.h"

#include "platform/errors.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace platform {

namespace {

    struct AddrInfoFree {
        void operator()(addrinfo* ai) const { freeaddrinfo(ai); }
    };

    class Socket {
    public:
        explicit Socket(int fd)
            : fd_(fd)
        {
        }
        ~Socket()
        {
            if (fd_ >= 0)
                ::close(fd_);
        }
        Socket(const Socket&) = delete;
        Socket& operator=(const Socket&) = delete;
        int fd() const { return fd_; }

    private:
        int fd_;
    };

    [[noreturn]] void fail(const std::string& what, int err)
    {
        throw NetworkError(what + ": " + std::strerror(err));
    }

    // Whether a datagram came from the address and port it was sent to: anybody can send to our
    // port, and only the server asked may answer.
    bool sameSender(const sockaddr_storage& from, const addrinfo& to)
    {
        if (from.ss_family != to.ai_family)
            return false;
        if (from.ss_family == AF_INET) {
            const auto& a = reinterpret_cast<const sockaddr_in&>(from);
            const auto& b = *reinterpret_cast<const sockaddr_in*>(to.ai_addr);
            return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
        }
        if (from.ss_family == AF_INET6) {
            const auto& a = reinterpret_cast<const sockaddr_in6&>(from);
            const auto& b = *reinterpret_cast<const sockaddr_in6*>(to.ai_addr);
            return a.sin6_port == b.sin6_port
                && std::memcmp(&a.sin6_addr, &b.sin6_addr, sizeof a.sin6_addr) == 0;
        }
        return false;
    }

} // namespace

std::string PosixUdpExchange::exchange(
    const std::string& host, int port, const std::string& request, int timeoutMs)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0)
        throw NetworkError("Host not found: " + host + " (" + ::gai_strerror(rc) + ")");
    std::unique_ptr<addrinfo, AddrInfoFree> list(found);

    // IPv4 addresses first: game servers listen on IPv4, and a name that also has an IPv6
    // address would otherwise be asked there and never answer. The first address that takes
    // the datagram is the one we wait on.
    std::vector<addrinfo*> order;
    for (addrinfo* ai = list.get(); ai; ai = ai->ai_next)
        if (ai->ai_family == AF_INET)
            order.push_back(ai);
    for (addrinfo* ai = list.get(); ai; ai = ai->ai_next)
        if (ai->ai_family != AF_INET)
            order.push_back(ai);
    int lastErr = EADDRNOTAVAIL;
    bool refused = false;
    for (addrinfo* ai : order) {
        Socket sock(::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol));
        if (sock.fd() < 0) {
            lastErr = errno;
            continue;
        }
        if (::connect(sock.fd(), ai->ai_addr, ai->ai_addrlen) != 0) {
            lastErr = errno;
            continue;
        }
        const ssize_t sent = ::send(sock.fd(), request.data(), request.size(), 0);
        if (sent < 0) {
            lastErr = errno;
            continue;
        }

        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
        for (;;) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return {};
            pollfd p { sock.fd(), POLLIN, 0 };
            const int ready = ::poll(&p, 1, static_cast<int>(left));
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                fail("Socket Error", errno);
            }
            if (ready == 0)
                continue; // the loop head decides whether time is up
            std::string buffer(kBufferSize, '\0');
            // MSG_TRUNC makes the call report the datagram's real length.
            sockaddr_storage from {};
            socklen_t fromLen = sizeof from;
            const ssize_t got = ::recvfrom(sock.fd(), buffer.data(), buffer.size(), MSG_TRUNC,
                reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                if (errno == ECONNREFUSED)
                    break; // nothing listens there: the next address of the name, if any
                fail("Socket Error", errno);
            }
            if (!sameSender(from, *ai))
                continue; // the connected socket filters already; kept so no stray datagram counts
            if (static_cast<std::size_t>(got) > kBufferSize)
                throw NetworkError("Received a datagram of " + std::to_string(got)
                    + " bytes is larger than the buffer of " + std::to_string(kBufferSize));
            buffer.resize(static_cast<std::size_t>(got));
            return buffer;
        }
        refused = true;
    }
    if (refused)
        throw PortUnreachableError(
            "Socket Error: " + std::string(std::strerror(ECONNREFUSED)) + " (" + host + ":" + service + ")");
    fail("Socket Error", lastErr);
}

} // namespace platform
