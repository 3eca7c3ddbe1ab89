// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/mappreview/mappreview_logic.h"

#include "platform/codepage.h"
#include "platform/errors.h"

#include <algorithm>
#include <fstream>

namespace mappreview {

// Turns a mission name into the path of its picture and appends lines to a text file.
// picturePath() builds a path only from a name that namesPicture() accepts. appendLine() does not
// test its text, so a caller has to keep line breaks out with hasControlCharacter() beforehand.
bool hasControlCharacter(std::string_view text)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control characters.
    return std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool namesPicture(std::string_view mission)
{
    // Two dots in a row are refused anywhere, so "a..b" fails too; an empty name passes.
    if (mission.find("..") != std::string_view::npos || hasControlCharacter(mission))
        return false;
    for (char c : mission) {
        switch (c) {
        case '\\':
        case '/':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            return false;
        default:
            break;
        }
    }
    return true;
}

std::optional<std::string> picturePath(
    const std::string& startdir, const std::string& mission, std::string_view extension)
{
    if (!namesPicture(mission))
        return std::nullopt;
    return startdir + "\\txt\\briefings\\" + mission + std::string(extension);
}

std::string withoutFirstColon(std::string name)
{
    // "a:b:c" becomes "ab:c"; a name without a colon comes back unchanged.
    if (const auto at = name.find(':'); at != std::string::npos)
        name.erase(at, 1);
    return name;
}

void appendLine(const std::filesystem::path& file, const std::string& line)
{
    std::ofstream out(file, std::ios::out | std::ios::app | std::ios::binary);
    if (!out)
        throw platform::IoError("Cannot open file \"" + file.string() + "\" for appending.");
    out << platform::encodeAnsi(line) << "\r\n";
    // Closing flushes the buffer, so a write that fails only then still shows in the test below.
    out.close();
    if (!out)
        throw platform::IoError("Cannot write to file \"" + file.string() + "\".");
}

} // namespace mappreview
