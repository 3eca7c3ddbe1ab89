// SPDX-License-Identifier: GPL-3.0-or-later
// The master's answers and the HTTP list under libFuzzer: any bytes, in any pieces, end in a
// list or a failure, never past the bounds.
#include "launcher/browser/master_protocol.h"
#include "launcher/browser/server_list.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    browser::MasterSession session;
    session.feed("\\basic\\\\secure\\ABCDEF");
    session.takeOutput();
    // The first byte chooses how the rest is cut into pieces.
    const std::size_t piece = size ? 1 + data[0] % 64 : 1;
    for (std::size_t at = size ? 1 : 0; at < size; at += piece)
        session.feed(bytes.substr(at, piece));
    session.closed();
    browser::MasterSession greeting;
    greeting.feed(bytes);
    greeting.closed();
    const auto listed = browser::parseServerListText(bytes);
    browser::assembleServers({}, listed, 100);
    return 0;
}
