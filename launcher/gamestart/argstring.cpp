// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/gamestart/argstring.h"

namespace launcher {

// Appends the options in a fixed order, each with its own leading blank, so modstring can be
// joined directly to the executable name to form cmd.
Composed compose(const ArgInputs& in)
{
    Composed out;
    out.exefile = in.exefile;
    std::string& s = out.modstring;
    if (in.nosplash)
        s += " -nosplash";
    if (in.addmod)
        s += " -mod=" + in.mods;
    if (in.window)
        s += " -window";
    if (in.server) {
        s += " -config=" + in.configfile + " -port=" + in.port;
        if (in.dplay)
            s += " -dplay";
        out.exefile = "OFPR_Server.exe";
    }
    if (in.nosound)
        s += " -nosound";
    if (in.nomap)
        s += " -nomap";
    if (in.tl)
        s += " -tl";
    // Local play ignores client and srvpasswd. Otherwise the password is added whenever it is set,
    // even without "-connect".
    if (!in.localplay) {
        if (in.client)
            s += " -connect=" + in.serverip + " -port=" + in.port;
        if (!in.srvpasswd.empty())
            s += " -password=" + in.srvpasswd;
    }
    out.cmd = out.exefile + s;
    return out;
}

} // namespace launcher
