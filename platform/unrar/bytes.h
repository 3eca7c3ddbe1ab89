// SPDX-License-Identifier: GPL-3.0-or-later
// Little-endian and variable-length numbers as both RAR formats store them, appended to a
// header being built (the decoders' minimal archives, the test writers), and the framing of a
// block: its size and the CRC over the header.
#pragma once

#include "platform/unrar/format.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace unrar {

inline void put16(std::string& s, std::uint32_t v)
{
    s += char(v & 0xff);
    s += char((v >> 8) & 0xff);
}

inline void put32(std::string& s, std::uint32_t v)
{
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

// Seven bits per byte, low first; the high bit says that another byte follows.
inline void putVint(std::string& s, std::uint64_t v)
{
    do {
        std::uint8_t b = v & 0x7f;
        v >>= 7;
        if (v)
            b |= 0x80;
        s += char(b);
    } while (v);
}

inline std::uint32_t crc32(std::string_view s) { return crc32(0, s.data(), s.size()); }

// A RAR 1.5-4.x block: `body` (type, flags, size and the rest) after the low half of its CRC.
inline std::string rar4Block(const std::string& body)
{
    std::string h;
    put16(h, crc32(body) & 0xffff);
    return h + body;
}

// A RAR5 block: the CRC and size of `body` (type, flags and the rest) before it.
inline std::string rar5Block(const std::string& body)
{
    std::string sized;
    putVint(sized, body.size());
    sized += body;
    std::string h;
    put32(h, crc32(sized));
    return h + sized;
}

} // namespace unrar
