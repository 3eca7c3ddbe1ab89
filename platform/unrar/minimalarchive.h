// SPDX-License-Identifier: GPL-3.0-or-later
// The decoders accept only whole archives: packed data is wrapped here into a minimal archive
// of its own format (signature, main header, member headers, end block), written to a
// temporary file so that memory use does not grow with the data.
#pragma once

#include "platform/unrar/format.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace unrar {

// A temporary file without a name on disk, buffered for writing; path() names it for readers
// that only open files by name.
class TempFile {
public:
    TempFile(); // throws RarError(ERAR_ECREATE)
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void write(const void* p, std::size_t n); // throws RarError(ERAR_EWRITE)
    void write(const std::string& s) { write(s.data(), s.size()); }
    void flush();
    void rewind(); // flushes and goes back to the start
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

private:
    void writeAll(const void* p, std::size_t n);

    std::string path_;
    int fd_ = -1;
    std::string buf_;
};

// Signature and main header; `solid` marks the members as one stream.
std::string archiveStart(Format format, bool solid);
// A member header for packed data of `packSize` bytes, named after `ordinal`; the entry's
// method, sizes, checksum and (RAR4) dictionary and solid flags are kept.
std::string memberHeader(const Entry& e, int ordinal, std::uint64_t packSize);
std::string archiveEnd(Format format);

} // namespace unrar
