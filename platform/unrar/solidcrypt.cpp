// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/unrar/solidcrypt.h"

#include "platform/unrar/minimalarchive.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unarr.h>
#include <unistd.h>

namespace unrar {

namespace {

    // Decodes members 0..last with the given lengths; true when the last one gives its CRC.
    bool lastDecodes(const std::vector<SolidMember>& ms, const std::vector<std::uint64_t>& len,
        std::size_t last, std::uint64_t& work)
    {
        std::string a = archiveStart(Format::Rar4, true);
        for (std::size_t j = 0; j <= last; ++j) {
            // Each member counts with its header too: members that decode to nothing would
            // otherwise make any number of trials free.
            const std::string header = memberHeader(*ms[j].entry, int(j), len[j]);
            work += header.size();
            a += header;
            a.append(ms[j].data, 0, std::size_t(len[j]));
        }
        a += archiveEnd(Format::Rar4);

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

std::vector<std::uint64_t> solidPackedLengths(
    const std::vector<SolidMember>& members, std::uint64_t workLimit)
{
    std::vector<std::uint64_t> len;
    len.reserve(members.size());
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
