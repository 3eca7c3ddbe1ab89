// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/favourites/favourites_logic.h"

#include "platform/errors.h"
#include "platform/text.h"
#include "platform/textfile.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace favourites {

namespace {

    // Supplies the mission names for the favourites window from two places: the picture files in a
    // folder and the lines of a saved file. Picture names are listed and sorted first, then
    // knownMaps cuts their extensions off. Letter case is folded for A to Z only, so other bytes
    // compare as they are.
    char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

    bool endsWithJpg(const std::string& name)
    {
        static const std::string ext = ".jpg";
        if (name.size() < ext.size())
            return false;
        for (std::size_t i = 0; i < ext.size(); ++i) {
            if (lower(name[name.size() - ext.size() + i]) != ext[i])
                return false;
        }
        return true;
    }

    bool lessNoCase(const std::string& a, const std::string& b)
    {
        // The unsigned comparison puts bytes from 0x80 up after the ASCII letters, whether or not
        // char is signed.
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(lower(x)) < static_cast<unsigned char>(lower(y));
        });
    }

} // namespace

std::vector<std::string> listBriefingPictures(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // With an error_code a missing folder or a failing read does not throw; the names collected so
    // far are returned.
    fs::directory_iterator it(folder, ec);
    if (ec)
        return names;
    // Entries of any kind, as a listing of "*.jpg" of any attribute gives them.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const std::string name = platform::fromQt(QFile::decodeName(it->path().filename().c_str()));
        if (endsWithJpg(name))
            names.push_back(name);
    }
    // Names that differ only in case count as equal here and keep the order in which the folder
    // gave them.
    std::stable_sort(names.begin(), names.end(), lessNoCase);
    return names;
}

std::vector<std::string> knownMaps(const std::vector<std::string>& pictureNames)
{
    std::vector<std::string> maps;
    maps.reserve(pictureNames.size());
    // "desert.jpg" becomes "desert". A bare ".jpg" gives an empty entry instead of being left out,
    // so entry i still belongs to picture i.
    for (const std::string& n : pictureNames)
        maps.push_back(n.size() > 4 ? n.substr(0, n.size() - 4) : std::string());
    return maps;
}

std::vector<std::string> readFavourites(const fs::path& file)
{
    std::vector<std::string> lines;
    try {
        lines = platform::readLines(file);
    } catch (const platform::IoError&) {
        return {};
    }
    // Blank lines would otherwise show up as empty rows in the list.
    std::erase_if(lines, [](const std::string& l) { return l.empty(); });
    return lines;
}

} // namespace favourites
