// SPDX-License-Identifier: GPL-3.0-or-later
// BLAKE2sp, the checksum RAR5 stores in its file hash records (eight BLAKE2s leaves over
// interleaved 64-byte blocks, hashed again by a root node).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace unrar {

class Blake2s {
public:
    // A tree node of BLAKE2sp (fanout 8, depth 2, inner length 32).
    Blake2s(std::uint32_t nodeOffset, std::uint8_t nodeDepth, bool lastNode);
    void update(const void* data, std::size_t len);
    void final(unsigned char out[32]);

private:
    void compress(const unsigned char* block, bool last);

    std::array<std::uint32_t, 8> h_ {};
    std::uint64_t t_ = 0;
    unsigned char buf_[64] {};
    std::size_t bufLen_ = 0;
    bool lastNode_ = false;
};

class Blake2sp {
public:
    Blake2sp();
    void update(const void* data, std::size_t len);
    void final(unsigned char out[32]);

private:
    std::array<Blake2s, 8> leaves_;
    std::uint64_t pos_ = 0;
};

} // namespace unrar
