// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/netaddr.h"

#include "platform/errors.h"

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>

namespace platform {

namespace {

    // Turns a host text and a port into sockaddr_storage values, and measures, prints and compares
    // such values. resolveIPv4First tries literalAddress before it asks getaddrinfo, and both put
    // the port in through setPort, which picks the field by ss_family. The family must therefore
    // be set before setPort runs, since any other family leaves the storage unchanged. No state is
    // kept between calls.
    void setPort(sockaddr_storage& a, int port)
    {
        const auto net = htons(static_cast<uint16_t>(port));
        if (a.ss_family == AF_INET)
            reinterpret_cast<sockaddr_in&>(a).sin_port = net;
        else if (a.ss_family == AF_INET6)
            reinterpret_cast<sockaddr_in6&>(a).sin6_port = net;
    }

} // namespace

std::optional<sockaddr_storage> literalAddress(const std::string& host, int port)
{
    // Both references view this one zeroed storage, so fields that are not set below stay zero.
    sockaddr_storage out {};
    auto& in = reinterpret_cast<sockaddr_in&>(out);
    auto& in6 = reinterpret_cast<sockaddr_in6&>(out);
    if (inet_pton(AF_INET, host.c_str(), &in.sin_addr) == 1)
        in.sin_family = AF_INET;
    else if (inet_pton(AF_INET6, host.c_str(), &in6.sin6_addr) == 1)
        in6.sin6_family = AF_INET6;
    else
        return std::nullopt;
    setPort(out, port);
    return out;
}

std::vector<sockaddr_storage> resolveIPv4First(const std::string& host, int port)
{
    if (auto literal = literalAddress(host, port))
        return { *literal };
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM; // one entry per address, not one per socket type
    addrinfo* found = nullptr;
    // No service is passed, so the port is written into each copy afterwards.
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0)
        throw NetworkError("Host not found: " + host + " (" + ::gai_strerror(rc) + ")");
    std::vector<sockaddr_storage> out;
    // One pass per family puts IPv4 first and keeps the lookup's order within a family: v6 A, v4
    // B, v4 C becomes B, C, A.
    for (const int want : { AF_INET, AF_INET6 }) {
        for (const addrinfo* ai = found; ai; ai = ai->ai_next) {
            // The length check keeps the memcpy below inside the storage.
            if (ai->ai_family != want || ai->ai_addrlen > sizeof(sockaddr_storage))
                continue;
            sockaddr_storage a {};
            std::memcpy(&a, ai->ai_addr, ai->ai_addrlen);
            setPort(a, port);
            out.push_back(a);
        }
    }
    ::freeaddrinfo(found);
    // Reached when the lookup succeeded but gave no usable entry; the list is already freed before
    // the throw.
    if (out.empty())
        throw NetworkError("Host not found: " + host + " (no IPv4 or IPv6 address)");
    return out;
}

socklen_t addressLength(const sockaddr_storage& a)
{
    if (a.ss_family == AF_INET)
        return sizeof(sockaddr_in);
    if (a.ss_family == AF_INET6)
        return sizeof(sockaddr_in6);
    return 0;
}

std::string addressText(const sockaddr_storage& a)
{
    // Sized for the longest IPv6 text, which also holds any IPv4 one.
    char host[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(a);
        inet_ntop(AF_INET, &in.sin_addr, host, sizeof host);
        return std::string(host) + ":" + std::to_string(ntohs(in.sin_port));
    }
    if (a.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(a);
        inet_ntop(AF_INET6, &in6.sin6_addr, host, sizeof host);
        // The brackets keep the port's colon apart from those of the address, as in [::1]:80.
        return "[" + std::string(host) + "]:" + std::to_string(ntohs(in6.sin6_port));
    }
    return {};
}

bool sameAddress(const sockaddr_storage& a, const sockaddr_storage& b)
{
    if (a.ss_family != b.ss_family)
        return false;
    if (a.ss_family == AF_INET) {
        const auto& x = reinterpret_cast<const sockaddr_in&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in&>(b);
        // Both sides are in network byte order, so they compare without conversion.
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    if (a.ss_family == AF_INET6) {
        const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
        // Flow information and scope id take no part in the comparison.
        return x.sin6_port == y.sin6_port && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
    }
    // Two addresses of the same other family count as different.
    return false;
}

} // namespace platform
