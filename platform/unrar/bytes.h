// SPDX-License-Identifier: GPL-3.0-or-later
// Little-endian and variable-length numbers as both RAR formats store them, appended to a
// header being built (the decoders' minimal archives, the test writer).
#pragma once

#include <cstdint>
#include <string>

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

} // namespace unrar
