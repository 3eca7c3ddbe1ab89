// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/gamestart/modlist.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace launcher {

namespace fs = std::filesystem;

namespace {

std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A subfolder "addons", "dta" or "bin" in any letter case. The exact spellings are tried
// first; only a folder without them is read.
bool isModFolder(const fs::path& dir)
{
    std::error_code ec;
    for (const char* exact : {"addons", "dta", "bin", "Addons", "AddOns", "ADDONS", "Dta", "DTA", "Bin", "BIN"})
        if (fs::is_directory(dir / exact, ec))
            return true;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = upper(it->path().filename().string());
        if ((name == "ADDONS" || name == "DTA" || name == "BIN") && it->is_directory(ec))
            return true;
    }
    return false;
}

} // namespace

std::vector<std::string> listModFolders(const fs::path& gameFolder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(gameFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code dec;
        if (!it->is_directory(dec))
            continue;
        std::string name = it->path().filename().string();
        if (upper(name) == "RES")
            continue;
        if (isModFolder(it->path()))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string ua = upper(a), ub = upper(b);
        return ua != ub ? ua < ub : a < b;
    });
    return names;
}

void applyMarkLines(std::vector<bool>& marks, const std::vector<std::string>& lines)
{
    for (std::size_t i = 0; i < marks.size() && i < lines.size(); ++i) {
        if (lines[i] == "1")
            marks[i] = true;
        else if (lines[i] == "0")
            marks[i] = false;
    }
}

std::vector<bool> marksFromNames(const std::vector<std::string>& names, const std::vector<std::string>& lines)
{
    std::vector<bool> marks(names.size(), false);
    for (std::size_t i = 0; i < names.size(); ++i)
        marks[i] = std::find(lines.begin(), lines.end(), names[i]) != lines.end();
    return marks;
}

std::vector<std::string> tickedNames(const std::vector<std::string>& names, const std::vector<bool>& marks)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < names.size() && i < marks.size(); ++i)
        if (marks[i])
            out.push_back(names[i]);
    return out;
}

ModSelection selectMods(const std::vector<std::string>& names, const std::vector<bool>& marks)
{
    ModSelection sel;
    std::size_t count = 0;
    for (const std::string& n : tickedNames(names, marks)) {
        sel.mods += n + ";";
        ++count;
    }
    sel.addmod = count > 0;
    sel.anzahl = "available: " + std::to_string(names.size()) + " chosen: " + std::to_string(count);
    if (!sel.mods.empty())
        sel.mods.pop_back();
    return sel;
}

std::optional<std::string> serverModFileName(const std::string& server)
{
    if (server.find("..") != std::string::npos)
        return std::nullopt;
    for (unsigned char c : server) {
        if (c < 0x20 || c == 0x7f)
            return std::nullopt;
        switch (c) {
        case '/': case '\\': case '<': case '>': case ':': case '"': case '|': case '?': case '*':
            return std::nullopt;
        default:
            break;
        }
    }
    return server + ".mod";
}

} // namespace launcher
