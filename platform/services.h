// SPDX-License-Identifier: GPL-3.0-or-later
// The platform services a program's forms are given through their constructors; tests hand in
// fakes (tests/support), main() hands in the Linux implementations.
#pragma once

namespace platform {

class PathResolver;
class Registry;
class ProgramStarter;
class MessageBoxes;
class GameProbe;
class HttpClient;
class Sound;       // sound.h: beeps and wave files
class UdpExchange; // udp.h: one datagram out, at most one back
class DesktopText; // osd.h: the on-screen text

struct Services {
    PathResolver* paths = nullptr;
    Registry* registry = nullptr;
    ProgramStarter* programs = nullptr;
    MessageBoxes* messages = nullptr;
    GameProbe* game = nullptr;
    HttpClient* http = nullptr;
    Sound* sound = nullptr;
    UdpExchange* udp = nullptr;
    DesktopText* osd = nullptr;
};

} // namespace platform
