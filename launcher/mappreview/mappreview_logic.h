// SPDX-License-Identifier: GPL-3.0-or-later
// The map preview without widgets: which picture file a mission name stands for, and the list of
// missions without a picture.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mappreview {

// Whether a mission name can name a picture in the briefings folder. The name comes from a
// remote server: one with a path separator or ".." names no file at all, and neither does one
// with a character that a Windows file name cannot hold (a colon, for example), so such a
// picture never exists, as in the game's own folders.
bool namesPicture(std::string_view mission);

// Whether a text holds a control character (CR, LF, tab and the rest below a blank). Such a
// remote text names no picture and never goes into a line file: a line break would add lines.
bool hasControlCharacter(std::string_view text);

// The path text of a mission's picture below the start folder:
// startdir + "\txt\briefings\" + mission + extension; none when the name names no file.
std::optional<std::string> picturePath(
    const std::string& startdir, const std::string& mission, std::string_view extension);

// The name without its first colon (only the first), as the label's double click looks it up.
std::string withoutFirstColon(std::string name);

// Appends one line (CR LF, in the code page) to a text file, creating it when it does not
// exist. Throws IoError.
void appendLine(const std::filesystem::path& file, const std::string& line);

// The mission whose picture the preview shows.
struct PreviewState {
    std::string previewmapname;
};

} // namespace mappreview
