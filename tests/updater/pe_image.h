// SPDX-License-Identifier: GPL-3.0-or-later
// Builds a small Windows program file with a version resource, as a resource compiler lays
// it out: one ".rsrc" section, a three-level resource tree, VS_VERSION_INFO.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace testpe {

inline void put16(std::string& b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string& b, std::size_t at, std::uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

struct PeOptions {
    std::optional<std::array<std::uint16_t, 4>> version; // nullopt: no resource directory at all
    bool pe32plus = false;
    bool iconBeforeVersion = true; // an RT_ICON type entry first, as real programs have
};

inline std::string peImage(const PeOptions& o)
{
    constexpr std::uint32_t peAt = 0x80, rsrcRaw = 0x200, rsrcRva = 0x1000;
    const std::uint32_t optSize = o.pe32plus ? 0xF0 : 0xE0;
    std::string b(rsrcRaw + 0x100, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    put32(b, 60, peAt);
    b.replace(peAt, 4, std::string("PE\0\0", 4));
    put16(b, peAt + 4, o.pe32plus ? 0x8664 : 0x14C);
    put16(b, peAt + 6, 1);
    put16(b, peAt + 20, optSize);
    const std::size_t opt = peAt + 24;
    put16(b, opt, o.pe32plus ? 0x20B : 0x10B);
    const std::size_t dirs = opt + (o.pe32plus ? 112 : 96);
    put32(b, dirs - 4, 16);
    const std::size_t section = opt + optSize;
    b.replace(section, 5, ".rsrc");
    put32(b, section + 8, 0x100);
    put32(b, section + 12, rsrcRva);
    put32(b, section + 16, 0x100);
    put32(b, section + 20, rsrcRaw);
    if (!o.version)
        return b;
    put32(b, dirs + 16, rsrcRva);
    put32(b, dirs + 20, 0x100);

    const std::size_t r = rsrcRaw;
    // Root at 0x00: type entries (ids ascending); names at 0x20; languages at 0x38.
    const int types = o.iconBeforeVersion ? 2 : 1;
    put16(b, r + 14, static_cast<std::uint32_t>(types));
    std::size_t e = r + 16;
    if (o.iconBeforeVersion) {
        put32(b, e, 3); // RT_ICON ...
        put32(b, e + 4, 0x50); // ... straight to a data entry: not a version block
        e += 8;
    }
    put32(b, e, 16);
    put32(b, e + 4, 0x80000000u | 0x20);
    // Names, then languages.
    put16(b, r + 0x20 + 14, 1);
    put32(b, r + 0x20 + 16, 1);
    put32(b, r + 0x20 + 20, 0x80000000u | 0x38);
    put16(b, r + 0x38 + 14, 1);
    put32(b, r + 0x38 + 16, 0x409);
    put32(b, r + 0x38 + 20, 0x60);
    // Data entries: the icon's (junk) at 0x50, the version's at 0x60.
    put32(b, r + 0x50, rsrcRva + 0x70);
    put32(b, r + 0x50 + 4, 16);
    const std::uint32_t blockSize = 40 + 52;
    put32(b, r + 0x60, rsrcRva + 0x70);
    put32(b, r + 0x60 + 4, blockSize);
    // VS_VERSION_INFO with its VS_FIXEDFILEINFO.
    const std::size_t v = r + 0x70;
    put16(b, v, blockSize);
    put16(b, v + 2, 52);
    const char16_t key[] = u"VS_VERSION_INFO";
    for (std::size_t i = 0; i < sizeof key / 2; ++i)
        put16(b, v + 6 + 2 * i, key[i]);
    const std::size_t fixed = v + 40;
    put32(b, fixed, 0xFEEF04BDu);
    put32(b, fixed + 4, 0x10000);
    const auto& p = *o.version;
    put32(b, fixed + 8, (std::uint32_t { p[0] } << 16) | p[1]);
    put32(b, fixed + 12, (std::uint32_t { p[2] } << 16) | p[3]);
    b.resize(v + blockSize);
    return b;
}

} // namespace testpe
