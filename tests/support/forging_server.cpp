// SPDX-License-Identifier: GPL-3.0-or-later
#include "forging_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace testutil {

namespace {

    // Three UDP sockets and one thread play a server and two strangers. The constructor binds the
    // sockets and reads the port before the thread starts, so port() is ready at once. The thread
    // waits for one datagram and replies to its sender from all three sockets, the real server
    // last. The destructor joins before it closes, because the thread still uses the descriptors.
    int bound(const char* address)
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in at {};
        // The port stays zero, so the system picks a free one; that gives beside_ a different port
        // from server_ on the same address.
        at.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &at.sin_addr);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << address;
        return fd;
    }

} // namespace

ForgingServer::ForgingServer(const char* address, const char* strangerAddress)
    : server_(bound(address))
    , elsewhere_(bound(strangerAddress))
    , beside_(bound(address))
{
    sockaddr_in at {};
    socklen_t atLen = sizeof at;
    ::getsockname(server_, reinterpret_cast<sockaddr*>(&at), &atLen);
    port_ = ntohs(at.sin_port);
    answer_ = std::thread([this] {
        pollfd p { server_, POLLIN, 0 };
        if (::poll(&p, 1, 3000) != 1)
            return;
        char buf[64];
        sockaddr_in client {};
        socklen_t len = sizeof client;
        if (::recvfrom(server_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&client), &len) < 0)
            return;
        const auto send = [&](int fd, std::string_view text) {
            ::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&client), len);
        };
        send(elsewhere_, kForged);
        send(beside_, kForgedToo);
        // Gives both forged datagrams time to reach the asker before the real one.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        send(server_, kReal);
    });
}

void ForgingServer::join()
{
    if (answer_.joinable())
        answer_.join();
}

ForgingServer::~ForgingServer()
{
    join();
    for (int fd : { server_, elsewhere_, beside_ })
        if (fd >= 0)
            ::close(fd);
}

} // namespace testutil
