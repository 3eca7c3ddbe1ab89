// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/monitor/status_query.h"

#include "platform/codepage.h"
#include "platform/udp.h"

namespace monitor {

namespace {

    // A port of 1 to 65535 in decimal, or 0.
    int portNumber(std::string_view digits)
    {
        if (digits.empty() || digits.size() > 5)
            return 0;
        int port = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9')
                return 0;
            port = port * 10 + (c - '0');
        }
        return port <= 65535 ? port : 0;
    }

} // namespace

StatusTarget statusTarget(const std::string& serverText)
{
    const std::string_view t = serverText;
    if (t.size() > 2 && t.front() == '[') {
        const auto close = t.find("]:");
        if (close != std::string_view::npos && close > 1) {
            if (const int port = portNumber(t.substr(close + 2)))
                return { std::string(t.substr(1, close - 1)), port };
        }
        return { serverText, kStatusPort };
    }
    // Exactly one colon: an IPv6 literal has more, and stays whole.
    const auto colon = t.find(':');
    if (colon == std::string_view::npos || colon == 0 || t.find(':', colon + 1) != std::string_view::npos)
        return { serverText, kStatusPort };
    if (const int port = portNumber(t.substr(colon + 1)))
        return { std::string(t.substr(0, colon)), port };
    return { serverText, kStatusPort };
}

std::string QueryServerStatus(platform::UdpExchange& udp, const std::string& host, const std::string& request)
{
    const StatusTarget target = statusTarget(host);
    // Datagrams carry 8-bit text of the code page.
    return platform::decodeAnsi(
        udp.exchange(target.host, target.port, platform::encodeAnsi(request), kReplyTimeoutMs));
}

void SplitStatusReply(std::string_view reply, StatusFields& fields, std::uint8_t& serveranswered,
    const std::function<void(const std::string&)>& onPiece)
{
    serveranswered = 0;
    if (reply.empty())
        return;
    serveranswered = 1;
    std::string piece(1, '\0');
    std::size_t counter = 0;
    for (const char c : reply) {
        if (c != '\\') {
            piece += c;
            continue;
        }
        if (counter < kStatusFieldCount) {
            fields[counter] = piece;
            if (onPiece)
                onPiece(piece);
        }
        ++counter;
        piece.clear();
    }
}

} // namespace monitor
