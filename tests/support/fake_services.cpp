// SPDX-License-Identifier: GPL-3.0-or-later
#include "fake_services.h"

#include "platform/errors.h"

namespace fakes {

platform::HttpResponse ScriptedHttp::get(const std::string& url, const platform::HttpOptions& options,
    const std::function<bool(std::uint64_t, std::uint64_t)>& /*progress*/)
{
    urls.push_back(url);
    lastOptions = options;
    if (fail)
        throw platform::NetworkError("Socket Error # 10061 Connection refused.");
    return { 200, body };
}

std::string SilentUdp::exchange(
    const std::string& host, int port, const std::string& request, int /*timeoutMs*/)
{
    sent.push_back(host + ":" + std::to_string(port) + " " + request);
    return {};
}

FakeServices::FakeServices(const std::filesystem::path& prefix)
    : paths(std::make_unique<platform::PathResolver>(prefix))
{
    // As the offscreen desktop of the tests is: no tray shows, no session bus delivers.
    tray.trayAvailable = false;
    session.startResult = false;
}

platform::Services FakeServices::services()
{
    platform::Services s;
    s.paths = paths.get();
    s.registry = &registry;
    s.programs = &programs;
    s.messages = &boxes;
    s.game = &probe;
    s.http = &http;
    s.sound = &sound;
    s.udp = &udp;
    s.osd = &osd;
    s.tray = &tray;
    s.session = &session;
    return s;
}

} // namespace fakes
