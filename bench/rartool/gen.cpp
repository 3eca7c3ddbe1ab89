// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the large archives of the RAR benchmark. Stored archives are written directly;
// compressed ones repeat the packed members of small real archives (no RAR packer exists on
// Debian), which gives tens of MB of real compressed data in both formats, solid and not.
//   rarbench_gen <fixtures/rar> <output folder> <MB>
// It also writes the folder archives (--folders) and copies a tree as the floor
// (--copy-tree, --cat-tree).
#include "platform/unrar/scanner.h"
#include "rarwriter.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>

namespace fs = std::filesystem;
using unrar::Entry;

namespace {

rarwriter::Member asMember(const rarwriter::PackedMember& p, const std::string& name)
{
    return rarwriter::repacked(p, name);
}

std::string noise(std::size_t n, unsigned seed)
{
    // Text-like bytes: words from a small alphabet, so that the data is neither random nor trivial.
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(n);
    while (s.size() < n) {
        const int len = 2 + int(rng() % 9);
        for (int i = 0; i < len; ++i)
            s += char('a' + rng() % 20);
        s += (rng() % 12 == 0) ? '\n' : ' ';
    }
    s.resize(n);
    return s;
}

// Writes the archive and beside it "<first volume>.list": the files it holds, "name size" a
// line in byte order, for run.sh to check the extracted tree against.
void writeListed(
    const fs::path& first, const std::vector<rarwriter::Member>& members, const rarwriter::Options& o = {})
{
    rarwriter::write(first, members, o);
    std::vector<std::string> lines;
    for (const auto& m : members)
        if (!m.dir)
            lines.push_back(m.name + " " + std::to_string(m.unpSize.value_or(m.data.size())));
    std::sort(lines.begin(), lines.end());
    std::ofstream list(first.string() + ".list");
    for (const auto& l : lines)
        list << l << '\n';
}

// The floor of extraction: every file below `from` read and written again below `to` (or, with
// no `to`, to the standard output), with the folders made, and nothing else done.
int copyTree(const fs::path& from, const fs::path* to)
{
    std::vector<char> buf(1u << 20);
    for (const auto& e : fs::recursive_directory_iterator(from)) {
        const fs::path dst = to ? *to / e.path().lexically_relative(from) : fs::path();
        if (e.is_directory()) {
            if (to)
                fs::create_directories(dst);
            continue;
        }
        std::FILE* in = std::fopen(e.path().c_str(), "rb");
        std::FILE* out = to ? std::fopen(dst.c_str(), "wb") : stdout;
        if (!in || !out)
            return 1;
        for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), in)) > 0;)
            std::fwrite(buf.data(), 1, n, out);
        std::fclose(in);
        if (to && std::fclose(out) != 0)
            return 1;
    }
    return 0;
}

// Archives whose cost lies in their folders: one member 1000 folders deep, and 500 folder
// members each inside the one before, with a file at the bottom.
void folders(const fs::path& out)
{
    fs::create_directories(out);
    std::string deep;
    for (int i = 0; i < 1000; ++i)
        deep += "a/";
    writeListed(out / "deep1000.rar", { { deep + "f.txt", "deep down" } });
    std::vector<rarwriter::Member> nested;
    std::string path = "d";
    for (int i = 0; i < 500; ++i, path += "/d") {
        rarwriter::Member m { path, "" };
        m.dir = true;
        nested.push_back(m);
    }
    nested.emplace_back(path + "/last.txt", "bottom");
    writeListed(out / "nested500.rar", nested);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--copy-tree") {
        const fs::path to = argv[3];
        return copyTree(argv[2], &to);
    }
    if (argc == 3 && std::string(argv[1]) == "--cat-tree")
        return copyTree(argv[2], nullptr);
    if (argc == 3 && std::string(argv[1]) == "--folders") {
        folders(argv[2]);
        return 0;
    }
    if (argc != 4) {
        std::cerr << "usage: rarbench_gen <fixtures/rar> <out> <MB>\n"
                     "       rarbench_gen --copy-tree <from> <to>\n"
                     "       rarbench_gen --cat-tree <from>\n"
                     "       rarbench_gen --folders <out>\n";
        return 2;
    }
    const fs::path fx = argv[1];
    const fs::path out = argv[2];
    const std::size_t mb = std::size_t(std::stoul(argv[3]));
    fs::create_directories(out);
    const std::size_t total = mb << 20;

    // Stored: 16 members, one volume (RAR4) and volumes of 8 MB (RAR5).
    std::vector<rarwriter::Member> stored;
    for (int i = 0; i < 16; ++i)
        stored.emplace_back("data/file" + std::to_string(i) + ".txt", noise(total / 16, unsigned(i)));
    writeListed(out / "stored4.rar", stored);
    rarwriter::Options vol;
    vol.rar5 = true;
    vol.volumeData = 8u << 20;
    writeListed(out / "stored5.part1.rar", stored, vol);
    stored.clear();

    // Compressed, not solid: the 20 KB HTML page of a RAR 2.9 archive, and the 4 KB members of a
    // RAR5 one, repeated.
    {
        const auto html = rarwriter::packedMembersOf(fx / "la-rar4-normal.rar").at(0);
        std::vector<rarwriter::Member> ms;
        for (std::size_t i = 0; i * html.e.unpSize < total; ++i)
            ms.push_back(asMember(html, "html/page" + std::to_string(i) + ".html"));
        writeListed(out / "packed4.rar", ms);
        rarwriter::Options v;
        v.volumeData = 4u << 20;
        v.newNaming = false;
        writeListed(out / "packed4vol.rar", ms, v);
    }
    {
        const auto bins = rarwriter::packedMembersOf(fx / "la-rar5-multi.rar");
        std::vector<rarwriter::Member> ms;
        for (std::size_t i = 0; i * 4096 < total; ++i)
            ms.push_back(asMember(bins[i % bins.size()], "bin/b" + std::to_string(i) + ".bin"));
        rarwriter::Options o;
        o.rar5 = true;
        writeListed(out / "packed5.rar", ms, o);
        o.volumeData = 1u << 20;
        writeListed(out / "packed5vol.part1.rar", ms, o);
    }
    // Solid: the second member of a solid pair repeats the first one's text, so it can follow
    // itself any number of times.
    {
        // RAR 2.9: a member packed on its own, repeated with the solid flag.
        const auto html = rarwriter::packedMembersOf(fx / "la-rar4-normal.rar").at(0);
        std::vector<rarwriter::Member> ms;
        for (std::size_t i = 0; i * html.e.unpSize < total; ++i)
            ms.push_back(asMember(html, "html/page" + std::to_string(i) + ".html"));
        rarwriter::Options o;
        o.solid = true;
        writeListed(out / "solid4html.rar", ms, o);
    }
    for (const bool rar5 : { false, true }) {
        const auto pair = rarwriter::packedMembersOf(fx / (rar5 ? "rar5-solid.rar" : "rar3-solid.rar"));
        std::vector<rarwriter::Member> ms { asMember(pair.at(0), "s/s0.txt") };
        for (std::size_t i = 1; i * 2048 < total; ++i)
            ms.push_back(asMember(pair.at(1), "s/s" + std::to_string(i) + ".txt"));
        rarwriter::Options o;
        o.rar5 = rar5;
        o.solid = true;
        writeListed(out / (rar5 ? "solid5.rar" : "solid4.rar"), ms, o);
    }
    return 0;
}
