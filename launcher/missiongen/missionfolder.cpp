// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/missiongen/missionfolder.h"

#include "platform/textfile.h"

#include <utility>

namespace missiongen {

// Turns a mission file's name into its path below the start folder and writes lines there.
// missionFolderSaver binds resolver and folder into one callable; it owns its copy of the folder
// text but only refers to the resolver, and the path is resolved anew at each save.
std::filesystem::path missionFilePath(
    const platform::PathResolver& paths, const std::string& startdir2, const std::string& name)
{
    return paths.resolve(startdir2 + "\\txt\\mission\\" + name);
}

void saveMissionFile(const platform::PathResolver& paths, const std::string& startdir2,
    const std::string& name, const Lines& lines)
{
    platform::writeLinesAtomic(missionFilePath(paths, startdir2, name), lines);
}

SaveFn missionFolderSaver(const platform::PathResolver& paths, std::string startdir2)
{
    return [&paths, dir = std::move(startdir2)](
               const std::string& name, const Lines& lines) { saveMissionFile(paths, dir, name, lines); };
}

} // namespace missiongen
