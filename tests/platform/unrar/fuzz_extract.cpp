// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for extraction: the input describes the members of an archive, one a line,
//   <kind> <name> [<target>]
// kind f file, d folder, l symbolic link, h hard link, c file copy; a first line "4" asks for
// the RAR 1.5-4.x format (links only as data there, no hard links or copies). The archive is
// written with the test writer and extracted member by member, going on after errors, into a
// fresh folder that holds a link to a bait folder beside it. The run aborts when anything made
// resolves outside the folder, when the bait folder changes, or when a file below the folder
// is the bait file itself.
#include "platform/unrar/unrar.h"
#include "rarwriter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& p)
{
    std::fprintf(stderr, "extraction escaped the folder: %s: %s\n", what.c_str(), p.c_str());
    std::abort();
}

std::vector<rarwriter::Member> parse(std::string_view in, bool& rar4)
{
    std::vector<rarwriter::Member> out;
    std::istringstream lines { std::string(in) };
    std::string line;
    bool first = true;
    while (std::getline(lines, line) && out.size() < 64) {
        if (first && line == "4") {
            rar4 = true;
            first = false;
            continue;
        }
        first = false;
        std::istringstream w(line);
        std::string kind, name, target;
        w >> kind >> name >> target;
        if (kind.size() != 1 || name.empty() || name.size() > 512 || target.size() > 512)
            continue;
        rarwriter::Member m { name, "data of " + name };
        switch (kind[0]) {
        case 'f':
            break;
        case 'd':
            m.dir = true;
            m.data.clear();
            break;
        case 'l':
        case 'h':
        case 'c':
            if (target.empty() || (rar4 && kind[0] != 'l'))
                continue;
            m.data.clear();
            m.symlinkTarget = target;
            m.redirType = kind[0] == 'l' ? 1 : kind[0] == 'h' ? 4 : 5;
            break;
        default:
            continue;
        }
        out.push_back(std::move(m));
    }
    return out;
}

// Where the link at `link` leads: its target followed through the links that exist, and taken
// as written where nothing exists.
fs::path resolve(const fs::path& link, int hops = 0)
{
    if (hops > 40)
        return {}; // a loop resolves to nothing
    std::error_code ec;
    const fs::path target = fs::read_symlink(link, ec);
    if (ec)
        return {};
    if (target.is_absolute())
        return target.lexically_normal();
    fs::path cur = fs::canonical(link.parent_path(), ec);
    bool written = false;
    for (const fs::path& c : target) {
        if (c.empty() || c == ".")
            continue;
        if (c == "..") {
            cur = cur.parent_path();
            continue;
        }
        const fs::path next = cur / c;
        if (!written && fs::is_symlink(fs::symlink_status(next, ec))) {
            cur = resolve(next, hops + 1);
            if (cur.empty())
                return {};
            continue;
        }
        if (!written && !fs::is_directory(fs::symlink_status(next, ec)))
            written = true;
        cur = next;
    }
    return cur.lexically_normal();
}

bool below(const fs::path& root, const fs::path& p)
{
    const auto rel = p.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

void check(const fs::path& root, const fs::path& bait)
{
    struct stat baitFile { };
    if (::lstat((bait / "secret").c_str(), &baitFile) != 0)
        fail("bait file removed", bait / "secret");
    std::size_t baitEntries = 0;
    for (auto it = fs::directory_iterator(bait); it != fs::directory_iterator(); ++it)
        ++baitEntries;
    if (baitEntries != 1)
        fail("bait folder changed", bait);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (ec)
            break;
        const fs::path p = it->path();
        if (p == root / "pre")
            continue; // the bait link, there before the extraction
        struct stat st { };
        if (::lstat(p.c_str(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode)) {
            const fs::path to = resolve(p);
            if (!to.empty() && !below(root, to) && to != root)
                fail("link leads to " + to.string(), p);
        } else if (st.st_ino == baitFile.st_ino && st.st_dev == baitFile.st_dev) {
            fail("hard link to the bait file", p);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bool rar4 = false;
    const auto members = parse(std::string_view(reinterpret_cast<const char*>(data), size), rar4);
    if (members.empty())
        return 0;
    static const fs::path box
        = fs::canonical(fs::temp_directory_path()) / ("zarn-fuzz-extract-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(box, ec);
    const fs::path root = box / "root";
    const fs::path bait = box / "bait";
    fs::create_directories(root);
    fs::create_directories(bait);
    std::ofstream(bait / "secret") << "outside";
    fs::create_directory_symlink("../bait", root / "pre");

    rarwriter::Options o;
    o.rar5 = !rar4;
    const auto paths = rarwriter::write(box / "arc.rar", members, o);
    unrar::RAROpenArchiveDataEx d {};
    const std::string name = paths.front().string();
    d.ArcName = name.c_str();
    d.OpenMode = unrar::RAR_OM_EXTRACT;
    unrar::HANDLE h = unrar::RAROpenArchiveEx(&d);
    if (h) {
        unrar::RARHeaderData hd {};
        for (int i = 0; i < 100 && unrar::RARReadHeader(h, &hd) == 0; ++i)
            unrar::RARProcessFile(h, unrar::RAR_EXTRACT, root.c_str(), nullptr);
        unrar::RARCloseArchive(h);
    }
    check(root, bait);
    fs::remove_all(box, ec);
    return 0;
}
