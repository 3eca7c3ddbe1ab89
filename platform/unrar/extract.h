// SPDX-License-Identifier: GPL-3.0-or-later
// Writing members to disk, only ever below the destination folder: stored names that are
// absolute, carry a drive letter or a ".." component, and links whose targets lead out of the
// folder are refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace unrar {

// The stored name (UTF-8, '/' separators) as a relative path without "." or empty components;
// nothing when the name would leave the destination folder or names nothing.
std::optional<std::string> safeRelativePath(const std::string& name);

// True when a symbolic link whose folder lies `parentDepth` folders below the destination (as
// the folders really are, links resolved) may hold `target`. Only relative targets whose ".."
// components all lead and do not climb above the destination are allowed: a ".." behind
// another component could climb out through a link made later.
bool linkTargetAllowed(std::size_t parentDepth, const std::string& target);

// How many real folders below `root` the folder `relDir` (made already) lies.
std::size_t physicalDepth(const std::string& root, const std::string& relDir);

// Creates the folders of `relPath` below `root`, making sure no existing component leads out of
// root (through a symbolic link). Throws RarError(ERAR_ECREATE).
void makeParents(const std::string& root, const std::string& relPath);
void makeFolder(const std::string& root, const std::string& relPath);

// A file being written; replaces what stood at the path (a link is replaced, never followed).
class OutFile {
public:
    explicit OutFile(const std::string& path); // throws RarError(ERAR_ECREATE)
    ~OutFile();
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
    void write(const char* p, std::size_t n); // throws RarError(ERAR_EWRITE)
    void close(std::uint64_t mtime, std::optional<unsigned> mode); // throws RarError(ERAR_ECLOSE)

private:
    int fd_ = -1;
    std::string path_;
    std::string buf_;
};

} // namespace unrar
