// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/unrar/solidcrypt.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unarr.h>
#include <unistd.h>

namespace unrar {

namespace {

void put16(std::string& s, std::uint32_t v)
{
    s += char(v & 0xff);
    s += char((v >> 8) & 0xff);
}

void put32(std::string& s, std::uint32_t v)
{
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

std::string block(std::string body)
{
    std::string h(2, '\0');
    h += body;
    const std::uint32_t c = crc32(0, h.data() + 2, h.size() - 2) & 0xffff;
    h[0] = char(c & 0xff);
    h[1] = char(c >> 8);
    return h;
}

std::string fileHeader(const Entry& e, std::size_t ordinal, std::uint64_t packSize)
{
    const std::string name = "f" + std::to_string(ordinal);
    const bool large = packSize > 0xffffffffu || e.unpSize > 0xffffffffu;
    std::string b;
    b += char(0x74);
    put16(b, 0x8000 | (e.rawFlags & 0x00e0) | (e.solid ? 0x10 : 0) | (large ? 0x100 : 0));
    put16(b, std::uint32_t(32 + (large ? 8 : 0) + name.size()));
    put32(b, std::uint32_t(packSize));
    put32(b, std::uint32_t(e.unpSize));
    b += char(2);
    put32(b, e.crc);
    put32(b, e.dosTime);
    b += char(e.unpVer);
    b += char(e.method);
    put16(b, std::uint32_t(name.size()));
    put32(b, 0x20);
    if (large) {
        put32(b, std::uint32_t(packSize >> 32));
        put32(b, std::uint32_t(e.unpSize >> 32));
    }
    return block(b + name);
}

// Decodes members 0..last with the given lengths; true when the last one gives its CRC.
bool lastDecodes(const std::vector<SolidMember>& ms, const std::vector<std::uint64_t>& len, std::size_t last,
                 std::uint64_t& work)
{
    std::string a("Rar!\x1a\x07\x00", 7);
    std::string m;
    m += char(0x73);
    put16(m, 0x0008); // solid
    put16(m, 13);
    m += std::string(6, '\0');
    a += block(m);
    for (std::size_t j = 0; j <= last; ++j)
        a += fileHeader(*ms[j].entry, j, len[j]) + ms[j].data.substr(0, std::size_t(len[j]));
    std::string end;
    end += char(0x7b);
    put16(end, 0);
    put16(end, 7);
    a += block(end);

    ar_stream* stream = ar_open_memory(a.data(), a.size());
    ar_archive* ar = stream ? ar_open_rar_archive(stream) : nullptr;
    bool ok = false;
    std::string buf(1u << 16, '\0');
    for (std::size_t j = 0; ar && j <= last; ++j) {
        if (!ar_parse_entry(ar))
            break;
        std::size_t left = ar_entry_get_size(ar);
        std::uint32_t crc = 0;
        bool whole = true;
        while (left > 0) {
            const std::size_t n = std::min(left, buf.size());
            if (!ar_entry_uncompress(ar, buf.data(), n)) {
                whole = false;
                break;
            }
            if (j == last)
                crc = crc32(crc, buf.data(), n);
            work += n;
            left -= n;
        }
        if (!whole)
            break;
        if (j == last)
            ok = crc == ms[j].entry->crc;
    }
    if (ar)
        ar_close_archive(ar);
    if (stream)
        ar_close(stream);
    return ok;
}

} // namespace

QuietDecoderWarnings::QuietDecoderWarnings()
{
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0)
        ::dup2(null, 2);
    if (null >= 0)
        ::close(null);
}

QuietDecoderWarnings::~QuietDecoderWarnings()
{
    std::fflush(stderr);
    if (saved_ >= 0) {
        ::dup2(saved_, 2);
        ::close(saved_);
    }
}

std::vector<std::uint64_t> solidPackedLengths(const std::vector<SolidMember>& members, std::uint64_t workLimit)
{
    std::vector<std::uint64_t> len;
    for (const SolidMember& m : members)
        len.push_back(m.data.size());
    QuietDecoderWarnings quiet; // every failed trial makes it warn
    std::uint64_t work = 0;
    for (std::size_t i = 0; i + 1 < members.size(); ++i) {
        if (!members[i].entry->crypt.present || members[i].data.empty())
            continue;
        const std::uint64_t stored = members[i].data.size();
        bool found = false;
        // Padding fills up to the next multiple of 16: at most 15 bytes.
        for (std::uint64_t cut = 0; cut < 16 && cut < stored && work <= workLimit; ++cut) {
            len[i] = stored - cut;
            if (lastDecodes(members, len, i + 1, work)) {
                found = true;
                break;
            }
        }
        if (!found) {
            len[i] = stored; // the following members then fail their CRC, as they would anyway
            break;
        }
    }
    return len;
}

} // namespace unrar
