// SPDX-License-Identifier: GPL-3.0-or-later
// The status exchange's socket against refused and answering loopback ports.
#include "platform/udp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

// A port on 127.0.0.1 that was just free: nothing listens on it.
int freedPort()
{
    // The address keeps port 0, so bind lets the kernel choose a free one.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // getsockname reads this as the room available and then tells which port was chosen.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

TEST(UdpExchange, ARefusedPortIsAFailureOfItsOwnKind)
{
    platform::PosixUdpExchange udp;
    const int port = freedPort();
    try {
        udp.exchange("127.0.0.1", port, "\\status\\", 60000);
        FAIL() << "no failure";
    } catch (const platform::PortUnreachableError& e) {
        EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos) << e.what();
    }
}

bool localhostHasIpv6()
{
    addrinfo hints {};
    // Restricting the lookup to IPv6 makes it fail when localhost has no such address, and the
    // test that needs ::1 is then skipped.
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo("localhost", "2303", &hints, &found) != 0)
        return false;
    ::freeaddrinfo(found);
    return true;
}

TEST(UdpExchange, ANameGoesOnToItsNextAddressWhenTheFirstRefuses)
{
    if (!localhostHasIpv6())
        GTEST_SKIP() << "localhost names no IPv6 address on this machine (/etc/hosts)";
    // Only ::1 listens; "localhost" is asked on 127.0.0.1 first, which refuses.
    const int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 a {};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    a.sin6_port = htons(static_cast<std::uint16_t>(freedPort()));
    // Bound before the thread starts: a datagram that arrives early waits in the socket's queue.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    std::thread answer([fd] {
        pollfd p { fd, POLLIN, 0 };
        // The five second limit ends the thread even if no request comes, so join cannot hang.
        if (::poll(&p, 1, 5000) != 1)
            return;
        char buf[64];
        sockaddr_in6 from {};
        socklen_t len = sizeof from;
        // The reply is 14 bytes, without the literal's closing NUL.
        if (::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len) > 0)
            ::sendto(fd, "\\hostname\\six\\", 14, 0, reinterpret_cast<sockaddr*>(&from), len);
    });
    platform::PosixUdpExchange udp;
    std::string reply;
    // An exception must not pass join, because destroying a joinable thread ends the process.
    EXPECT_NO_THROW(reply = udp.exchange("localhost", ntohs(a.sin6_port), "\\status\\", 5000));
    answer.join();
    ::close(fd);
    EXPECT_EQ(reply, "\\hostname\\six\\");
}

} // namespace
