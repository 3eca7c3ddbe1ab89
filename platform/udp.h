// SPDX-License-Identifier: GPL-3.0-or-later
// One request datagram out, at most one reply datagram back: the status query's transport.
#pragma once

#include "platform/errors.h"

#include <cstddef>
#include <string>

namespace platform {

// The host said that nothing listens on the port (ICMP port unreachable): an exchange failure
// at once, without waiting out the time-out.
struct PortUnreachableError : NetworkError {
    using NetworkError::NetworkError;
};

class UdpExchange {
public:
    // A reply datagram larger than this is an error, not a truncated reply.
    static constexpr std::size_t kBufferSize = 8192;

    virtual ~UdpExchange() = default;
    // Sends request as one datagram to host (a name or an IPv4/IPv6 literal, taken whole) and
    // port from a fresh socket on a system-chosen local port, then waits at most timeoutMs for
    // one datagram from that address and port. Returns its bytes, or the empty text when
    // nothing came in time.
    // Throws NetworkError when the host does not resolve, on a socket error and on an
    // oversized datagram; PortUnreachableError when the host refuses the port.
    virtual std::string exchange(const std::string& host, int port, const std::string& request, int timeoutMs)
        = 0;
};

// POSIX sockets; the name is resolved with getaddrinfo. The socket is connected to the
// server, so the system reports a refused port and drops datagrams from anybody else.
class PosixUdpExchange : public UdpExchange {
public:
    std::string exchange(
        const std::string& host, int port, const std::string& request, int timeoutMs) override;
};

} // namespace platform
