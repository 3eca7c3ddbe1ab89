// SPDX-License-Identifier: GPL-3.0-or-later
// The list exchange with a GameSpy-style master over TCP: challenge, validate, "\list\", and the
// list in either of its forms (the community master's binary form with a length header, or the
// plain form of 6-byte entries or "\ip\a.b.c.d:port" pieces ended by "\final\").
#pragma once

#include "launcher/browser/server_list.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace browser {

// The 8-character validate answer to a 6-byte challenge: RC4-like mixing with the game key, a
// second XOR with the key for enctype 2 and 3, then 6-bit characters A-Z a-z 0-9 + /.
std::string validateString(std::string_view gameKey, std::string_view challenge, int enctype);

struct MasterRequest {
    std::string gamename = "opflashr";
    std::string gameKey = "Y3k7x1";
    std::string gamever = "1.99";
    int enctype = 3;
    // The most list bytes taken; a longer list is a failure.
    std::size_t maxListBytes = 2u << 20;
};

// One exchange with a master, fed with the bytes as they arrive. No I/O of its own.
class MasterSession {
public:
    enum class Phase { Challenge, List, Done, Failed };

    explicit MasterSession(MasterRequest request = {});

    // Takes the next bytes from the master; afterwards take output() to send (the request once
    // the challenge is complete) and look at phase().
    void feed(std::string_view bytes);
    // The master closed the connection.
    void closed();
    // The time bound ran out.
    void timedOut();

    Phase phase() const { return phase_; }
    // Bytes to send now; empty afterwards.
    std::string takeOutput() { return std::exchange(output_, {}); }
    const std::string& error() const { return error_; }
    // Query ports of the servers, in list order (unfiltered), once Done.
    const std::vector<ServerAddress>& servers() const { return servers_; }

private:
    void fail(std::string why);
    void onChallengeBytes();
    void onListBytes();

    MasterRequest request_;
    Phase phase_ = Phase::Challenge;
    std::string buffer_;
    std::string output_;
    std::string error_;
    std::vector<ServerAddress> servers_;
};

} // namespace browser
