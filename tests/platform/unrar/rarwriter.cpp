// SPDX-License-Identifier: GPL-3.0-or-later
#include "rarwriter.h"

#include "platform/unrar/blake2sp.h"
#include "platform/unrar/bytes.h"
#include "platform/unrar/scanner.h"
#include "platform/unrar/volumes.h"

#include <fstream>
#include <memory>
#include <stdexcept>

namespace rarwriter {

namespace {

    using unrar::put16;
    using unrar::put32;
    using unrar::putVint;

    std::string volumeName(const std::filesystem::path& first, int index, bool newNaming)
    {
        const std::string s = first.string();
        if (index == 0)
            return s;
        if (newNaming) {
            const auto pos = s.rfind(".part1.rar");
            if (pos == std::string::npos)
                throw std::invalid_argument("first volume must end in .part1.rar");
            return s.substr(0, pos) + ".part" + std::to_string(index + 1) + ".rar";
        }
        char ext[16];
        std::snprintf(ext, sizeof ext, "r%02d", index - 1);
        return s.substr(0, s.size() - 3) + ext;
    }

    // RAR 1.5-2.x comment block: stored, or packed data with the facts of its text.
    std::string oldCommentBlock(const std::string& data, const PackedComment* packed = nullptr,
        int storedVer = 20, std::optional<std::uint16_t> size = std::nullopt)
    {
        std::string c;
        c += char(0x75);
        put16(c, 0);
        put16(c, size.value_or(std::uint16_t(13 + data.size())));
        put16(c, packed ? packed->unpSize : std::uint32_t(data.size()));
        c += char(packed ? packed->unpVer : storedVer);
        c += char(packed ? packed->method : 0x30);
        put16(c, packed ? packed->crc16 : std::uint32_t(unrar::crc32(data) & 0xffff));
        return unrar::rar4Block(c) + data;
    }

    struct Writer {
        const Options& o;
        std::filesystem::path first;
        std::vector<std::filesystem::path> paths;
        std::string cur;
        int index = 0;

        std::string mainHeader(bool firstVol) const
        {
            const bool vol = o.volumeData > 0;
            if (o.rar5) {
                std::string b;
                putVint(b, 1);
                putVint(b, 0);
                std::uint64_t f = (vol ? 0x01 : 0) | (o.solid ? 0x04 : 0) | (vol && !firstVol ? 0x02 : 0)
                    | o.extraMainFlags;
                putVint(b, f);
                if (vol && !firstVol)
                    putVint(b, std::uint64_t(index));
                return std::string("Rar!\x1a\x07\x01\x00", 8) + unrar::rar5Block(b);
            }
            std::string b;
            b += char(0x73);
            std::uint32_t f = (vol ? 0x0001 : 0) | (o.solid ? 0x0008 : 0) | (vol && o.newNaming ? 0x0010 : 0)
                | (vol && firstVol ? 0x0100 : 0) | (o.oldComment.empty() ? 0 : 0x0002) | o.extraMainFlags;
            put16(b, f);
            put16(b, std::uint32_t(13 + (o.oldComment.empty() ? 0 : 13 + o.oldComment.size())));
            b += std::string(6, '\0');
            // As with file headers, the CRC of RAR 1.5-2.0 stops where the comment block begins.
            std::string comment;
            if (!o.oldComment.empty())
                comment = oldCommentBlock(o.oldComment, o.oldCommentPacked ? &*o.oldCommentPacked : nullptr);
            return std::string("Rar!\x1a\x07\x00", 7) + unrar::rar4Block(b) + comment;
        }

        void endVolume(bool more)
        {
            if (o.endBlock) {
                if (o.rar5) {
                    std::string b;
                    putVint(b, 5);
                    putVint(b, 0);
                    putVint(b, more ? 1 : 0);
                    cur += unrar::rar5Block(b);
                } else {
                    std::string b;
                    b += char(0x7b);
                    put16(b, more ? 0x0001 : 0);
                    put16(b, 7);
                    cur += unrar::rar4Block(b);
                }
            }
            const std::string name = volumeName(first, index, o.newNaming);
            std::ofstream f(name, std::ios::binary);
            f.write(cur.data(), std::streamsize(cur.size()));
            paths.emplace_back(name);
            cur.clear();
            ++index;
        }

        std::string header4(
            const Member& m, std::uint64_t pack, std::uint32_t crc, std::uint16_t flags, unsigned type) const
        {
            const std::uint64_t unp
                = m.unpSize.value_or(m.symlinkTarget.empty() ? m.data.size() : m.symlinkTarget.size());
            const bool large = unp > 0xffffffffu || pack > 0xffffffffu;
            std::uint16_t f = std::uint16_t(0x8000 | flags | m.extraFlags | (large ? 0x100 : 0)
                | (m.dir ? 0x00e0 : 0) | (m.oldComment.empty() ? 0 : 0x0008));
            std::string b;
            b += char(type);
            put16(b, f);
            put16(b,
                std::uint32_t(32 + (large ? 8 : 0) + m.name.size()
                    + (m.oldComment.empty() ? 0 : 13 + m.oldComment.size())));
            put32(b, std::uint32_t(pack));
            put32(b, std::uint32_t(unp));
            b += char(m.hostOs);
            put32(b, crc);
            put32(b, 0x5a8e3c21); // 2025-12-14 07:33:02
            b += char(m.unpVer);
            b += char(m.method);
            put16(b, std::uint32_t(m.name.size()));
            put32(b, m.symlinkTarget.empty() ? m.attr : 0120777);
            if (large) {
                put32(b, std::uint32_t(pack >> 32));
                put32(b, std::uint32_t(unp >> 32));
            }
            b += m.name;
            if (m.oldComment.empty())
                return unrar::rar4Block(b);
            // The header CRC of RAR 1.5-2.0 stops where the comment block begins.
            const std::string comment = oldCommentBlock(m.oldComment,
                m.oldCommentPacked ? &*m.oldCommentPacked : nullptr, m.oldCommentVer, m.oldCommentSize);
            if (m.crcOverComment)
                return unrar::rar4Block(b + comment);
            return unrar::rar4Block(b) + comment;
        }

        // An old block of RAR 1.5-2.0 (authenticity, sub-block, recovery record) with a little data.
        static std::string oldBlock(unsigned type)
        {
            const std::string data = "old block data";
            std::string b;
            b += char(type);
            const bool withData = type != 0x76;
            put16(b, withData ? 0x8000 : 0);
            put16(b, std::uint32_t(7 + (withData ? 4 : 0) + (withData ? 0 : data.size())));
            if (withData)
                put32(b, std::uint32_t(data.size()));
            return unrar::rar4Block(b + (withData ? std::string() : data))
                + (withData ? data : std::string());
        }

        std::string header5(const Member& m, std::uint64_t pack, std::optional<std::uint32_t> crc,
            std::uint64_t hflags, unsigned type) const
        {
            std::string extra;
            if (m.blake2) {
                unrar::Blake2sp b;
                b.update(m.data.data(), m.data.size());
                unsigned char d[32];
                b.final(d);
                if (m.badHash)
                    d[5] ^= 1;
                std::string r;
                putVint(r, 2);
                putVint(r, 0);
                r.append(reinterpret_cast<const char*>(d), 32);
                putVint(extra, r.size());
                extra += r;
                crc.reset();
            }
            if (m.version) {
                std::string r;
                putVint(r, 4);
                putVint(r, 0);
                putVint(r, *m.version);
                putVint(extra, r.size());
                extra += r;
            }
            if (!m.symlinkTarget.empty()) {
                std::string r;
                putVint(r, 5);
                putVint(r, m.redirType);
                putVint(r, 0);
                putVint(r, m.symlinkTarget.size());
                r += m.symlinkTarget;
                putVint(extra, r.size());
                extra += r;
            }
            std::string b;
            putVint(b, type);
            putVint(b, hflags | 0x02 | (extra.empty() ? 0 : 0x01));
            if (!extra.empty())
                putVint(b, extra.size());
            putVint(b, pack);
            putVint(b, (m.dir ? 0x01 : 0) | (crc ? 0x04 : 0));
            putVint(b, m.unpSize.value_or(m.symlinkTarget.empty() ? m.data.size() : m.symlinkTarget.size()));
            putVint(b, m.attr);
            if (crc)
                put32(b, *crc);
            const std::uint64_t ci = m.method == 0
                ? 0
                : ((m.rar5CompInfo & ~std::uint64_t(0x380)) | (std::uint64_t(m.method) << 7));
            putVint(b, ci);
            putVint(b, m.hostOs == 0 ? 0 : 1);
            putVint(b, m.name.size());
            b += m.name;
            b += extra;
            return unrar::rar5Block(b);
        }
    };

} // namespace

std::vector<std::filesystem::path> write(
    const std::filesystem::path& first, const std::vector<Member>& members, const Options& o)
{
    Writer w { o, first, {}, {}, 0 };
    w.cur = w.mainHeader(true);
    if (!o.comment.empty()) {
        Member c;
        c.name = "CMT";
        c.data = o.comment;
        c.unpVer = 29;
        w.cur += o.rar5 ? w.header5(c, c.data.size(), std::nullopt, 0, 3)
                        : w.header4(c, c.data.size(), unrar::crc32(c.data), 0, 0x7a);
        w.cur += c.data;
    }
    std::uint64_t budget = o.volumeData;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        const std::string payload = (!o.rar5 && !m.symlinkTarget.empty())
            ? m.symlinkTarget
            : (o.rar5 && !m.symlinkTarget.empty() ? std::string() : m.data);
        const std::uint32_t crc = m.crc.value_or(unrar::crc32(payload));
        std::uint16_t solid = (o.solid && i > 0) ? 0x10 : 0;
        std::size_t done = 0;
        bool firstPart = true;
        do {
            std::size_t n = payload.size() - done;
            bool more = false;
            if (o.volumeData > 0 && n > budget) {
                n = std::size_t(budget);
                more = true;
            }
            const std::string part = payload.substr(done, n);
            if (o.rar5) {
                std::uint64_t hf = (firstPart ? 0 : 0x08) | (more ? 0x10 : 0);
                std::optional<std::uint32_t> c;
                if (m.symlinkTarget.empty() && !m.dir)
                    c = more ? unrar::crc32(part) : crc;
                w.cur += w.header5(m, part.size(), c, hf, 2);
            } else {
                std::uint16_t f = std::uint16_t(solid | (firstPart ? 0 : 0x01) | (more ? 0x02 : 0));
                w.cur += w.header4(m, part.size(), more ? unrar::crc32(part) : crc, f, 0x74);
            }
            w.cur += part;
            done += n;
            if (o.volumeData > 0)
                budget -= n;
            if (more) {
                w.endVolume(true);
                w.cur = w.mainHeader(false);
                budget = o.volumeData;
            }
            firstPart = false;
        } while (done < payload.size());
        for (unsigned t : m.oldBlocksAfter)
            w.cur += Writer::oldBlock(t);
        if (!o.rar5 && !m.fileComment.empty()) {
            Member c;
            c.name = "CMT";
            c.data = m.fileComment;
            w.cur += w.header4(c, c.data.size(), unrar::crc32(c.data), 0, 0x7a) + c.data;
        }
    }
    w.endVolume(false);
    return w.paths;
}

namespace {

    namespace fs = std::filesystem;

    // Where the link at `link` leads: its target followed through the links that exist, and
    // taken as written where nothing exists; empty for a loop or a link that cannot be read.
    fs::path resolve(const fs::path& link, int hops = 0)
    {
        if (hops > 40)
            return {};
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

} // namespace

std::vector<fs::path> linksLeadingOut(const fs::path& root, const fs::path& skip)
{
    std::error_code ec;
    const fs::path r = fs::canonical(root, ec);
    std::vector<fs::path> out;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path() == skip || !it->is_symlink(ec))
            continue;
        const fs::path to = resolve(it->path());
        const fs::path rel = to.lexically_relative(r);
        if (!to.empty() && (rel.empty() || *rel.begin() == ".."))
            out.push_back(it->path());
    }
    return out;
}

std::vector<PackedMember> packedMembersOf(const std::filesystem::path& arc)
{
    auto ctx = std::make_shared<unrar::Context>(arc.string());
    unrar::Scanner s(ctx);
    s.openStart();
    const unrar::VolFile file(arc.string());
    std::vector<PackedMember> out;
    for (unrar::Entry e; s.next(e);) {
        if (e.isDir || e.isSymlink() || e.isStored())
            continue;
        std::string data = file.readString(e.segments[0].offset, std::size_t(e.segments[0].size));
        out.push_back({ std::move(e), std::move(data) });
    }
    return out;
}

Member repacked(const PackedMember& p, std::string name)
{
    Member m { std::move(name), p.data };
    m.unpSize = p.e.unpSize;
    m.crc = p.e.crc;
    m.unpVer = p.e.unpVer;
    m.method = p.e.method;
    m.rar5CompInfo = p.e.compInfo;
    m.extraFlags = std::uint16_t(p.e.rawFlags & 0x00e0);
    return m;
}

} // namespace rarwriter
