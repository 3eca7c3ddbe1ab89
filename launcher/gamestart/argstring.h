// SPDX-License-Identifier: GPL-3.0-or-later
// The game's argument string, composed from the start options, the chosen mod folders and,
// when joining, the server's address, port and password. Values go in exactly as they stand.
#pragma once

#include <cstdint>
#include <string>

namespace launcher {

struct ArgInputs {
    bool nosplash = false;
    bool addmod = false;
    bool window = false;
    bool server = false; // dedicated-server mode
    bool dplay = false;
    bool nosound = false;
    bool nomap = false;
    bool tl = false;
    bool client = false;
    bool localplay = true;
    std::string mods;
    std::string configfile;
    std::string port;
    std::string serverip;
    std::string srvpasswd;
    std::string exefile;
};

struct Composed {
    std::string modstring; // empty or beginning with a blank
    std::string cmd; // exefile + modstring
    std::string exefile; // "OFPR_Server.exe" in dedicated-server mode, else unchanged
};

Composed compose(const ArgInputs& in);

// Whether the next start plays locally, and whether joining a server is possible at all.
struct GameStartState {
    std::uint8_t localplay = 1;
    std::uint8_t onlineenabled = 1;
};

} // namespace launcher
