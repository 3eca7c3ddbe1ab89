// SPDX-License-Identifier: GPL-3.0-or-later
// Requests to the update folder and the files they write, without any window.
#pragma once

#include "platform/http.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace launcher {
struct ServerSettings;
}
namespace platform {
class PathResolver;
}

namespace updater {

struct UpdateServer {
    std::string baseUrl;
    platform::HttpOptions smallRequest; // version.txt and the file lists: a bound for the whole request
    platform::HttpOptions download;     // files of any size: aborted when the transfer stalls
};

// The update folder of the settings file below startFolder (a path text). Throws
// platform::NetworkError when no address is set or it is not an https:// address: the files
// fetched here are programs that are started afterwards, so they come only over a checked
// connection.
UpdateServer updateServer(const launcher::ServerSettings& settings, const platform::PathResolver& paths,
                          const std::string& startFolder);
// Reads startFolder + "\txt\cfg\servers.ini" and does the same.
UpdateServer updateServer(const platform::PathResolver& paths, const std::string& startFolder);

// The progress of one transfer, called on the caller's thread.
struct TransferProgress {
    std::function<void(std::uint64_t expected)> begin; // the expected size; 0 while unknown
    std::function<void(std::uint64_t count)> work;
    std::function<void()> end; // also after a failure
};

class UpdateFolder {
public:
    UpdateFolder(platform::HttpClient& http, UpdateServer server);

    // A small text (version.txt, a file list). Throws platform::NetworkError.
    std::string fetchText(const std::string& name);
    // A file of any size, with progress. Throws platform::NetworkError.
    std::string fetch(const std::string& name, const TransferProgress& progress);

private:
    platform::HttpClient& http_;
    UpdateServer server_;
};

// Writes downloaded bytes atomically: a failure leaves the previous file whole. A file that
// replaces another keeps its mode; a new native program is made executable, so a fresh
// installation can start what it downloaded. Throws platform::IoError.
void writeDownloaded(const std::filesystem::path& target, const std::string& bytes);

} // namespace updater
