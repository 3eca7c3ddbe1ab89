// SPDX-License-Identifier: GPL-3.0-or-later
// Little-endian numbers in the bytes of file headers.
#pragma once

#include <cstdint>

namespace platform {

template <typename Byte>
requires(sizeof(Byte) == 1) constexpr std::uint16_t le16(const Byte* p)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(p[0]) | static_cast<std::uint8_t>(p[1]) << 8);
}

template <typename Byte>
requires(sizeof(Byte) == 1) constexpr std::uint32_t le32(const Byte* p)
{
    return le16(p) | static_cast<std::uint32_t>(le16(p + 2)) << 16;
}

} // namespace platform
