// SPDX-License-Identifier: GPL-3.0-or-later
// The server status query: one "\status\" datagram to port 2303, the reply split at backslashes
// into the 250 status fields that the refresh reads by position.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class UdpExchange;
}

namespace monitor {

constexpr std::size_t kStatusFieldCount = 250;
using StatusFields = std::array<std::string, kStatusFieldCount>;

// The game's port 2302 plus one, whatever port the game itself is started with.
constexpr int kStatusPort = 2303;
constexpr int kReplyTimeoutMs = 1000;
constexpr std::string_view kStatusRequest = "\\status\\";

// Positions in the split reply (values of the GameSpy key/value pairs).
namespace field {
    constexpr std::size_t presence = 0;
    constexpr std::size_t version = 4;
    constexpr std::size_t hostname = 8;
    constexpr std::size_t hostport = 10;
    constexpr std::size_t island = 12;
    constexpr std::size_t mission = 14;
    constexpr std::size_t players = 16;
    constexpr std::size_t maxPlayers = 18;
    constexpr std::size_t addons = 32;
    constexpr std::size_t equalModRequired = 34;
    constexpr std::size_t password = 36;
    constexpr std::size_t state = 38;
    constexpr std::size_t os = 42;
    constexpr std::size_t firstPlayer = 44; // name of player k at 44 + 8k, then three values
    constexpr std::size_t playerStride = 8;
    constexpr std::size_t maxListedPlayers = 20;
} // namespace field

struct StatusTarget {
    std::string host;
    int port = kStatusPort;
};

// "host", "[IPv6]" or a bare IPv6 literal on defaultPort; "host:port" and "[IPv6]:port" with a
// port of 1 to 65535 on that port. Nothing for any other text with a colon (no host, no port, a
// port out of range).
std::optional<StatusTarget> hostAndPort(std::string_view text, int defaultPort);

// Where the server box's text sends the query: hostAndPort on port 2303 (the server browser
// writes "host:port" for servers whose query port is not 2303). Any other text is taken whole as
// the host.
StatusTarget statusTarget(const std::string& serverText, int defaultPort = kStatusPort);

// Sends request to the server the box's text names (see statusTarget) and waits at most 1000 ms.
// Returns the reply (UTF-8; the datagram is in the code page), empty when none came; throws
// platform::NetworkError when the exchange fails.
std::string QueryServerStatus(
    platform::UdpExchange& udp, const std::string& host, const std::string& request);

// Stores the pieces of reply into fields from entry 0 upwards (entry 0 starts with a NUL, so it
// is non-empty exactly when a piece was stored), at most 250; the text after the last backslash
// is dropped. Sets serveranswered to 1 for a non-empty reply, else 0. Each stored piece goes to
// onPiece, in order, when given. Entries not reached keep their text: the caller empties them
// before the exchange.
void SplitStatusReply(std::string_view reply, StatusFields& fields, std::uint8_t& serveranswered,
    const std::function<void(const std::string&)>& onPiece = {});

} // namespace monitor
