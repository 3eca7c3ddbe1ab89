// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/monitor/status_query.h"

#include "platform/codepage.h"
#include "platform/udp.h"

namespace monitor {

std::string QueryServerStatus(platform::UdpExchange& udp, const std::string& host, const std::string& request)
{
    // Datagrams carry 8-bit text of the code page.
    return platform::decodeAnsi(udp.exchange(host, kStatusPort, platform::encodeAnsi(request), kReplyTimeoutMs));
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
