// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher's program-wide values. They live for the whole run and start anew at each start;
// the main window holds one instance and every subsystem reaches it through state().
#pragma once

#include "launcher/appversion.h"
#include "launcher/core/serversettings.h"

#include <array>
#include <cstdint>
#include <string>

class QWidget;

namespace launcher {

struct LauncherState {
    std::string appversion = launcher::appversion;
    QWidget* mainwindowhandle = nullptr;
    bool sessionnotifyregistered = false;
    std::string windowsfolder;

    std::uint8_t localplay = 1;
    std::uint8_t onlineenabled = 1;
    std::uint8_t serveranswered = 0;
    std::uint8_t aloneflag = 1;
    std::uint8_t joinprepared = 0;
    std::uint8_t favouritemaprunning = 0;
    std::string gamerunning = "0";

    std::string missionstate;
    std::string missionstatecaption;
    std::uint8_t playercount = 0;
    std::uint8_t deadcount = 0;

    // The minute clock of the tray tip.
    std::int32_t stateseconds = 1;
    std::int32_t stateminutecount = 0;
    std::string stateminutes;

    std::array<std::string, 250> statusfields{};
    std::string refreshtarget;
    std::string previewmapname;
    std::uint8_t shoutboxenabled = 0;

    std::string alarmsoundfile;
    std::string beepfrequency;
    std::string beepduration;
    std::array<std::string, 40> optionlines{};

    // Addresses of the network services, read at start-up from the server settings file.
    ServerSettings servers;
};

} // namespace launcher
