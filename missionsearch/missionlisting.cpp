// SPDX-License-Identifier: GPL-3.0-or-later
#include "missionsearch/missionlisting.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace missionsearch {
namespace {

    // A folder whose time stamp lies less than this before a read may change again without a
    // new stamp: coarse clocks, and 2 s stamps on FAT file systems.
    constexpr std::int64_t kTrustAfterNs = 3'000'000'000;

    constexpr std::string_view kSuffix = ".pbo";

    std::int64_t ns(const timespec& t) { return std::int64_t { t.tv_sec } * 1'000'000'000 + t.tv_nsec; }

    bool regularFile(int dirFd, const char* name)
    {
        struct stat st { };
        return ::fstatat(dirFd, name, &st, 0) == 0 && S_ISREG(st.st_mode);
    }

} // namespace

bool MissionFolder::Stamp::operator==(const Stamp& other) const
{
    return device == other.device && inode == other.inode && modified.tv_sec == other.modified.tv_sec
        && modified.tv_nsec == other.modified.tv_nsec;
}

MissionFolder::~MissionFolder()
{
    if (pending_.valid())
        pending_.wait();
}

void MissionFolder::prefetch(const std::filesystem::path& folder)
{
    // One read under way is enough: the next update checks what it read anyway.
    if (pending_.valid())
        return;
    pending_ = std::async(std::launch::async, [this, folder] { return refresh(folder); });
}

bool MissionFolder::update(const std::filesystem::path& folder)
{
    // What a prefetch read may already be out of date: it is checked like any earlier read.
    const bool prefetched = pending_.valid() && pending_.get();
    return refresh(folder) || prefetched;
}

bool MissionFolder::refresh(const std::filesystem::path& folder)
{
    const bool sameFolder = known_ && folder == folder_;
    struct stat st { };
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        const bool had = !sameFolder || present_;
        folder_ = folder;
        known_ = true;
        present_ = false;
        clear();
        return had;
    }
    const Stamp now { st.st_dev, st.st_ino, st.st_mtim };
    if (sameFolder && present_ && !recent_ && now == stamp_)
        return false;

    timespec readStart {};
    ::clock_gettime(CLOCK_REALTIME, &readStart);
    folder_ = folder;
    known_ = true;
    clear();
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    present_ = dirFd >= 0;
    if (!present_)
        return true;
    // The stamp of what is read: a change during the read moves it on, so the next update reads.
    struct stat opened { };
    ::fstat(dirFd, &opened);
    stamp_ = { opened.st_dev, opened.st_ino, opened.st_mtim };
    recent_ = ns(readStart) - ns(opened.st_mtim) < kTrustAfterNs;
    read(dirFd); // closes dirFd
    return true;
}

void MissionFolder::read(int dirFd)
{
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        present_ = false;
        return;
    }
    const MissionMatcher anyMission("");
    // The folder's size is about what its names take, a little more: one allocation, whose
    // untouched part costs no memory.
    struct stat st { };
    if (::fstat(dirFd, &st) == 0 && st.st_size > 0)
        names_.reserve(static_cast<std::size_t>(std::min<off_t>(st.st_size, off_t { 64 } << 20)));
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.')
            continue;
        const std::string_view view(name, std::strlen(name));
        if (!anyMission.matches(view))
            continue;
        bool link = entry->d_type == DT_LNK;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st { };
            if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            link = S_ISLNK(st.st_mode);
            if (!link && !S_ISREG(st.st_mode))
                continue;
        } else if (!link && entry->d_type != DT_REG) {
            continue;
        }
        const auto key = static_cast<std::uint32_t>(names_.size());
        if (link)
            links_.push_back(key);
        ++count_;
        // Nearly every name ends in ".pbo" just so: its stem is enough.
        if (view.ends_with(kSuffix)) {
            names_.append(view.substr(0, view.size() - kSuffix.size()));
        } else {
            whole_.push_back(key);
            names_.append(view);
        }
        names_.push_back('\0');
    }
    ::closedir(dir);
}

void MissionFolder::clear()
{
    names_.clear();
    count_ = 0;
    links_.clear();
    whole_.clear();
}

std::string MissionFolder::name(std::uint32_t key) const
{
    std::string text(names_.data() + key);
    if (!std::binary_search(whole_.begin(), whole_.end(), key))
        text += kSuffix;
    return text;
}

std::vector<std::uint32_t> MissionFolder::matching(const MissionMatcher& matcher) const
{
    std::vector<std::uint32_t> rows;
    if (names_.empty())
        return rows;
    // Room for every name at once: growing would copy the rows and hold both copies meanwhile,
    // and the pages a short result never touches cost no memory.
    rows.reserve(count_);
    // Links lead elsewhere: where they point may change without the folder changing.
    const int dirFd = links_.empty() ? -1 : ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    auto link = links_.begin();
    auto whole = whole_.begin();
    for (std::size_t at = 0; at < names_.size();) {
        const auto key = static_cast<std::uint32_t>(at);
        const std::string_view text(names_.data() + at);
        at += text.size() + 1;
        const bool isLink = link != links_.end() && *link == key;
        if (isLink)
            ++link;
        const bool isWhole = whole != whole_.end() && *whole == key;
        if (isWhole)
            ++whole;
        if (!matcher.matchesStem(isWhole ? text.substr(0, text.size() - kSuffix.size()) : text))
            continue;
        if (isLink && (dirFd < 0 || !regularFile(dirFd, name(key).c_str())))
            continue;
        rows.push_back(key);
    }
    if (dirFd >= 0)
        ::close(dirFd);
    return rows;
}

std::vector<std::string> listMatching(const std::filesystem::path& folder, const MissionMatcher& matcher)
{
    MissionFolder files;
    files.update(folder);
    std::vector<std::string> names;
    for (const std::uint32_t i : files.matching(matcher))
        names.emplace_back(files.name(i));
    return names;
}

} // namespace missionsearch
