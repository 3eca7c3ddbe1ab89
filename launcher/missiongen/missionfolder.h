// SPDX-License-Identifier: GPL-3.0-or-later
// Where the writers' files land: <Startdir2>\txt\mission\<name>, resolved as the platform does.
#pragma once

#include "launcher/missiongen/writers.h"
#include "platform/paths.h"

#include <filesystem>
#include <string>

namespace missiongen {

// The native path of <startdir2>\txt\mission\<name>; name may carry folder parts.
std::filesystem::path missionFilePath(
    const platform::PathResolver& paths, const std::string& startdir2, const std::string& name);

// Writes lines with CR LF there, replacing an existing file; throws platform::IoError when the
// file cannot be created (for example when the mission work folder is missing).
void saveMissionFile(const platform::PathResolver& paths, const std::string& startdir2,
    const std::string& name, const Lines& lines);

// A SaveFn for the operations of writers.h. `paths` must outlive it.
SaveFn missionFolderSaver(const platform::PathResolver& paths, std::string startdir2);

} // namespace missiongen
