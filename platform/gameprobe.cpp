// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gameprobe.h"

#include <QString>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace platform {

namespace {

// The game's client programs (they open the game window); the dedicated server and the
// settings program do not.
constexpr std::array<std::string_view, 6> kClients = {
    "operationflashpoint.exe", "flashpointresistance.exe", "flashpointbeta.exe",
    "coldwarassault.exe",      "armaresistance.exe",      "ofp.exe",
};

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    return out;
}

std::string baseName(std::string_view path)
{
    std::size_t cut = path.find_last_of("\\/");
    return lower(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool isClientName(const std::string& name)
{
    for (std::string_view c : kClients) {
        if (name == c || name == c.substr(0, c.size() - 4))
            return true;
    }
    return false;
}

// The kernel keeps 15 characters of a program's name.
bool isClientComm(const std::string& comm)
{
    if (comm.empty())
        return false;
    for (std::string_view c : kClients) {
        if (comm == c.substr(0, 15) || comm == c.substr(0, c.size() - 4).substr(0, 15))
            return true;
    }
    return false;
}

std::string readSmall(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string data;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        data.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (data.size() > 65536)
            break;
    }
    return data;
}

bool isWineLoader(const std::string& name)
{
    return name == "wine" || name == "wine64" || name == "wine-preloader" || name == "wine64-preloader"
        || name == "start.exe";
}

} // namespace

ProcGameProbe::ProcGameProbe(fs::path procRoot)
    : procRoot_(std::move(procRoot))
{
}

bool ProcGameProbe::gameWindowExists() const
{
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(procRoot_, ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string comm = readSmall(entry.path() / "comm");
        if (!comm.empty() && comm.back() == '\n')
            comm.pop_back();
        if (isClientComm(lower(comm)))
            return true;
        // Wine shows the Windows path of the program as the first argument; a start through
        // the loader names it in a later one.
        const std::string cmdline = readSmall(entry.path() / "cmdline");
        std::size_t pos = 0;
        for (int arg = 0; arg < 3 && pos < cmdline.size(); ++arg) {
            std::size_t end = cmdline.find('\0', pos);
            std::string name = baseName(std::string_view(cmdline).substr(pos, end == std::string::npos ? std::string::npos : end - pos));
            if (isClientName(name))
                return true;
            if (!isWineLoader(name))
                break;
            if (end == std::string::npos)
                break;
            pos = end + 1;
        }
    }
    return false;
}

} // namespace platform
