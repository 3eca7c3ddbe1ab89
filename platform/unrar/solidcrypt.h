// SPDX-License-Identifier: GPL-3.0-or-later
// RAR 2.9/3.x solid archives with encrypted data. The decoder reads a solid stream on from one
// member into the next, but each encrypted member is padded to whole AES blocks and the data
// itself does not say where it ends. The ends are found by trying the cuts that the padding
// allows until the following member decodes to its CRC.
#pragma once

#include "platform/unrar/format.h"

#include <cstdint>
#include <string>
#include <vector>

namespace unrar {

struct SolidMember {
    const Entry* entry = nullptr;
    std::string data; // plain packed data as stored, padding included where encrypted
};

// While it lives, the decoder's own warnings on standard error are dropped. Decoding padded
// (encrypted) data and trying passwords make it warn about data that is as expected.
class QuietDecoderWarnings {
public:
    QuietDecoderWarnings();
    ~QuietDecoderWarnings();
    QuietDecoderWarnings(const QuietDecoderWarnings&) = delete;
    QuietDecoderWarnings& operator=(const QuietDecoderWarnings&) = delete;

private:
    int saved_ = -1;
};

// The length of each member's real packed data (a member that is not encrypted, or whose end
// cannot be found within `workLimit` bytes of trial decoding, keeps its stored length).
std::vector<std::uint64_t> solidPackedLengths(
    const std::vector<SolidMember>& members, std::uint64_t workLimit);

} // namespace unrar
