// SPDX-License-Identifier: GPL-3.0-or-later
// The player list of a status reply and the reply view of its key/value pairs.
#pragma once

#include "launcher/monitor/status_query.h"

#include <cstdint>
#include <string>
#include <vector>

namespace monitor {

struct PlayerLine {
    std::string text; // name, " | ", second value, " | ", third value
    bool dead; // shown in red
};

struct PlayerListing {
    std::vector<PlayerLine> lines;
    int listed = 0;
    std::uint8_t dead = 0;
};

// Lists the first 20 player slots with a name (none when the first name is "0"). A player whose
// fourth value is not "0" counts as dead and gets " (dead)" appended to its name in fields.
PlayerListing listPlayers(StatusFields& fields);

// Reply view rows: for k = 2, 4, ... while piece k is non-empty: piece k and "k+3 : piece k+1".
struct ReplyRow {
    std::string key;
    std::string value;
};
std::vector<ReplyRow> replyRows(const StatusFields& fields);

} // namespace monitor
