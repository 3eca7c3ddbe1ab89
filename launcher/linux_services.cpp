// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/linux_services.h"

// Fills a table of pointers to its own members, apart from a given messages, so the table is valid
// only while this object lives; paths_ must stay declared before the members built from it.
LinuxServices::LinuxServices(platform::MessageBoxes* messages)
    : paths_(platform::PathResolver::fromEnvironment())
    , registry_(paths_.winePrefix())
    , programs_(paths_)
    , game_(paths_.winePrefix())
{
    services_.paths = &paths_;
    services_.registry = &registry_;
    services_.programs = &programs_;
    services_.messages = messages ? messages : &messages_;
    services_.game = &game_;
    services_.http = &http_;
    services_.sound = &sound_;
    services_.udp = &udp_;
    services_.osd = &osd_;
}
