// SPDX-License-Identifier: GPL-3.0-or-later
// bench_status_query HOST: one status query with the launcher's own exchange and split, as a
// program of its own, so that it can be timed against quakestat process for process. Prints
// the server line and one line per listed player, comma-separated.
#include "launcher/monitor/status_query.h"
#include "platform/errors.h"
#include "platform/udp.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_status_query HOST\n");
        return 2;
    }
    const std::string host = argv[1];
    platform::PosixUdpExchange udp;
    std::string reply;
    try {
        reply = monitor::QueryServerStatus(udp, host, std::string(monitor::kStatusRequest));
    } catch (const platform::NetworkError& e) {
        std::printf("OFPS,%s,DOWN,%s\n", host.c_str(), e.what());
        return 0;
    }
    monitor::StatusFields f {};
    std::uint8_t answered = 0;
    monitor::SplitStatusReply(reply, f, answered);
    namespace fld = monitor::field;
    if (f[fld::presence].empty()) {
        std::printf("OFPS,%s,TIMEOUT\n", host.c_str());
        return 0;
    }
    std::printf("OFPS,%s,%s,%s,%s,%s,%s\n", host.c_str(), f[fld::hostname].c_str(), f[fld::island].c_str(),
        f[fld::mission].c_str(), f[fld::maxPlayers].c_str(), f[fld::players].c_str());
    for (std::size_t k = 0; k < fld::maxListedPlayers; ++k) {
        const std::size_t at = fld::firstPlayer + k * fld::playerStride;
        if (f[at].empty())
            break;
        std::printf("%s,%s,%s,%s\n", f[at].c_str(), f[at + 2].c_str(), f[at + 4].c_str(), f[at + 6].c_str());
    }
    return 0;
}
