// SPDX-License-Identifier: GPL-3.0-or-later
// Mod folders of the game folder and the marks that choose them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

// Direct subfolders of gameFolder that hold a subfolder "addons", "dta" or "bin" (letter case
// ignored), except "Res" in any letter case. The order is stable between runs (names compared
// without regard to letter case, then byte-wise), because the mod marks file is positional.
// A missing or unreadable game folder lists nothing.
std::vector<std::string> listModFolders(const std::filesystem::path& gameFolder);

// The mod marks file applied to the marks: entry i takes line i, "1" ticks, "0" unticks, any
// other text (a missing line included) leaves the mark.
void applyMarkLines(std::vector<bool>& marks, const std::vector<std::string>& lines);

// The server mod file applied: every entry whose name equals one of the lines exactly is ticked,
// every other entry unticked.
std::vector<bool> marksFromNames(
    const std::vector<std::string>& names, const std::vector<std::string>& lines);

// The names of the ticked entries, in list order.
std::vector<std::string> tickedNames(const std::vector<std::string>& names, const std::vector<bool>& marks);

struct ModSelection {
    std::string mods; // ticked names joined by ";"
    bool addmod = false;
    std::string anzahl; // "available: N chosen: M"
};
ModSelection selectMods(const std::vector<std::string>& names, const std::vector<bool>& marks);

// The server mod file's name "<server>.mod", or nullopt when the server text cannot name a file
// of the cfg folder (a path separator, "..", a control character, or a character that a
// Windows file name may not hold).
std::optional<std::string> serverModFileName(const std::string& server);

} // namespace launcher
