// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gameprobe.h"

#include "platform/paths.h"

#include <QString>
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

    // The game's client programs (they open the game window); the dedicated server and the
    // settings program do not.
    constexpr std::array<std::string_view, 6> kClients = {
        "operationflashpoint.exe",
        "flashpointresistance.exe",
        "flashpointbeta.exe",
        "coldwarassault.exe",
        "armaresistance.exe",
        "ofp.exe",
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
        return std::ranges::any_of(
            kClients, [&name](std::string_view c) { return name == c || name == c.substr(0, c.size() - 4); });
    }

    // The kernel keeps 15 characters of a program's name.
    bool isClientComm(const std::string& comm)
    {
        if (comm.empty())
            return false;
        return std::ranges::any_of(kClients, [&comm](std::string_view c) {
            return comm == c.substr(0, 15) || comm == c.substr(0, c.size() - 4).substr(0, 15);
        });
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

    // The whole environment block of a process, or none when it cannot be read.
    std::optional<std::string> readEnvironment(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::string data;
        char buffer[4096];
        // The kernel bounds the block (a few MiB at most); stop well past that.
        while (
            data.size() < (std::size_t { 16 } << 20) && (in.read(buffer, sizeof buffer) || in.gcount() > 0))
            data.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (in.bad())
            return std::nullopt;
        return data;
    }

    std::optional<std::string> variable(const std::string& environment, std::string_view name)
    {
        std::size_t pos = 0;
        while (pos < environment.size()) {
            std::size_t end = environment.find('\0', pos);
            if (end == std::string::npos)
                end = environment.size();
            const std::string_view entry(environment.data() + pos, end - pos);
            if (entry.size() > name.size() && entry.substr(0, name.size()) == name
                && entry[name.size()] == '=')
                return std::string(entry.substr(name.size() + 1));
            pos = end + 1;
        }
        return std::nullopt;
    }

    bool sameFolder(const fs::path& a, const fs::path& b)
    {
        std::error_code ec;
        if (fs::equivalent(a, b, ec) && !ec)
            return true;
        // A prefix not made yet: compare the paths with links resolved as far as they exist.
        const fs::path ca = fs::weakly_canonical(a, ec);
        if (ec)
            return false;
        const fs::path cb = fs::weakly_canonical(b, ec);
        if (ec)
            return false;
        auto trimmed = [](fs::path p) {
            p = p.lexically_normal();
            return p.has_filename() || p == p.root_path() ? p : p.parent_path();
        };
        return trimmed(ca) == trimmed(cb);
    }

    bool isGame(const fs::path& process, const std::string& comm)
    {
        if (isClientComm(lower(comm)))
            return true;
        // Wine shows the Windows path of the program as the first argument; a start through
        // the loader names it in a later one.
        const std::string cmdline = readSmall(process / "cmdline");
        std::size_t pos = 0;
        for (int arg = 0; arg < 3 && pos < cmdline.size(); ++arg) {
            std::size_t end = cmdline.find('\0', pos);
            std::string name = baseName(std::string_view(cmdline).substr(
                pos, end == std::string::npos ? std::string::npos : end - pos));
            if (isClientName(name))
                return true;
            if (!isWineLoader(name))
                break;
            if (end == std::string::npos)
                break;
            pos = end + 1;
        }
        return false;
    }

} // namespace

ProcGameProbe::ProcGameProbe(fs::path winePrefix, fs::path procRoot, unsigned uid)
    : winePrefix_(std::move(winePrefix))
    , procRoot_(std::move(procRoot))
    , uid_(uid)
{
}

unsigned ProcGameProbe::currentUid() { return static_cast<unsigned>(::getuid()); }

bool ProcGameProbe::isOurs(const fs::path& process) const
{
    struct stat st { };
    if (::stat(process.c_str(), &st) != 0 || st.st_uid != uid_)
        return false;
    const std::optional<std::string> environment = readEnvironment(process / "environ");
    if (!environment)
        return false;
    const fs::path prefix
        = winePrefixFor(variable(*environment, "WINEPREFIX"), variable(*environment, "HOME"));
    // Wine refuses a relative prefix, so such a process runs no game of ours.
    return prefix.is_absolute() && sameFolder(prefix, winePrefix_);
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
        if (isGame(entry.path(), comm) && isOurs(entry.path()))
            return true;
    }
    return false;
}

} // namespace platform
