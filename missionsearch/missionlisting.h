// SPDX-License-Identifier: GPL-3.0-or-later
// The mission files of one folder: read once, filtered in memory for each search text, and read
// again only when the folder has changed.
#pragma once

#include "missionsearch/missionmatch.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <future>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace missionsearch {

// The ".pbo" files of one folder. Names are native bytes without the folder, in the order the
// file system returns them; only regular files count (symbolic links to regular files too,
// checked again at each search), folders, other entries and hidden files (names starting with
// ".") are skipped. A missing or unreadable folder has no names.
class MissionFolder {
public:
    // Brings the names up to date with folder: read again when another folder is named, when
    // the folder was replaced or its modification time changed, and also while that time is
    // too close to the last read to tell a later change from it (time stamps are coarse).
    // Returns whether the folder was read.
    bool update(const std::filesystem::path& folder);
    // Starts update(folder) on a thread of its own, unless one runs already, so that other work
    // goes on meanwhile; the next update waits for it. Nothing else may be called until then.
    void prefetch(const std::filesystem::path& folder);

    // The keys of the names that matcher accepts, in folder order; a key stands for its name
    // until the folder is read again.
    std::vector<std::uint32_t> matching(const MissionMatcher& matcher) const;
    std::string name(std::uint32_t key) const;
    std::size_t size() const { return count_; }

    MissionFolder() = default;
    MissionFolder(const MissionFolder&) = delete;
    MissionFolder& operator=(const MissionFolder&) = delete;
    ~MissionFolder();

private:
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified {};
        bool operator==(const Stamp& other) const;
    };
    void read(int dirFd);
    void clear();
    bool refresh(const std::filesystem::path& folder);

    std::future<bool> pending_;
    std::filesystem::path folder_;
    bool known_ = false; // folder_ was looked at
    bool present_ = false; // and could be read
    bool recent_ = false; // its time stamp was too close to the read to trust
    Stamp stamp_;
    // Every name followed by '\0'; a name's key is where it starts, so no table of starts is
    // kept. A name ending in ".pbo" is kept without it, any other (".PBO") whole.
    std::string names_;
    std::size_t count_ = 0;
    std::vector<std::uint32_t> links_; // keys of symbolic links, ascending
    std::vector<std::uint32_t> whole_; // keys of names kept whole, ascending
};

// Names of the matching regular files directly in folder, read afresh.
std::vector<std::string> listMatching(const std::filesystem::path& folder, const MissionMatcher& matcher);

} // namespace missionsearch
