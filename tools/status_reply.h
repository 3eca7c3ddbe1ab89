// SPDX-License-Identifier: GPL-3.0-or-later
// What the status responder says: a server description and the GameSpy "\status\" reply an
// Operation Flashpoint server builds from it.
#pragma once

#include <sys/socket.h>

#include <optional>
#include <string>
#include <vector>

namespace responder {

struct Player {
    std::string name;
    std::string team;
    std::string score = "0";
    std::string deaths = "0";
};

// One step of a state cycle: the state code, how long it lasts, and how many of the listed
// players are on the server meanwhile (-1: all).
struct Step {
    std::string state;
    int seconds = 10;
    int players = -1;
};

enum class Mode { Normal, Silent, Late, Garbage, Oversize };

struct Description {
    std::string gamename = "opflashr";
    std::string gamever = "1.96";
    std::string hostname = "Zarn test server";
    std::string hostport = "2302";
    std::string island = "Noe";
    std::string mission = "Demo Attack";
    std::string maxplayers = "16";
    std::string gamemode = "openplaying";
    std::string mod = "RES";
    std::string state = "14";
    std::string platform = "win";
    std::string password = "0";
    std::string equalModRequired = "0";
    std::string numplayers; // empty: the number of players on the server
    std::vector<Player> players;
    std::vector<Step> cycle; // empty: the state above, all players, for ever
    Mode mode = Mode::Normal;
    int delayMs = 1500; // for Mode::Late
    int oversizeBytes = 9000;
};

// "key=value" lines ('#' starts a comment); throws std::runtime_error with the line number on a
// line it does not understand. Keys are those of setOption.
void readDescription(const std::string& text, Description& d);
// One setting by name (hostname, gamever, island, mission, maxplayers, numplayers, mod, state,
// platform, hostport, gamemode, password, equalModRequired, player "name;team;score;deaths", cycle
// "state:seconds[:players],...", mode, delay, oversize). Throws std::runtime_error on an unknown key or a bad
// value.
void setOption(Description& d, const std::string& key, const std::string& value);

// The state code and player count in effect after elapsedMs.
Step stepAt(const Description& d, long long elapsedMs);

// The reply datagram for the query number queryId at that step.
std::string buildReply(const Description& d, const Step& step, int queryId);

// What a server in d's mode sends for the query number queryId, and how long after the query;
// nothing for a silent server.
struct Reply {
    std::string bytes;
    int delayMs = 0;
};
std::optional<Reply> replyFor(const Description& d, const Step& step, int queryId);

// Deterministic noise without any backslash, so a client finds no fields in it.
std::string garbage(int queryId);

// The socket address of a numeric IPv4 or IPv6 address; 0 when the text is neither.
socklen_t socketAddress(const std::string& text, int port, sockaddr_storage& addr);
// Whether a is in 127.0.0.0/8 or is ::1: the helpers serve nothing else.
bool isLoopback(const sockaddr_storage& a);
// Whether the process pid has ended (the helpers' --watch-pid).
bool processGone(long pid);

} // namespace responder
