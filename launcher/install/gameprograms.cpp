// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/install/gameprograms.h"

#include <algorithm>
#include <array>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace install {

namespace {

    // Dedicated servers: the one of 1.96 and the later patches, the retail releases before it.
    constexpr std::array<std::string_view, 4> kServerPrograms
        = { "OFPR_Server.exe", "ColdWarAssault_Server.exe", "ArmAResistance_Server.exe", "OFP_Server.exe" };
    // Settings programs; the retail release spells its second name in capitals.
    constexpr std::array<std::string_view, 4> kSettingsPrograms = { "FlashpointPreferences.exe",
        "OPFLASHPREFERENCES.EXE", "ColdWarAssaultPreferences.exe", "ArmAResistancePreferences.exe" };

    char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

    bool sameName(std::string_view a, std::string_view b)
    {
        return a.size() == b.size()
            && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
    }

    // The entries of one folder, listed once at the first name that is not there as written: a
    // game folder holds hundreds of mod folders, and a listing for each program's name was a good
    // part of the launcher's start.
    class FolderEntries {
    public:
        explicit FolderEntries(const fs::path& folder)
            : folder_(folder)
        {
        }
        std::optional<fs::path> find(std::string_view name)
        {
            std::error_code ec;
            if (fs::exists(folder_ / name, ec))
                return folder_ / name;
            if (!listed_) {
                listed_ = true;
                for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec))
                    names_.push_back(it->path().filename().string());
            }
            // Of names that differ only in case the first by byte order, whatever the listing order.
            const std::string* best = nullptr;
            for (const std::string& entry : names_)
                if (sameName(entry, name) && (!best || entry < *best))
                    best = &entry;
            if (!best)
                return std::nullopt;
            return folder_ / *best;
        }

    private:
        const fs::path& folder_;
        bool listed_ = false;
        std::vector<std::string> names_;
    };

    template <std::size_t N>
    std::optional<FoundProgram> firstOf(const fs::path& folder, const std::array<std::string_view, N>& names)
    {
        FolderEntries entries(folder);
        for (std::string_view name : names) {
            if (auto file = entries.find(name); file && fs::is_regular_file(*file))
                return FoundProgram { std::string(name), *file };
        }
        return std::nullopt;
    }

} // namespace

bool isGameProgram(std::string_view name)
{
    return std::ranges::any_of(kGamePrograms, [name](std::string_view p) { return sameName(p, name); });
}

bool isResistanceGame(std::string_view name)
{
    return sameName(name, kResistanceExe) || sameName(name, kColdWarAssaultExe)
        || sameName(name, kArmAResistanceExe);
}

std::string gameProgramName(std::string_view name)
{
    for (std::string_view p : kGamePrograms) {
        if (sameName(p, name))
            return std::string(p);
    }
    return std::string(name);
}

std::optional<fs::path> findEntry(const fs::path& folder, std::string_view name)
{
    return FolderEntries(folder).find(name);
}

std::vector<FoundProgram> findGamePrograms(const fs::path& folder)
{
    std::vector<FoundProgram> found;
    FolderEntries entries(folder);
    for (std::string_view name : kGamePrograms) {
        std::error_code ec;
        if (auto file = entries.find(name); file && fs::is_regular_file(*file, ec))
            found.push_back({ std::string(name), *file });
    }
    return found;
}

std::optional<FoundProgram> findServerProgram(const fs::path& folder)
{
    return firstOf(folder, kServerPrograms);
}

std::optional<FoundProgram> findSettingsProgram(const fs::path& folder)
{
    return firstOf(folder, kSettingsPrograms);
}

std::string noServerProgramMessage(const fs::path& folder)
{
    return "The game folder " + folder.string()
        + " holds no dedicated server (OFPR_Server.exe): install the server of your game's release there.";
}

std::string noSettingsProgramMessage(const fs::path& folder)
{
    return "The game folder " + folder.string()
        + " holds no settings program (FlashpointPreferences.exe): the game's own options menu sets the same.";
}

} // namespace install
