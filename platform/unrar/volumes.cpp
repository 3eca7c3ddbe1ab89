// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/unrar/volumes.h"

#include "platform/unrar/format.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace unrar {

namespace {

    // Folds one byte at a time. The cast to unsigned char is needed because tolower is undefined
    // for negative char values, which bytes above 127 can be.
    std::string lower(std::string s)
    {
        for (char& c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    // A dot counts only in the last path component, so "dir.d/file" gives npos and the folder part
    // is never cut.
    std::size_t extensionPos(const std::string& name)
    {
        const auto dot = name.rfind('.');
        const auto slash = name.rfind('/');
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
            return std::string::npos;
        return dot;
    }

    // Adds one to the decimal digits in s[begin, end), widening on overflow.
    std::string incrementDigits(std::string s, std::size_t begin, std::size_t end)
    {
        // Carries from the right: "199" becomes "200", while "99" turns into "00" and falls out of
        // the loop to get a leading 1, "100".
        std::size_t i = end;
        while (i > begin) {
            --i;
            if (s[i] != '9') {
                ++s[i];
                return s;
            }
            s[i] = '0';
        }
        s.insert(begin, 1, '1');
        return s;
    }

    // A file in the same folder whose name differs only in letter case: volumes copied from a
    // system that ignores case ("ARC.RAR", "arc.r00") are still found.
    std::optional<std::string> sameNameIgnoringCase(const std::string& path)
    {
        // Only the last component is matched loosely; the folder must be spelled exactly. Root
        // needs its own case because the text before its slash is empty.
        const auto slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "."
            : slash == 0                                      ? "/"
                                                              : path.substr(0, slash);
        const std::string prefix = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        const std::string want = lower(slash == std::string::npos ? path : path.substr(slash + 1));
        DIR* d = ::opendir(folder.c_str());
        if (!d)
            return std::nullopt;
        std::optional<std::string> found;
        while (const dirent* e = ::readdir(d)) {
            // The first match in directory order wins, and the prefix keeps the result relative or
            // absolute as the input was.
            if (lower(e->d_name) == want) {
                found = prefix + e->d_name;
                break;
            }
        }
        ::closedir(d);
        return found;
    }

    bool isRegularFile(const std::string& path)
    {
        // stat follows symbolic links, so a link to a regular file counts; a failed stat counts as
        // absent.
        struct stat st { };
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

} // namespace

bool hasPartNumber(const std::string& name)
{
    const std::string l = lower(name);
    if (l.size() < 4 || l.compare(l.size() - 4, 4, ".rar") != 0)
        return false;
    std::size_t i = l.size() - 4;
    const std::size_t digitsEnd = i;
    while (i > 0 && std::isdigit(static_cast<unsigned char>(l[i - 1])))
        --i;
    // At least one digit is required. For "a.part10.rar" the digits start at 6, and the five
    // characters before them are ".part".
    return i < digitsEnd && i >= 5 && l.compare(i - 5, 5, ".part") == 0;
}

std::string nextVolumeName(const std::string& name, bool newNaming)
{
    const std::size_t ext = extensionPos(name);
    if (newNaming && ext != std::string::npos) {
        // The last group of digits before the extension counts the volumes.
        std::size_t end = ext;
        // Stopping at '/' keeps digits in folder names from being counted. With no digits in the
        // file name, the old scheme below applies.
        while (end > 0 && !std::isdigit(static_cast<unsigned char>(name[end - 1])) && name[end - 1] != '/')
            --end;
        std::size_t begin = end;
        while (begin > 0 && std::isdigit(static_cast<unsigned char>(name[begin - 1])))
            --begin;
        if (begin < end)
            return incrementDigits(name, begin, end);
    }
    if (ext == std::string::npos)
        return name + ".r00";
    const std::string e = name.substr(ext + 1);
    // An extension that is not yet numbered starts the series, keeping the case of its first
    // letter: "ARC.RAR" gives "ARC.R00", "a.exe" gives "a.r00".
    if (lower(e) == "rar" || e.size() < 3 || !std::isdigit(static_cast<unsigned char>(e[1]))
        || !std::isdigit(static_cast<unsigned char>(e[2]))) {
        const bool upper = !e.empty() && std::isupper(static_cast<unsigned char>(e[0]));
        return name.substr(0, ext + 1) + (upper ? "R00" : "r00");
    }
    std::string out = name;
    const std::size_t d = ext + 2;
    // The two digits may not widen here, so the carry goes into the character before them: "r99"
    // becomes "s00".
    if (out[d] == '9' && out[d + 1] == '9') {
        out[d] = out[d + 1] = '0';
        ++out[ext + 1];
        return out;
    }
    return incrementDigits(out, d, ext + 4);
}

VolFile::VolFile(const std::string& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
{
    if (fd_.get() < 0)
        throw RarError(ERAR_EOPEN, "cannot open " + path);
    // Opening a directory read-only succeeds, so the type is checked on the descriptor itself.
    struct stat st { };
    if (::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw RarError(ERAR_EOPEN, "not a file: " + path);
    size_ = std::uint64_t(st.st_size);
}

std::size_t VolFile::readAt(std::uint64_t off, void* buf, std::size_t n) const
{
    std::size_t done = 0;
    auto* p = static_cast<char*>(buf);
    while (done < n) {
        // pread may return fewer bytes than asked, so the loop goes on until n bytes or the end of
        // the file. It leaves the file offset alone, so reads do not disturb each other.
        const ssize_t r = ::pread(fd_.get(), p + done, n - done, off_t(off + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            throw RarError(ERAR_EREAD, std::strerror(errno));
        }
        if (r == 0)
            break;
        done += std::size_t(r);
    }
    return done;
}

std::string VolFile::readString(std::uint64_t off, std::size_t n) const
{
    std::string s(n, '\0');
    // Cut to the bytes really read; callers must check the length near the end of the file.
    s.resize(readAt(off, s.data(), n));
    return s;
}

const std::string& VolumeSet::name(int index)
{
    // Each name is derived from the one before and then kept, so a changed naming scheme or
    // spelling affects only names not yet derived. The returned reference may dangle once the list
    // grows.
    while (int(names_.size()) <= index)
        names_.push_back(nextVolumeName(names_.back(), newNaming_));
    return names_[std::size_t(index)];
}

int VolumeSet::callback(unsigned msg, std::intptr_t p1, std::intptr_t p2) const
{
    // Without a callback the answer is 0, meaning go on.
    return cb_ ? cb_(msg, user_, p1, p2) : 0;
}

bool VolumeSet::exists(int index)
{
    // The call to name() also fills the list up to index, which the indexing below relies on.
    if (isRegularFile(name(index)))
        return true;
    const auto other = sameNameIgnoringCase(names_[std::size_t(index)]);
    if (!other || !isRegularFile(*other))
        return false;
    names_[std::size_t(index)] = *other; // later names follow its spelling
    return true;
}

VolFile VolumeSet::open(int index)
{
    // Called for its effect: names_[index] must exist before it is used below.
    name(index);
    if (std::find(refused_.begin(), refused_.end(), index) != refused_.end())
        throw RarError(ERAR_EOPEN, "volume refused: " + names_[std::size_t(index)]);
    for (;;) {
        if (exists(index)) {
            VolFile f(names_[std::size_t(index)]);
            if (index > 0 && std::find(notified_.begin(), notified_.end(), index) == notified_.end()) {
                // Recorded before the call, so reopening the volume does not announce it again,
                // whatever the answer.
                notified_.push_back(index);
                char buf[1024];
                std::snprintf(buf, sizeof buf, "%s", names_[std::size_t(index)].c_str());
                if (callback(UCM_CHANGEVOLUME, std::intptr_t(buf), RAR_VOL_NOTIFY) == -1) {
                    refused_.push_back(index);
                    throw RarError(ERAR_EOPEN, "stopped at volume " + names_[std::size_t(index)]);
                }
            }
            return f;
        }
        if (!cb_) {
            // The refusal stays in force even if a callback is set later.
            refused_.push_back(index);
            throw RarError(ERAR_EOPEN, "missing volume " + names_[std::size_t(index)]);
        }
        char buf[1024];
        std::snprintf(buf, sizeof buf, "%s", names_[std::size_t(index)].c_str());
        if (callback(UCM_CHANGEVOLUME, std::intptr_t(buf), RAR_VOL_ASK) == -1) {
            refused_.push_back(index);
            throw RarError(ERAR_EOPEN, "missing volume " + names_[std::size_t(index)]);
        }
        buf[sizeof buf - 1] = '\0';
        // An empty or unchanged name keeps the current one, and the loop looks for it again, so
        // the caller can supply the file and simply return.
        if (names_[std::size_t(index)] != buf && buf[0] != '\0')
            names_[std::size_t(index)] = buf;
    }
}

} // namespace unrar
