// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any datagram split and read by position stays within the status fields.
#include "launcher/monitor/mission_state.h"
#include "launcher/monitor/player_list.h"
#include "launcher/monitor/status_query.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    monitor::StatusFields fields {};
    std::uint8_t answered = 0;
    std::size_t pieces = 0;
    monitor::SplitStatusReply(std::string_view(reinterpret_cast<const char*>(data), size), fields, answered,
        [&pieces](const std::string&) { ++pieces; });
    if (pieces > monitor::kStatusFieldCount)
        __builtin_trap();
    monitor::replyRows(fields);
    monitor::listPlayers(fields);
    monitor::findMissionState(fields[monitor::field::state]);
    return 0;
}
