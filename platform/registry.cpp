// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/registry.h"

#include "platform/regfile.h"
#include "platform/text.h"

#include <QString>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::u16string fromCp1252(std::string_view s) { return toQt(s).toStdU16String(); }

bool readWhole(const fs::path& file, std::string& out)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = std::move(ss).str();
    return true;
}

} // namespace

WineRegistry::WineRegistry(fs::path prefix)
    : prefix_(std::move(prefix))
{
}

std::optional<std::string> WineRegistry::readString(Hive hive, std::string_view key, std::string_view name) const
{
    std::string text;
    if (!readWhole(prefix_ / (hive == Hive::LocalMachine ? "system.reg" : "user.reg"), text))
        return std::nullopt;

    std::vector<std::string> candidates{foldRegKey(fromCp1252(key))};
    // 32-bit programs of a 64-bit prefix see HKLM\Software through Wow6432Node.
    const std::string software = "software\\";
    if (hive == Hive::LocalMachine && candidates[0].rfind(software, 0) == 0
        && candidates[0].rfind("software\\wow6432node", 0) != 0) {
        candidates.push_back("software\\wow6432node\\" + candidates[0].substr(software.size()));
    }

    RegFile file = parseRegFile(text, [&](const std::string& k) {
        for (const std::string& c : candidates) {
            if (c == k)
                return true;
        }
        return false;
    });
    if (file.win64 && candidates.size() == 2)
        std::swap(candidates[0], candidates[1]);

    const std::string wantedName = foldRegName(fromCp1252(name));
    for (const std::string& k : candidates) {
        auto keyIt = file.keys.find(k);
        if (keyIt == file.keys.end())
            continue;
        auto valueIt = keyIt->second.find(wantedName);
        if (valueIt == keyIt->second.end())
            continue;
        std::u16string value;
        if (regValueText(valueIt->second, value))
            return fromQt(QString::fromStdU16String(value));
    }
    return std::nullopt;
}

} // namespace platform
