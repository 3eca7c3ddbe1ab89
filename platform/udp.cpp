// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/udp.h"

#include "platform/errors.h"
#include "platform/netaddr.h"
#include "platform/ownedfd.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace platform {

namespace {

    [[noreturn]] void fail(const std::string& what, int err)
    {
        throw NetworkError(what + ": " + std::strerror(err));
    }

} // namespace

std::string PosixUdpExchange::exchange(
    const std::string& host, int port, const std::string& request, int timeoutMs)
{
    // The first address that takes the datagram is the one we wait on.
    const std::vector<sockaddr_storage> order = resolveIPv4First(host, port);
    int lastErr = EADDRNOTAVAIL;
    bool refused = false;
    for (const sockaddr_storage& to : order) {
        OwnedFd sock(::socket(to.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
        if (sock.fd() < 0) {
            lastErr = errno;
            continue;
        }
        if (::connect(sock.fd(), reinterpret_cast<const sockaddr*>(&to), addressLength(to)) != 0) {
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
            if (!sameAddress(from, to))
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
        throw PortUnreachableError("Socket Error: " + std::string(std::strerror(ECONNREFUSED)) + " (" + host
            + ":" + std::to_string(port) + ")");
    fail("Socket Error", lastErr);
}

} // namespace platform
