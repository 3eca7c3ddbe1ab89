// SPDX-License-Identifier: GPL-3.0-or-later
// The favourite missions without widgets: the known maps offered by the briefing pictures and
// the favourites file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace favourites {

// Names of the entries of a folder that end in ".jpg" (letter case ignored, as the game's file
// system does), sorted as that file system lists them: without regard to case. A missing folder
// lists nothing. Names are the programs' 8-bit text.
std::vector<std::string> listBriefingPictures(const std::filesystem::path& folder);

// A known map per picture: its file name without the last four characters; a name of four
// characters or fewer gives an empty entry.
std::vector<std::string> knownMaps(const std::vector<std::string>& pictureNames);

// The favourites file's non-empty lines in order; a file that does not open gives none.
std::vector<std::string> readFavourites(const std::filesystem::path& file);

} // namespace favourites
