// SPDX-License-Identifier: GPL-3.0-or-later
// The shell's folder copy as the generator uses it: a folder copied onto a destination folder.
#pragma once

#include <filesystem>
#include <string>

namespace missiongen {

// Copies every file and subfolder of `source` into `destination`, which must exist. Subfolders
// that exist there already are merged. A file whose name is taken is copied as "Copy of <name>"
// (then "Copy (2) of <name>", ...) when renameOnCollision, else it replaces the file there.
// Returns an empty text on success, else a message saying what could not be copied; it goes on
// with the other files after a failure.
std::string copyFolderContents(
    const std::filesystem::path& source, const std::filesystem::path& destination, bool renameOnCollision);

} // namespace missiongen
