// SPDX-License-Identifier: GPL-3.0-or-later
#include "updater/transfer.h"

#include "launcher/core/serversettings.h"
#include "launcher/core/startup.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "updater/updatelogic.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace updater {

namespace {

bool isAbsoluteText(const std::string& path)
{
    return (!path.empty() && (path[0] == '\\' || path[0] == '/')) || (path.size() >= 2 && path[1] == ':');
}

} // namespace

UpdateServer updateServer(const launcher::ServerSettings& settings, const platform::PathResolver& paths,
                          const std::string& startFolder)
{
    if (settings.updateBaseUrl.empty())
        throw platform::NetworkError(std::string("No update server is set (updateBaseUrl in ")
                                     + launcher::serverSettingsFile + ")");
    if (!launcher::isHttpsUrl(settings.updateBaseUrl))
        throw platform::NetworkError("The update address \"" + settings.updateBaseUrl
                                     + "\" is not an https:// address");
    UpdateServer server;
    server.baseUrl = settings.updateBaseUrl;
    if (!server.baseUrl.empty() && server.baseUrl.back() != '/')
        server.baseUrl += '/';

    platform::HttpOptions common;
    common.connectTimeoutMs = std::min(settings.updateTimeoutMs, common.connectTimeoutMs);
    if (!settings.updateCaFile.empty()) {
        const std::string& ca = settings.updateCaFile;
        common.caFile = paths.resolve(isAbsoluteText(ca) ? ca : startFolder + "\\" + ca).string();
    }
    server.smallRequest = common;
    server.smallRequest.totalTimeoutMs = settings.updateTimeoutMs;
    server.download = common;
    server.download.totalTimeoutMs = 0;
    server.download.lowSpeedLimitBytes = 1;
    // Whole seconds, rounded up without adding to the value: any positive setting is accepted.
    const long ms = settings.updateTimeoutMs;
    server.download.lowSpeedTimeS = std::max(1L, ms / 1000 + (ms % 1000 != 0 ? 1 : 0));
    return server;
}

UpdateServer updateServer(const platform::PathResolver& paths, const std::string& startFolder)
{
    const fs::path file = paths.resolve(startFolder + "\\" + launcher::serverSettingsFile);
    return updateServer(launcher::readServerSettings(file), paths, startFolder);
}

UpdateFolder::UpdateFolder(platform::HttpClient& http, UpdateServer server)
    : http_(http)
    , server_(std::move(server))
{
}

namespace {

// The platform's message, with the name of the file it is about.
template <class F>
std::string naming(const std::string& name, F&& request)
{
    try {
        return request();
    } catch (const platform::NetworkError& e) {
        throw platform::NetworkError(std::string(e.what()) + " (" + name + ")");
    }
}

} // namespace

std::string UpdateFolder::fetchText(const std::string& name)
{
    return naming(name, [&] { return http_.get(requestUrl(server_.baseUrl, name), server_.smallRequest).body; });
}

std::string UpdateFolder::fetch(const std::string& name, const TransferProgress& progress)
{
    struct EndGuard {
        const TransferProgress& p;
        ~EndGuard()
        {
            if (p.end)
                p.end();
        }
    } guard{progress};

    bool begun = false;
    std::uint64_t expected = 0;
    auto onProgress = [&](std::uint64_t received, std::uint64_t total) {
        if (!begun || total != expected) {
            begun = true;
            expected = total;
            if (progress.begin)
                progress.begin(total);
        }
        if (progress.work)
            progress.work(received);
        return true;
    };
    return naming(name, [&] { return http_.get(requestUrl(server_.baseUrl, name), server_.download, onProgress).body; });
}

void writeDownloaded(const fs::path& target, const std::string& bytes)
{
    std::error_code ec;
    const bool replaces = fs::exists(target, ec);
    platform::writeFileAtomic(target, bytes);
    if (!replaces && isNativeProgram(bytes)) {
        const fs::perms mode = fs::status(target, ec).permissions();
        fs::perms exec = fs::perms::none;
        if ((mode & fs::perms::owner_read) != fs::perms::none)
            exec |= fs::perms::owner_exec;
        if ((mode & fs::perms::group_read) != fs::perms::none)
            exec |= fs::perms::group_exec;
        if ((mode & fs::perms::others_read) != fs::perms::none)
            exec |= fs::perms::others_exec;
        fs::permissions(target, exec, fs::perm_options::add, ec);
        if (ec)
            throw platform::IoError("Cannot make \"" + target.string() + "\" executable. " + ec.message());
    }
}

} // namespace updater
