// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/tzarn_start.h"

#include "platform/gameprobe.h"
#include "platform/http.h"
#include "platform/messagebox.h"
#include "platform/osd.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sound.h"
#include "platform/udp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The program title; not a display name, which Qt would append to every window title.
    QApplication::setApplicationName(QStringLiteral("Zarn-Start v4.0.5.3b"));

    platform::PathResolver paths = platform::PathResolver::fromEnvironment();
    platform::WineRegistry registry(paths.winePrefix());
    platform::LinuxProgramStarter programs(paths);
    platform::QtMessageBoxes messages;
    platform::ProcGameProbe game;
    platform::CurlHttpClient http;
    platform::AlsaSound sound;
    platform::PosixUdpExchange udp;
    platform::OverlayDesktopText osd;

    platform::Services services;
    services.paths = &paths;
    services.registry = &registry;
    services.programs = &programs;
    services.messages = &messages;
    services.game = &game;
    services.http = &http;
    services.sound = &sound;
    services.udp = &udp;
    services.osd = &osd;

    TZARN_START window(services);
    window.FormCreate();
    if (window.ended())
        return 0;
    window.createSecondaryWindowsWhenShown();
    window.show();
    return app.exec();
}
