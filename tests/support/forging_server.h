// SPDX-License-Identifier: GPL-3.0-or-later
// A UDP server on a loopback address that answers its first datagram only after two strangers
// have sent to the asker: one from another address, one from another port of its own address.
// Tests of "only the server asked may answer" query it and expect its own reply.
#pragma once

#include <string>
#include <thread>

namespace testutil {

class ForgingServer {
public:
    // address: the server's IPv4 loopback address; strangerAddress: the other address.
    ForgingServer(const char* address, const char* strangerAddress);
    ~ForgingServer();
    ForgingServer(const ForgingServer&) = delete;
    ForgingServer& operator=(const ForgingServer&) = delete;
    ForgingServer(ForgingServer&&) = delete;
    ForgingServer& operator=(ForgingServer&&) = delete;

    int port() const { return port_; }
    // Waits until the server has answered (or given up after 3 s).
    void join();

    static constexpr const char* kForged = "\\hostname\\forged\\";
    static constexpr const char* kForgedToo = "\\hostname\\forged too\\";
    static constexpr const char* kReal = "\\hostname\\real\\";

private:
    int server_ = -1;
    int elsewhere_ = -1;
    int beside_ = -1;
    int port_ = 0;
    std::thread answer_;
};

} // namespace testutil
