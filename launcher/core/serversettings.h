// SPDX-License-Identifier: GPL-3.0-or-later
// Addresses of the network services, kept in "txt\cfg\servers.ini" below the start folder:
//
//   # comment
//   updateBaseUrl=https://updates.example.org/zarn/
//   updateCaFile=txt\cfg\update-ca.pem
//   updateTimeoutMs=10000
//   shoutboxFileUrl=
//   shoutboxPostUrl=
//   codePage=1250
//
// Keys are matched without regard to letter case; blanks around keys and values are dropped.
// A missing file or key leaves the default: no address, which means the service is not used.
// The file is UTF-8 (plain ASCII in practice), as other Linux settings files are.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace launcher {

struct ServerSettings {
    std::string updateBaseUrl;   // folder holding version.txt; must end with "/"
    std::string updateCaFile;    // additional CA file (PEM), relative to the start folder or absolute
    long updateTimeoutMs = 10000; // bound for the whole version request
    std::string shoutboxFileUrl;
    std::string shoutboxPostUrl;
    // The code page of the 8-bit files when it is not the Wine prefix's (a decimal number; the
    // program checks that it knows it).
    std::optional<int> codePage;
};

// The settings file below the start folder, as a Windows-style relative path.
inline constexpr char serverSettingsFile[] = "txt\\cfg\\servers.ini";

ServerSettings parseServerSettings(std::string_view text);
// Missing or unreadable: the defaults.
ServerSettings readServerSettings(const std::filesystem::path& file);

} // namespace launcher
