// SPDX-License-Identifier: GPL-3.0-or-later
// Socket addresses of a host and port: literals, name lookups with IPv4 first, their text and
// their comparison.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {

// host as an IPv4 or IPv6 literal (taken whole) with port; nothing for a name.
std::optional<sockaddr_storage> literalAddress(const std::string& host, int port);

// Every address of host with port: the literal itself, or what getaddrinfo finds, its IPv4
// addresses first (game servers listen there; a name that also has an IPv6 address would
// otherwise be asked there and never answer). Blocks in getaddrinfo for a name.
// Throws NetworkError "Host not found: host (reason)" when there is none.
std::vector<sockaddr_storage> resolveIPv4First(const std::string& host, int port);

// The length of a's sockaddr for its family (0 for another family).
socklen_t addressLength(const sockaddr_storage& a);

// "a.b.c.d:port" or "[v6]:port".
std::string addressText(const sockaddr_storage& a);

// Same family, address and port.
bool sameAddress(const sockaddr_storage& a, const sockaddr_storage& b);

} // namespace platform
