// SPDX-License-Identifier: GPL-3.0-or-later
// Listing the mission files of one folder that match a search text.
#pragma once

#include "missionsearch/missionmatch.h"

#include <filesystem>
#include <string>
#include <vector>

namespace missionsearch {

// Names (native bytes, no folder) of the regular files directly in folder that the matcher
// accepts, in the order the file system returns them. Folders, other non-regular entries and
// hidden files (names starting with ".") are skipped. A missing or unreadable folder gives an
// empty list. The folder is read once per call, nothing is cached.
std::vector<std::string> listMatching(const std::filesystem::path& folder, const MissionMatcher& matcher);

} // namespace missionsearch
