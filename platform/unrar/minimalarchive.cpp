// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/unrar/minimalarchive.h"

#include "platform/unrar/bytes.h"
#include "platform/unrar/unrar.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace unrar {

// Packed data becomes a small archive that path-based readers can open: archiveStart() supplies
// the signature and main header, memberHeader() goes before the data of a member, and archiveEnd()
// closes the whole. The pieces are collected in a TempFile, whose buffer of about 1 MiB saves
// system calls. Bytes wait in that buffer until flush() or rewind(), so one of them must run
// before anything reads through fd() or path().
TempFile::TempFile()
{
    // The data may be decrypted, so the file never gets a name: an anonymous file in the
    // temporary folder (on disk, so large members do not fill the memory), else one in memory.
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec)
        dir = "/tmp";
    fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0)
        fd_ = ::memfd_create("zarn-unrar", MFD_CLOEXEC);
    if (fd_ < 0)
        throw RarError(ERAR_ECREATE, "cannot create a temporary file");
    // A reader that takes a path opens the same file again through its descriptor.
    path_ = "/proc/self/fd/" + std::to_string(fd_);
    buf_.reserve(1u << 20);
}

TempFile::~TempFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void TempFile::write(const void* p, std::size_t n)
{
    // The reserved capacity is the limit, so append() never has to grow the buffer. With 1000000
    // bytes held and 1048576 reserved, 100000 more would not fit: the old bytes are flushed first,
    // which keeps the order.
    if (buf_.size() + n > buf_.capacity()) {
        flush();
        if (n >= buf_.capacity()) {
            writeAll(p, n);
            return;
        }
    }
    buf_.append(static_cast<const char*>(p), n);
}

void TempFile::flush()
{
    writeAll(buf_.data(), buf_.size());
    buf_.clear();
}

void TempFile::rewind()
{
    // Flushing must come before the seek, or the buffered tail would later overwrite the start of
    // the file.
    flush();
    if (::lseek(fd_, 0, SEEK_SET) != 0)
        throw RarError(ERAR_EREAD, "cannot rewind a temporary file");
}

void TempFile::writeAll(const void* p, std::size_t n)
{
    const auto* c = static_cast<const char*>(p);
    while (n > 0) {
        const ssize_t w = ::write(fd_, c, n);
        if (w < 0 && errno == EINTR)
            continue;
        // Short writes continue with the rest; a result of 0 counts as failure, so the loop cannot
        // spin.
        if (w <= 0)
            throw RarError(ERAR_EWRITE, "cannot write a temporary file");
        c += w;
        n -= std::size_t(w);
    }
}

namespace {

    std::string rar4Header(const Entry& e, int ordinal, std::uint64_t packSize)
    {
        const std::string name = "f" + std::to_string(ordinal);
        // One size above 32 bits is enough to add the high halves of both. 5 GiB is stored as low
        // 0x40000000 and high 1.
        const bool large = packSize > 0xffffffffu || e.unpSize > 0xffffffffu;
        std::uint32_t flags = 0x8000 | (e.rawFlags & 0x00e0) | (e.solid ? 0x10 : 0) | (large ? 0x100 : 0);
        std::string b;
        b += char(0x74);
        put16(b, flags);
        // The fixed 32 bytes include the two CRC bytes that are not in b yet; "f12" gives 35, or
        // 43 with the high halves.
        put16(b, std::uint32_t(32 + (large ? 8 : 0) + name.size()));
        put32(b, std::uint32_t(packSize));
        put32(b, std::uint32_t(e.unpSize));
        b += char(2);
        put32(b, e.crc);
        put32(b, e.dosTime);
        b += char(e.unpVer);
        b += char(e.method);
        put16(b, std::uint32_t(name.size()));
        put32(b, 0x20);
        if (large) {
            put32(b, std::uint32_t(packSize >> 32));
            put32(b, std::uint32_t(e.unpSize >> 32));
        }
        b += name;
        return rar4Block(b);
    }

    std::string rar5Header(const Entry& e, int ordinal, std::uint64_t packSize)
    {
        const std::string name = "f" + std::to_string(ordinal);
        std::string b;
        putVint(b, 2); // file header
        putVint(b, 0x02); // with data
        putVint(b, packSize);
        // Neither a time nor a CRC field is announced, so the compression information directly
        // follows the attributes.
        putVint(b, e.unpSizeUnknown ? 0x08 : 0);
        putVint(b, e.unpSize);
        putVint(b, 0x20);
        putVint(b, e.compInfo);
        putVint(b, 0);
        putVint(b, name.size());
        b += name;
        return rar5Block(b);
    }

} // namespace

std::string archiveStart(Format format, bool solid)
{
    std::string m;
    if (format == Format::Rar4) {
        m += char(0x73);
        put16(m, solid ? 0x0008 : 0);
        put16(m, 13);
        m += std::string(6, '\0');
        return std::string(kSig4) + rar4Block(m);
    }
    putVint(m, 1);
    putVint(m, 0);
    putVint(m, solid ? 0x04 : 0);
    return std::string(kSig5) + rar5Block(m);
}

std::string memberHeader(const Entry& e, int ordinal, std::uint64_t packSize)
{
    return e.format == Format::Rar4 ? rar4Header(e, ordinal, packSize) : rar5Header(e, ordinal, packSize);
}

std::string archiveEnd(Format format)
{
    std::string end;
    if (format == Format::Rar4) {
        end += char(0x7b);
        put16(end, 0);
        put16(end, 7);
        return rar4Block(end);
    }
    putVint(end, 5);
    putVint(end, 0);
    putVint(end, 0);
    return rar5Block(end);
}

} // namespace unrar
