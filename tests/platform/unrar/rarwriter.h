// SPDX-License-Identifier: GPL-3.0-or-later
// Writes small RAR archives (both formats) with stored members, for the tests and the
// benchmark: volumes, comments, odd names, sizes above 4 GiB in the header, broken CRCs.
// Packed data taken from another archive can be placed as is (method and version given).
// Also the check, for the tests of extraction, that no link made leads out of the folder.
#pragma once

#include "platform/unrar/format.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rarwriter {

// How a packed RAR 2.x comment is described in its block.
struct PackedComment {
    std::uint16_t unpSize = 0;
    int unpVer = 29;
    int method = 0x33;
    std::uint16_t crc16 = 0; // low half of the text's CRC32
};

struct Member {
    Member(std::string n = {}, std::string d = {})
        : name(std::move(n))
        , data(std::move(d))
    {
    }
    std::string name; // stored as given ('\' kept for RAR4)
    std::string data; // the packed bytes (the content when stored)
    bool dir = false;
    std::optional<std::uint64_t> unpSize; // header value; default data.size()
    std::optional<std::uint32_t> crc; // header value; default CRC32 of data
    std::uint32_t hostOs = 3; // RAR4 host; RAR5 uses 1 (Unix) unless 0 is given here
    std::uint32_t attr = 0100644;
    int unpVer = 29; // RAR4 version needed
    int method = 0x30; // RAR4: 0x30 stored ..; RAR5: 0 stored ..
    std::uint64_t rar5CompInfo = 0; // RAR5 compression info when not stored (method bits ignored)
    std::string symlinkTarget; // a Unix symbolic link (RAR4: target as data; RAR5: redirection)
    bool blake2 = false; // RAR5: a BLAKE2sp hash record instead of the CRC32
    bool badHash = false; // ... with one byte changed
    std::optional<std::uint64_t> version; // RAR5: a file version record
    unsigned redirType = 1; // RAR5 redirection: 1 Unix link, 2 Windows link, 4 hard link, 5 file copy
    std::uint16_t extraFlags = 0; // RAR4 file flags to add (0x10 solid, 0x04 encrypted ...)
    std::string fileComment; // RAR4: a stored CMT sub-header after the member
    std::string oldComment; // RAR4: a RAR 1.5-2.0 comment block inside the file header
    std::optional<PackedComment> oldCommentPacked; // oldComment then holds packed data
    int oldCommentVer = 20; // version in the header of a stored comment block
    std::optional<std::uint16_t> oldCommentSize; // block size written instead of the true one
    bool crcOverComment = false; // the header CRC covers the comment block too
    std::vector<unsigned> oldBlocksAfter; // RAR4 blocks of these types (0x76 ..) after the member
};

struct Options {
    bool rar5 = false;
    bool solid = false;
    std::string comment; // archive comment as a stored CMT sub-header
    std::string oldComment; // RAR4: a RAR 2.x comment block inside the main header
    std::optional<PackedComment> oldCommentPacked; // oldComment then holds packed data
    std::uint64_t volumeData = 0; // data bytes per volume; 0: one volume
    bool newNaming = true; // .partN.rar, else .rar/.r00
    bool endBlock = true;
    std::uint16_t extraMainFlags
        = 0; // main header flags to add (RAR4 0x0004 locked ..., RAR5 0x10 locked ...)
};

// A compressed member of an archive as it lies there: its header values and its packed data.
struct PackedMember {
    unrar::Entry e;
    std::string data;
};

// The compressed members of `arc`, in order (folders, links and stored members left out).
std::vector<PackedMember> packedMembersOf(const std::filesystem::path& arc);

// A member of another archive with its packed data and header values, under `name`.
Member repacked(const PackedMember& p, std::string name);

// Writes the archive at `first` (for volumes, the name of the first, e.g. "x.part1.rar");
// returns the paths of the volumes written.
std::vector<std::filesystem::path> write(
    const std::filesystem::path& first, const std::vector<Member>& members, const Options& opt = {});

// The symbolic links below `root` (except `skip`) that lead out of it: each target followed
// through the links that stand there, taken as written where nothing stands; a loop leads
// nowhere, so not out.
std::vector<std::filesystem::path> linksLeadingOut(
    const std::filesystem::path& root, const std::filesystem::path& skip = {});

} // namespace rarwriter
