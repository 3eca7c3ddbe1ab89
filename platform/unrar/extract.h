// SPDX-License-Identifier: GPL-3.0-or-later
// Writing members to disk, only ever below the destination folder: stored names that are
// absolute, carry a drive letter or a ".." component, and links whose targets lead out of the
// folder are refused. Paths below the folder are walked one component at a time from a
// descriptor of the folder, never through a symbolic link, so the cost of a member grows with
// its depth only once.
#pragma once

#include "platform/unrar/fd.h"

#include <cstdint>
#include <optional>
#include <string>

namespace unrar {

// The stored name (UTF-8, '/' separators) as a relative path without "." or empty components;
// nothing when the name would leave the destination folder or names nothing.
std::optional<std::string> safeRelativePath(const std::string& name);

// True when a symbolic link whose folder lies `parentDepth` folders below the destination may
// hold `target`. Only relative targets whose ".." components all lead and do not climb above
// the destination are allowed: a ".." behind another component could climb out through a link
// made later.
bool linkTargetAllowed(std::size_t parentDepth, const std::string& target);

// The destination folder, held open. A relative path below it ("a/b/c", as safeRelativePath
// gives) is reached folder by folder with O_NOFOLLOW: a component that is a symbolic link or a
// file is refused. The folder reached last is kept, so members of one folder, or of folders
// nested one in the next, do not walk their path again.
class DestFolder {
public:
    explicit DestFolder(const std::string& root); // throws RarError(ERAR_ECREATE)
    const std::string& root() const { return root_; }

    // The folder `relDir` ("" is the root), created when `create`; the descriptor stays valid
    // until the next call. Throws RarError(ERAR_ECREATE); without `create` a missing folder
    // gives -1.
    int folder(const std::string& relDir, bool create);

    // True when the symbolic link target `target`, followed from the folder `dirFd` that lies
    // `depth` folders below the root, is allowed by linkTargetAllowed and stays below the root:
    // through the links that stand there now, and taken as written where nothing stands yet.
    bool staysInside(int dirFd, std::size_t depth, const std::string& target) const;

private:
    std::string root_;
    Fd rootFd_;
    std::string lastRel_; // the folder last reached, and its descriptor
    Fd lastFd_;
};

// A place to write one member: a folder descriptor and a name in it.
struct Place {
    int dir = -1; // AT_FDCWD for a name the caller chose
    std::string name; // the last component, or the caller's whole name
    std::string shown; // for messages
    std::size_t depth = 0; // folders between the root and `dir`
};

// Removes what stands at the place, unless it is a folder. Throws RarError(ERAR_ECREATE).
void clearPlace(const Place& p);

// A file being written; replaces what stood at the place, unless a folder (a link or another
// name of a file is removed, never written through).
class OutFile {
public:
    explicit OutFile(const Place& p); // throws RarError(ERAR_ECREATE)
    ~OutFile();
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
    void write(const char* p, std::size_t n); // throws RarError(ERAR_EWRITE)
    void close(std::uint64_t mtime, std::optional<unsigned> mode); // throws RarError(ERAR_ECLOSE)

private:
    Fd dir_;
    std::string name_;
    std::string path_;
    Fd fd_;
    std::string buf_;
};

} // namespace unrar
