// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/unrar/format.h"
#include "platform/utf8.h"

#include "platform/unrar/unrar.h"

#include <ctime>
#include <zlib.h>

namespace unrar {

namespace {

    [[noreturn]] void broken(const char* what) { throw RarError(ERAR_BAD_DATA, what); }

    std::uint64_t dosToUnix(std::uint32_t t)
    {
        if (t == 0)
            return 0;
        // mktime looks at the time zone file on every call; members mostly share their times.
        thread_local std::uint32_t lastDos = 0;
        thread_local std::uint64_t lastUnix = 0;
        if (t == lastDos)
            return lastUnix;
        std::tm tm {};
        tm.tm_year = int((t >> 25) & 0x7f) + 80;
        tm.tm_mon = int((t >> 21) & 0xf) - 1;
        tm.tm_mday = int((t >> 16) & 0x1f);
        tm.tm_hour = int((t >> 11) & 0x1f);
        tm.tm_min = int((t >> 5) & 0x3f);
        tm.tm_sec = int(t & 0x1f) * 2;
        tm.tm_isdst = -1;
        const std::time_t r = std::mktime(&tm);
        lastDos = t;
        lastUnix = r < 0 ? 0 : std::uint64_t(r);
        return lastUnix;
    }

    template <std::size_t N> void copyBytes(std::array<std::uint8_t, N>& dst, std::string_view src)
    {
        for (std::size_t i = 0; i < N; ++i)
            dst[i] = std::uint8_t(src[i]);
    }

    // RAR4 stores '\' as separator whatever the host; names made on Windows may hold it too.
    std::string normaliseName(std::string s, bool backslashIsSeparator)
    {
        if (backslashIsSeparator)
            for (char& c : s)
                if (c == '\\')
                    c = '/';
        while (!s.empty() && s.back() == '/')
            s.pop_back();
        return s;
    }

} // namespace

std::uint32_t crc32(std::uint32_t crc, const void* data, std::size_t len)
{
    // zlib's table-driven CRC is the same polynomial and several times faster than a bytewise loop.
    const auto* p = static_cast<const Bytef*>(data);
    uLong c = crc;
    while (len > 0) {
        const uInt n = len > (1u << 30) ? (1u << 30) : uInt(len);
        c = ::crc32(c, p, n);
        p += n;
        len -= n;
    }
    return std::uint32_t(c);
}

std::uint8_t ByteReader::u8() { return std::uint8_t(bytes(1)[0]); }

std::uint16_t ByteReader::u16()
{
    auto b = bytes(2);
    return std::uint16_t(std::uint8_t(b[0]) | (std::uint8_t(b[1]) << 8));
}

std::uint32_t ByteReader::u32()
{
    auto b = bytes(4);
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | std::uint8_t(b[std::size_t(i)]);
    return v;
}

std::uint64_t ByteReader::u64()
{
    const std::uint64_t lo = u32();
    return lo | (std::uint64_t(u32()) << 32);
}

std::uint64_t ByteReader::vint()
{
    std::uint64_t v = 0;
    for (int shift = 0; shift < 70; shift += 7) {
        const std::uint8_t b = u8();
        if (shift < 64)
            v |= std::uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80))
            return v;
    }
    broken("variable-length number too long");
}

std::string_view ByteReader::bytes(std::size_t n)
{
    if (n > left())
        broken("header ends early");
    auto r = b_.substr(pos_, n);
    pos_ += n;
    return r;
}

void ByteReader::seek(std::size_t p)
{
    if (p > b_.size())
        broken("header ends early");
    pos_ = p;
}

bool Entry::isSymlink() const
{
    if (redir == Redir::UnixSymlink || redir == Redir::WinSymlink || redir == Redir::Junction)
        return true;
    return format == Format::Rar4 && hostOs == 3 && (attr & 0xF000) == 0xA000;
}

Rar4Base parseRar4Base(std::string_view first)
{
    ByteReader r(first);
    Rar4Base b;
    b.crc = r.u16();
    b.type = r.u8();
    b.flags = r.u16();
    b.headSize = r.u16();
    if (b.headSize < 7)
        broken("header size too small");
    if ((b.flags & 0x8000) || b.type == 0x74 || b.type == 0x7a) {
        if (b.headSize < 11)
            broken("header size too small");
        b.addSize = r.u32();
    }
    return b;
}

bool rar4HeaderCrcOk(std::string_view hdr)
{
    if (hdr.size() < 7)
        return false;
    const auto want = std::uint16_t(std::uint8_t(hdr[0]) | (std::uint8_t(hdr[1]) << 8));
    return (crc32(0, hdr.data() + 2, hdr.size() - 2) & 0xffff) == want;
}

std::optional<std::size_t> rar4FileCommentPos(std::string_view hdr)
{
    // Members for RAR 2.9 (unpack version 29) and later keep file comments out of the header.
    if (hdr.size() < 32 || std::uint8_t(hdr[2]) != 0x74 || std::uint8_t(hdr[24]) >= 29)
        return std::nullopt;
    ByteReader r(hdr, 3);
    const std::uint16_t f = r.u16();
    if (!(f & 0x0008))
        return std::nullopt;
    r.seek(26);
    const std::size_t pos = 32 + ((f & 0x0100) ? 8 : 0) + r.u16();
    if (pos > hdr.size())
        return std::nullopt;
    return pos;
}

bool rar4BlockCrcOk(std::string_view hdr)
{
    if (rar4HeaderCrcOk(hdr))
        return true;
    if (hdr.size() < 7)
        return false;
    // The blocks of RAR 1.5-2.0 that may stand between members (old comment, authenticity,
    // sub-block, recovery record) carry nothing read here: they are only skipped by their size.
    const std::uint8_t type = std::uint8_t(hdr[2]);
    if (type >= 0x75 && type <= 0x78)
        return true;
    // A file header's CRC stops where its comment block begins.
    const auto at = rar4FileCommentPos(hdr);
    return at && rar4HeaderCrcOk(hdr.substr(0, *at));
}

MainHeader parseRar4Main(std::string_view hdr)
{
    ByteReader r(hdr);
    MainHeader m;
    m.format = Format::Rar4;
    r.skip(3);
    const std::uint16_t f = r.u16();
    r.skip(2);
    m.rawFlags = f;
    std::uint16_t highPosAv = 0;
    std::uint32_t posAv = 0;
    if (r.left() >= 6) {
        highPosAv = r.u16();
        posAv = r.u32();
    }
    m.volume = f & 0x0001;
    m.hasOldComment = f & 0x0002;
    m.locked = f & 0x0004;
    m.solid = f & 0x0008;
    m.newNaming = f & 0x0010;
    m.authenticity = (f & 0x0020) || highPosAv != 0 || posAv != 0;
    m.recovery = f & 0x0040;
    m.encryptedHeaders = f & 0x0080;
    m.firstVolume = f & 0x0100;
    return m;
}

std::optional<OldComment> parseOldComment(std::string_view block)
{
    // CRC(2) type 0x75 flags(2) size(2) unpacked size(2) version(1) method(1) comment CRC(2) data
    if (block.size() < 13 || std::uint8_t(block[2]) != 0x75)
        return std::nullopt;
    ByteReader r(block);
    r.skip(5);
    const std::uint16_t size = r.u16();
    if (size < 13 || size > block.size())
        return std::nullopt;
    OldComment c;
    c.unpSize = r.u16();
    c.unpVer = r.u8();
    c.method = r.u8();
    c.crc = r.u16();
    c.data = std::string(r.bytes(size - 13u));
    return c;
}

Entry parseRar4File(std::string_view hdr)
{
    ByteReader r(hdr);
    Entry e;
    e.format = Format::Rar4;
    r.skip(2);
    const std::uint8_t type = r.u8();
    e.service = type == 0x7a;
    const std::uint16_t f = r.u16();
    e.rawFlags = f;
    const std::uint16_t headSize = r.u16();
    if (headSize != hdr.size())
        broken("header size mismatch");
    std::uint64_t pack = r.u32();
    std::uint64_t unp = r.u32();
    e.hostOs = r.u8();
    e.crc = r.u32();
    e.hasCrc = true;
    e.dosTime = r.u32();
    e.mtime = dosToUnix(e.dosTime);
    e.unpVer = r.u8();
    e.method = r.u8();
    const std::uint16_t nameSize = r.u16();
    e.attr = r.u32();
    if (f & 0x0100) {
        pack |= std::uint64_t(r.u32()) << 32;
        unp |= std::uint64_t(r.u32()) << 32;
    }
    e.packSize = pack;
    e.unpSize = unp;
    e.rawName = std::string(r.bytes(nameSize));
    if (const auto at = rar4FileCommentPos(hdr)) {
        auto c = parseOldComment(hdr.substr(*at));
        if (!c)
            broken("file comment does not fit in the header");
        r.seek(*at + 13 + c->data.size());
        e.oldComment = std::make_shared<OldComment>(std::move(*c));
    }
    if (f & 0x0400) {
        e.crypt.rar4HasSalt = true;
        copyBytes(e.crypt.rar4Salt, r.bytes(8));
    }
    e.splitBefore = f & 0x01;
    e.splitAfter = f & 0x02;
    e.crypt.present = f & 0x04;
    e.crypt.rar4Version = e.unpVer;
    e.solid = f & 0x10;
    const unsigned dictBits = (f >> 5) & 7;
    e.isDir = !e.service && dictBits == 7;
    if (!e.isDir && !e.service) {
        if ((e.hostOs == 0 || e.hostOs == 2) && (e.attr & 0x10))
            e.isDir = true;
        if (e.hostOs == 3 && (e.attr & 0xF000) == 0x4000)
            e.isDir = true;
    }
    e.dictSize = dictBits == 7 ? 0 : (std::uint64_t(64) << dictBits) * 1024;

    // Name: 8-bit, or 8-bit plus the compact Unicode form, or UTF-8 alone.
    std::string name;
    if (f & 0x0200) {
        const auto zero = e.rawName.find('\0');
        if (zero == std::string::npos)
            name = isValidUtf8(e.rawName) ? e.rawName : eightBitName(e.rawName, e.hostOs);
        else
            name = utf16ToUtf8(decodeRar4UnicodeName(
                std::string_view(e.rawName).substr(0, zero), std::string_view(e.rawName).substr(zero + 1)));
    } else {
        name = isValidUtf8(e.rawName) ? e.rawName : eightBitName(e.rawName, e.hostOs);
    }
    if (const auto z = name.find('\0'); z != std::string::npos)
        name.resize(z);
    e.name = normaliseName(name, true);
    return e;
}

Rar5Header parseRar5Common(std::string_view body)
{
    ByteReader r(body);
    Rar5Header h;
    h.type = r.vint();
    h.flags = r.vint();
    if (h.flags & 0x01)
        h.extraSize = r.vint();
    if (h.flags & 0x02)
        h.dataSize = r.vint();
    if (h.extraSize > body.size())
        broken("extra area larger than header");
    h.bodyPos = r.pos();
    return h;
}

MainHeader parseRar5Main(std::string_view body, const Rar5Header& h)
{
    ByteReader r(body, h.bodyPos);
    MainHeader m;
    m.format = Format::Rar5;
    const std::uint64_t f = r.vint();
    m.rawFlags = std::uint32_t(f);
    m.volume = f & 0x01;
    if (f & 0x02)
        m.volumeNumber = r.vint();
    m.solid = f & 0x04;
    m.recovery = f & 0x08;
    m.locked = f & 0x10;
    m.newNaming = true;
    m.firstVolume = m.volume && !m.volumeNumber;
    return m;
}

namespace {

    void readCryptRecord(ByteReader& r, CryptInfo& c, bool withIv)
    {
        c.present = true;
        c.version = r.vint();
        c.flags = r.vint();
        c.log2Count = r.u8();
        copyBytes(c.salt, r.bytes(16));
        if (withIv)
            copyBytes(c.iv, r.bytes(16));
        if (c.flags & 0x01)
            copyBytes(c.check, r.bytes(12));
    }

} // namespace

CryptInfo parseRar5CryptHeader(std::string_view body, const Rar5Header& h)
{
    ByteReader r(body, h.bodyPos);
    CryptInfo c;
    readCryptRecord(r, c, false);
    return c;
}

Entry parseRar5File(std::string_view body, const Rar5Header& h)
{
    ByteReader r(body, h.bodyPos);
    Entry e;
    e.format = Format::Rar5;
    e.service = h.type == 3;
    e.rawFlags = std::uint32_t(h.flags);
    e.packSize = h.dataSize;
    e.splitBefore = h.flags & 0x08;
    e.splitAfter = h.flags & 0x10;
    const std::uint64_t ff = r.vint();
    e.isDir = ff & 0x01;
    e.unpSizeUnknown = ff & 0x08;
    e.unpSize = r.vint();
    e.attr = std::uint32_t(r.vint());
    if (ff & 0x02)
        e.mtime = r.u32();
    if (ff & 0x04) {
        e.crc = r.u32();
        e.hasCrc = true;
    }
    e.compInfo = r.vint();
    e.hostOs = std::uint32_t(r.vint());
    const std::uint64_t nameLen = r.vint();
    if (nameLen > r.left())
        broken("name longer than header");
    e.rawName = std::string(r.bytes(std::size_t(nameLen)));
    const unsigned version = unsigned(e.compInfo & 0x3f);
    e.solid = e.compInfo & 0x40;
    e.method = int((e.compInfo >> 7) & 7);
    const unsigned dictBits = unsigned((e.compInfo >> 10) & 0x1f);
    e.dictSize = dictBits > 30 ? 0 : (std::uint64_t(128) * 1024) << dictBits;
    if (version == 1)
        e.dictSize += e.dictSize / 32 * ((e.compInfo >> 15) & 0x1f);
    e.unpVer = version == 0 ? 50 : 70;
    e.crypt.rar4Version = 0;

    // The extra area is the tail of the header.
    std::optional<std::uint64_t> fileVersion;
    ByteReader x(body.substr(body.size() - std::size_t(h.extraSize)));
    while (x.left() > 0) {
        const std::uint64_t size = x.vint();
        if (size == 0 || size > x.left())
            broken("extra record larger than area");
        ByteReader rec(x.bytes(std::size_t(size)));
        const std::uint64_t type = rec.vint();
        switch (type) {
        case 0x01:
            readCryptRecord(rec, e.crypt, true);
            break;
        case 0x02:
            if (rec.vint() == 0) {
                copyBytes(e.blake2, rec.bytes(32));
                e.hasBlake2 = true;
            }
            break;
        case 0x03: {
            const std::uint64_t tf = rec.vint();
            if (tf & 0x02) {
                if (tf & 0x01) {
                    e.mtime = rec.u32();
                } else {
                    const std::uint64_t ft = rec.u64();
                    e.mtime = ft > 116444736000000000ull ? (ft - 116444736000000000ull) / 10000000 : 0;
                }
            }
            break;
        }
        case 0x04:
            rec.vint(); // flags
            fileVersion = rec.vint();
            break;
        case 0x05: {
            e.redir = Redir(unsigned(rec.vint()));
            e.redirDir = rec.vint() & 0x01;
            const std::uint64_t n = rec.vint();
            if (n > rec.left())
                broken("link target longer than record");
            e.redirTarget = std::string(rec.bytes(std::size_t(n)));
            break;
        }
        default:
            break;
        }
    }
    std::string name = isValidUtf8(e.rawName) ? e.rawName : cp1252ToUtf8(e.rawName);
    if (const auto z = name.find('\0'); z != std::string::npos)
        name.resize(z);
    e.name = normaliseName(name, e.hostOs == 0);
    // Older versions of a file kept with it are told apart by their number.
    if (fileVersion)
        e.name += ";" + std::to_string(*fileVersion);
    return e;
}

std::u16string decodeRar4UnicodeName(std::string_view ascii, std::string_view enc)
{
    std::u16string out;
    if (enc.empty())
        return out;
    const std::size_t maxLen = 4096;
    std::size_t p = 0;
    const auto at = [&](std::size_t i) { return std::uint8_t(enc[i]); };
    const char16_t high = char16_t(at(p++) << 8);
    unsigned flags = 0;
    int flagBits = 0;
    while (p < enc.size() && out.size() < maxLen) {
        if (flagBits == 0) {
            flags = at(p++);
            flagBits = 8;
        }
        switch (flags >> 6) {
        case 0:
            if (p >= enc.size())
                return out;
            out.push_back(char16_t(at(p++)));
            break;
        case 1:
            if (p >= enc.size())
                return out;
            out.push_back(char16_t(at(p++) | high));
            break;
        case 2:
            if (p + 1 >= enc.size())
                return out;
            out.push_back(char16_t(at(p) | (at(p + 1) << 8)));
            p += 2;
            break;
        default: {
            if (p >= enc.size())
                return out;
            unsigned len = at(p++);
            if (len & 0x80) {
                if (p >= enc.size())
                    return out;
                const std::uint8_t corr = at(p++);
                for (len = (len & 0x7f) + 2; len > 0 && out.size() < maxLen; --len) {
                    const std::size_t i = out.size();
                    const std::uint8_t a = i < ascii.size() ? std::uint8_t(ascii[i]) : 0;
                    out.push_back(char16_t(std::uint8_t(a + corr) | high));
                }
            } else {
                for (len += 2; len > 0 && out.size() < maxLen; --len) {
                    const std::size_t i = out.size();
                    out.push_back(char16_t(i < ascii.size() ? std::uint8_t(ascii[i]) : 0));
                }
            }
            break;
        }
        }
        flags = (flags << 2) & 0xff;
        flagBits -= 2;
    }
    return out;
}

using platform::appendUtf8;

std::string utf16ToUtf8(const std::u16string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xd800 && c < 0xdc00 && i + 1 < s.size() && s[i + 1] >= 0xdc00 && s[i + 1] < 0xe000) {
            c = 0x10000 + ((c - 0xd800) << 10) + (s[i + 1] - 0xdc00);
            ++i;
        } else if (c >= 0xd800 && c < 0xe000) {
            c = 0xfffd;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string cp850ToUtf8(std::string_view s)
{
    static const char16_t high[128] = { 0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7,
        0x00ea, 0x00eb, 0x00e8, 0x00ef, 0x00ee, 0x00ec, 0x00c4, 0x00c5, 0x00c9, 0x00e6, 0x00c6, 0x00f4,
        0x00f6, 0x00f2, 0x00fb, 0x00f9, 0x00ff, 0x00d6, 0x00dc, 0x00f8, 0x00a3, 0x00d8, 0x00d7, 0x0192,
        0x00e1, 0x00ed, 0x00f3, 0x00fa, 0x00f1, 0x00d1, 0x00aa, 0x00ba, 0x00bf, 0x00ae, 0x00ac, 0x00bd,
        0x00bc, 0x00a1, 0x00ab, 0x00bb, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00c1, 0x00c2, 0x00c0,
        0x00a9, 0x2563, 0x2551, 0x2557, 0x255d, 0x00a2, 0x00a5, 0x2510, 0x2514, 0x2534, 0x252c, 0x251c,
        0x2500, 0x253c, 0x00e3, 0x00c3, 0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256c, 0x00a4,
        0x00f0, 0x00d0, 0x00ca, 0x00cb, 0x00c8, 0x0131, 0x00cd, 0x00ce, 0x00cf, 0x2518, 0x250c, 0x2588,
        0x2584, 0x00a6, 0x00cc, 0x2580, 0x00d3, 0x00df, 0x00d4, 0x00d2, 0x00f5, 0x00d5, 0x00b5, 0x00fe,
        0x00de, 0x00da, 0x00db, 0x00d9, 0x00fd, 0x00dd, 0x00af, 0x00b4, 0x00ad, 0x00b1, 0x2017, 0x00be,
        0x00b6, 0x00a7, 0x00f7, 0x00b8, 0x00b0, 0x00a8, 0x00b7, 0x00b9, 0x00b3, 0x00b2, 0x25a0, 0x00a0 };
    std::string out;
    for (char ch : s) {
        const auto b = std::uint8_t(ch);
        appendUtf8(out, b >= 0x80 ? char32_t(high[b - 0x80]) : char32_t(b));
    }
    return out;
}

std::string eightBitName(std::string_view s, std::uint32_t hostOs)
{
    // DOS, OS/2 and Windows put the OEM code page into the 8-bit name; elsewhere it is the
    // system's own bytes, taken as Windows-1252 when they are not UTF-8.
    return hostOs <= 2 ? cp850ToUtf8(s) : cp1252ToUtf8(s);
}

std::string cp1252ToUtf8(std::string_view s)
{
    static const char16_t high[32] = { 0x20ac, 0xfffd, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6,
        0x2030, 0x0160, 0x2039, 0x0152, 0xfffd, 0x017d, 0xfffd, 0xfffd, 0x2018, 0x2019, 0x201c, 0x201d,
        0x2022, 0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0xfffd, 0x017e, 0x0178 };
    std::string out;
    for (char ch : s) {
        const auto b = std::uint8_t(ch);
        appendUtf8(out, b >= 0x80 && b < 0xa0 ? high[b - 0x80] : char32_t(b));
    }
    return out;
}

bool isValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = std::uint8_t(s[i]);
        int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (n < 0 || i + std::size_t(n) >= s.size() + (n == 0 ? 1 : 0))
            return false;
        for (int k = 1; k <= n; ++k)
            if ((std::uint8_t(s[i + std::size_t(k)]) & 0xc0) != 0x80)
                return false;
        i += std::size_t(n) + 1;
    }
    return true;
}

} // namespace unrar
