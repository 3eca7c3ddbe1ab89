// SPDX-License-Identifier: GPL-3.0-or-later
// One request datagram out, at most one reply datagram back: the status query's transport.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

class UdpExchange {
public:
    // A reply datagram larger than this is an error, not a truncated reply.
    static constexpr std::size_t kBufferSize = 8192;

    virtual ~UdpExchange() = default;
    // Sends request as one datagram to host (a name or an IPv4/IPv6 literal, taken whole) and
    // port from a fresh socket on a system-chosen local port, then waits at most timeoutMs for
    // one datagram. Returns its bytes, or the empty text when nothing came in time.
    // Throws NetworkError when the host does not resolve, on a socket error and on an
    // oversized datagram.
    virtual std::string exchange(const std::string& host, int port, const std::string& request, int timeoutMs) = 0;
};

// POSIX sockets; the name is resolved with getaddrinfo.
class PosixUdpExchange : public UdpExchange {
public:
    std::string exchange(const std::string& host, int port, const std::string& request, int timeoutMs) override;
};

} // namespace platform
