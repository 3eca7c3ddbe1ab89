// SPDX-License-Identifier: GPL-3.0-or-later
// Addresses of the servers to query: from the master, the HTTP list and the player's own list,
// cleaned (no port 0, no broadcast, multicast or unspecified address, no duplicate) and capped.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace browser {

constexpr int kDefaultQueryPort = 2303;
constexpr std::size_t kMaxServers = 5000;

struct ServerAddress {
    std::string host; // a numeric IPv4 or IPv6 address; a name only from the player's own list
    int queryPort = kDefaultQueryPort;
    bool own = false; // from the player's own server list

    bool operator==(const ServerAddress& o) const { return host == o.host && queryPort == o.queryPort; }
    // "host" when the query port is 2303, else "host:port" ("[v6]:port" for IPv6): the text the
    // server box takes for it.
    std::string serverBoxText() const;
    // "host:port" ("[v6]:port"), always with the port.
    std::string text() const;
};

// Whether a server may be queried: a port of 1 to 65535 and, for a numeric address, neither
// broadcast, multicast nor unspecified. Names pass (they come from the player).
bool queryable(const ServerAddress& a);

// "a.b.c.d:port" or "[v6]:port" with a numeric address and a decimal port as it stands (0 to
// 65535); nothing for any other text.
std::optional<ServerAddress> parseNumericAddress(std::string_view text);

// Lines "a.b.c.d:port" (or "[v6]:port") with the GAME port; the query port is one above.
// Blank lines, comments ('#') and lines that are no such address are skipped.
std::vector<ServerAddress> parseServerListText(std::string_view text);

// The player's own list (the server box's entries): every text as the server box takes it.
std::vector<ServerAddress> parseOwnServers(const std::vector<std::string>& lines);

struct AssembledList {
    std::vector<ServerAddress> servers;
    std::size_t dropped = 0; // not queryable or duplicates
    std::size_t leftOff = 0; // beyond the cap
};

// The own servers first (always kept unless unqueryable or repeated), then the others, without
// duplicates, at most cap in all.
AssembledList assembleServers(const std::vector<ServerAddress>& own, const std::vector<ServerAddress>& listed,
    std::size_t cap = kMaxServers);

// "host:port" of a master setting ("master.example.org:28900", "[::1]:28900"; no port: 28900).
// Empty (port 0) for an empty setting and for a text that is no such address.
struct HostPort {
    std::string host;
    int port = 0;
};
HostPort parseMasterAddress(std::string_view setting);

} // namespace browser
