// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/unrar/blake2sp.h"

#include <cstring>

namespace unrar {

namespace {

    // Used twice: the constructor mixes these words with the parameter block to start the state,
    // and compress loads them unchanged as the second half of its work vector.
    constexpr std::uint32_t kIv[8]
        = { 0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A, 0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19 };

    // One row per round: it gives the order in which compress feeds the sixteen message words into
    // the mixing steps, two words to each step.
    constexpr std::uint8_t kSigma[10][16] = {
        { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 },
        { 14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3 },
        { 11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4 },
        { 7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8 },
        { 9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13 },
        { 2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9 },
        { 12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11 },
        { 13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10 },
        { 6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5 },
        { 10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0 },
    };

    inline std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

    // Assembled byte by byte, so neither the alignment of `p` nor the byte order of the host
    // matters.
    inline std::uint32_t load32(const unsigned char* p)
    {
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
            | (std::uint32_t(p[3]) << 24);
    }

} // namespace

Blake2s::Blake2s(std::uint32_t nodeOffset, std::uint8_t nodeDepth, bool lastNode)
    : lastNode_(lastNode)
{
    // Parameter block: digest length 32, no key, fanout 8, depth 2, leaf length 0,
    // node offset, node depth, inner length 32.
    unsigned char p[32] = {};
    p[0] = 32;
    p[2] = 8;
    p[3] = 2;
    std::memcpy(p + 8, &nodeOffset, 4); // little-endian host
    p[14] = nodeDepth;
    p[15] = 32;
    for (std::size_t i = 0; i < 8; ++i)
        h_[i] = kIv[i] ^ load32(p + 4 * i);
}

// Mixes one 64-byte block into the state. The caller must have added the block's bytes to `t_`
// beforehand, because the counter enters the mix.
void Blake2s::compress(const unsigned char* block, bool last)
{
    std::uint32_t m[16];
    for (std::size_t i = 0; i < 16; ++i)
        m[i] = load32(block + 4 * i);
    std::uint32_t v[16];
    for (int i = 0; i < 8; ++i) {
        v[i] = h_[std::size_t(i)];
        v[i + 8] = kIv[i];
    }
    v[12] ^= std::uint32_t(t_);
    v[13] ^= std::uint32_t(t_ >> 32);
    // The final block is marked by inverting a word; a node that is the last of its level inverts
    // a second one.
    if (last) {
        v[14] = ~v[14];
        if (lastNode_)
            v[15] = ~v[15];
    }
    const auto g = [&](int a, int b, int c, int d, std::uint32_t x, std::uint32_t y) {
        v[a] = v[a] + v[b] + x;
        v[d] = rotr(v[d] ^ v[a], 16);
        v[c] = v[c] + v[d];
        v[b] = rotr(v[b] ^ v[c], 12);
        v[a] = v[a] + v[b] + y;
        v[d] = rotr(v[d] ^ v[a], 8);
        v[c] = v[c] + v[d];
        v[b] = rotr(v[b] ^ v[c], 7);
    };
    for (const auto& s : kSigma) {
        // The first four steps mix the columns of the 4x4 work matrix, the next four its
        // diagonals.
        g(0, 4, 8, 12, m[s[0]], m[s[1]]);
        g(1, 5, 9, 13, m[s[2]], m[s[3]]);
        g(2, 6, 10, 14, m[s[4]], m[s[5]]);
        g(3, 7, 11, 15, m[s[6]], m[s[7]]);
        g(0, 5, 10, 15, m[s[8]], m[s[9]]);
        g(1, 6, 11, 12, m[s[10]], m[s[11]]);
        g(2, 7, 8, 13, m[s[12]], m[s[13]]);
        g(3, 4, 9, 14, m[s[14]], m[s[15]]);
    }
    for (int i = 0; i < 8; ++i)
        h_[std::size_t(i)] ^= v[i] ^ v[i + 8];
}

void Blake2s::update(const void* data, std::size_t len)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (len > 0) {
        // The last block is kept back: it is compressed with the final flag.
        if (bufLen_ == 64) {
            t_ += 64;
            compress(buf_, false);
            bufLen_ = 0;
        }
        const std::size_t n = std::min(len, 64 - bufLen_);
        std::memcpy(buf_ + bufLen_, p, n);
        bufLen_ += n;
        p += n;
        len -= n;
    }
}

// Pads the kept block with zeros, while `t_` counts only the real bytes. An empty message still
// compresses one zero block. The state is changed and not reset, so this may be called once per
// object.
void Blake2s::final(unsigned char out[32])
{
    t_ += bufLen_;
    std::memset(buf_ + bufLen_, 0, 64 - bufLen_);
    compress(buf_, true);
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 4; ++k)
            out[4 * i + k] = static_cast<unsigned char>(h_[std::size_t(i)] >> (8 * k));
}

// The leaves differ in their node offset, and only the eighth carries the last-node flag; changing
// either changes the checksum.
Blake2sp::Blake2sp()
    : leaves_ { Blake2s(0, 0, false), Blake2s(1, 0, false), Blake2s(2, 0, false), Blake2s(3, 0, false),
        Blake2s(4, 0, false), Blake2s(5, 0, false), Blake2s(6, 0, false), Blake2s(7, 0, true) }
{
}

void Blake2sp::update(const void* data, std::size_t len)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (len > 0) {
        // Deals the input out in 64-byte stripes, independent of how calls divide it. At position
        // 130 the leaf is 130 / 64 = 2 and at most 62 bytes go to it; position 512 is back at leaf
        // 0.
        const std::size_t leaf = std::size_t((pos_ / 64) % 8);
        const std::size_t n = std::min<std::size_t>(len, 64 - std::size_t(pos_ % 64));
        leaves_[leaf].update(p, n);
        p += n;
        len -= n;
        pos_ += n;
    }
}

void Blake2sp::final(unsigned char out[32])
{
    // The root sits at depth 1 and is the only, hence last, node there. It takes the digests in
    // leaf order, including those of leaves that received no data.
    Blake2s root(0, 1, true);
    for (auto& l : leaves_) {
        unsigned char d[32];
        l.final(d);
        root.update(d, 32);
    }
    root.final(out);
}

} // namespace unrar
