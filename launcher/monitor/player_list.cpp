// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/monitor/player_list.h"

namespace monitor {

PlayerListing listPlayers(StatusFields& fields)
{
    PlayerListing out;
    // The last slot, k = 19, starts at 44 + 152 = 196; its fourth value at 202 is still within the
    // 250 fields.
    for (std::size_t k = 0; k < field::maxListedPlayers; ++k) {
        const std::size_t at = field::firstPlayer + field::playerStride * k;
        // A first name "0" means that the server lists nobody, whatever follows.
        if (fields[at].empty() || fields[field::firstPlayer] == "0")
            continue;
        ++out.listed;
        const bool dead = fields[at + 6] != "0";
        if (dead) {
            // Changes the caller's fields, so the line built below carries the mark. A second call
            // on the same fields would append it again.
            fields[at] += " (dead)";
            ++out.dead;
        }
        out.lines.push_back({ fields[at] + " | " + fields[at + 2] + " | " + fields[at + 4], dead });
    }
    return out;
}

std::vector<ReplyRow> replyRows(const StatusFields& fields)
{
    std::vector<ReplyRow> rows;
    // Stops at k = 248, whose partner is the last field, 249.
    for (std::size_t k = 2; k + 1 < kStatusFieldCount && !fields[k].empty(); k += 2)
        rows.push_back({ fields[k], std::to_string(k + 3) + " : " + fields[k + 1] });
    return rows;
}

} // namespace monitor
