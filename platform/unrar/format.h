// SPDX-License-Identifier: GPL-3.0-or-later
// Block headers of both RAR formats, parsed from bytes into plain records. Nothing here does
// input/output, so the parsers can be fed anything (see the fuzz target).
#pragma once

#include "platform/errors.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace unrar {

// A failure carrying the library's ERAR_* code.
struct RarError : platform::Error {
    RarError(int c, const std::string& what)
        : platform::Error(what)
        , code(c)
    {
    }
    int code;
};

enum class Format { Rar4, Rar5 };

inline constexpr std::string_view kSig4 { "Rar!\x1a\x07\x00", 7 };
inline constexpr std::string_view kSig5 { "Rar!\x1a\x07\x01\x00", 8 };

std::uint32_t crc32(std::uint32_t crc, const void* data, std::size_t len);

// Bounds-checked little-endian reader; running past the end throws RarError(ERAR_BAD_DATA).
class ByteReader {
public:
    explicit ByteReader(std::string_view b, std::size_t pos = 0)
        : b_(b)
        , pos_(pos)
    {
    }
    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::uint64_t u64();
    std::uint64_t vint();
    std::string_view bytes(std::size_t n);
    void skip(std::size_t n) { bytes(n); }
    std::size_t pos() const { return pos_; }
    std::size_t left() const { return b_.size() - pos_; }
    void seek(std::size_t p);

private:
    std::string_view b_;
    std::size_t pos_;
};

// Encryption parameters of a member or of the headers, as stored; the decryptor uses them.
struct CryptInfo {
    bool present = false;
    // RAR 1.5-4.x: the unpack version picks the cipher; salt of 8 bytes when stored.
    int rar4Version = 0;
    bool rar4HasSalt = false;
    std::array<std::uint8_t, 8> rar4Salt {};
    // RAR5 encryption record.
    std::uint64_t version = 0;
    std::uint64_t flags = 0; // 0x01 check value present, 0x02 tweaked checksums
    std::uint8_t log2Count = 0;
    std::array<std::uint8_t, 16> salt {};
    std::array<std::uint8_t, 16> iv {};
    std::array<std::uint8_t, 12> check {};
};

enum class Redir : unsigned {
    None = 0,
    UnixSymlink = 1,
    WinSymlink = 2,
    Junction = 3,
    HardLink = 4,
    FileCopy = 5
};

// Where a piece of a member's packed data lies.
struct Segment {
    int volume = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// An old-style comment block (0x75) inside a RAR 1.5-2.x header.
struct OldComment {
    std::uint16_t unpSize = 0;
    int unpVer = 0;
    int method = 0;
    std::uint16_t crc = 0;
    std::string data;
};
// One file, directory or service entry.
struct Entry {
    Format format = Format::Rar4;
    bool service = false; // a sub-header (CMT, RR, ...) rather than a member
    std::string rawName; // as stored
    std::string name; // UTF-8 with '/' separators
    std::uint64_t packSize = 0; // of this part
    std::uint64_t unpSize = 0;
    bool unpSizeUnknown = false;
    std::uint32_t rawFlags = 0; // file flags of RAR4, header flags of RAR5
    std::uint32_t hostOs = 0;
    std::uint32_t attr = 0;
    std::uint32_t dosTime = 0;
    std::uint32_t crc = 0;
    bool hasCrc = false;
    std::array<std::uint8_t, 32> blake2 {};
    bool hasBlake2 = false;
    int unpVer = 0; // RAR4: 15, 20, 26, 29, 36; RAR5: 50 (+ version field)
    int method = 0; // RAR4: 0x30 stored .. 0x35; RAR5: 0 stored .. 5
    std::uint64_t compInfo = 0; // RAR5 compression information, as stored
    std::uint64_t dictSize = 0; // bytes
    bool isDir = false;
    bool solid = false;
    bool splitBefore = false;
    bool splitAfter = false;
    CryptInfo crypt;
    Redir redir = Redir::None;
    std::string redirTarget; // UTF-8 as stored
    bool redirDir = false;
    // RAR4 file comment: the CMT sub-header stored after the file, read by the caller.
    std::shared_ptr<const Entry> commentBlock;
    // RAR 1.5-2.x file comment, inside the file header.
    std::shared_ptr<const OldComment> oldComment;
    std::uint64_t mtime = 0; // Unix seconds when known
    // Where the header and the data lie (the first part for a split member).
    int volume = 0;
    std::uint64_t headerOffset = 0;
    std::vector<Segment> segments;

    bool isStored() const { return format == Format::Rar4 ? method == 0x30 : method == 0; }
    bool isSymlink() const;
};

struct MainHeader {
    Format format = Format::Rar4;
    std::uint32_t rawFlags = 0;
    bool volume = false, locked = false, solid = false, newNaming = false, authenticity = false,
         recovery = false, encryptedHeaders = false, firstVolume = false;
    bool hasOldComment = false;
    std::optional<std::uint64_t> volumeNumber;
};

// The first part of a RAR4 block header: enough to know its full size.
struct Rar4Base {
    std::uint16_t crc = 0;
    std::uint8_t type = 0;
    std::uint16_t flags = 0;
    std::uint16_t headSize = 0;
    std::uint32_t addSize = 0; // data after the header (0x8000 flag)
};
Rar4Base parseRar4Base(std::string_view first11);

// Whole headers: the bytes start at the header's CRC field.
MainHeader parseRar4Main(std::string_view hdr);
Entry parseRar4File(std::string_view hdr); // file (0x74) and sub-headers (0x7a)
bool rar4HeaderCrcOk(std::string_view hdr);
// The CRC check of a block met while walking the archive: RAR 1.5-2.0 file headers with a
// comment inside are checked up to that comment.
bool rar4BlockCrcOk(std::string_view hdr);
// Where the comment block of a RAR 1.5-2.0 file header begins (after the name), if it has one;
// the position may be the header's end, where no block fits.
std::optional<std::size_t> rar4FileCommentPos(std::string_view hdr);

std::optional<OldComment> parseOldComment(std::string_view block);

// RAR5: the header bytes start at the type field (after CRC and size).
struct Rar5Header {
    std::uint64_t type = 0;
    std::uint64_t flags = 0;
    std::uint64_t extraSize = 0;
    std::uint64_t dataSize = 0;
    std::size_t bodyPos = 0; // where the type-specific fields begin
};
Rar5Header parseRar5Common(std::string_view body);
MainHeader parseRar5Main(std::string_view body, const Rar5Header& h);
Entry parseRar5File(std::string_view body, const Rar5Header& h);
CryptInfo parseRar5CryptHeader(std::string_view body, const Rar5Header& h);

// RAR 3.x stores a Unicode name after the 8-bit one in a compact encoding.
std::u16string decodeRar4UnicodeName(std::string_view ascii, std::string_view encoded);
std::string utf16ToUtf8(const std::u16string& s);
std::string cp1252ToUtf8(std::string_view s);
std::string cp850ToUtf8(std::string_view s);
// A name stored in 8 bits only, as UTF-8: the code page follows the host that made it.
std::string eightBitName(std::string_view s, std::uint32_t hostOs);
bool isValidUtf8(std::string_view s);

} // namespace unrar
