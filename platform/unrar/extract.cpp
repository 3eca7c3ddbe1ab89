// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/unrar/extract.h"

#include "platform/unrar/format.h"
#include "platform/unrar/unrar.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace unrar {

namespace {

std::vector<std::string> split(const std::string& s)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == '/') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

bool hasDrive(const std::string& s)
{
    return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

std::string canonical(const std::string& p)
{
    char buf[PATH_MAX];
    if (!::realpath(p.c_str(), buf))
        throw RarError(ERAR_ECREATE, "cannot resolve " + p);
    return buf;
}

// Writes all of [p, p + n) to fd, retrying short and interrupted writes.
void writeAll(int fd, const std::string& path, const char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            throw RarError(ERAR_EWRITE, "cannot write " + path);
        p += w;
        n -= std::size_t(w);
    }
}

bool inside(const std::string& root, const std::string& p)
{
    return p == root || (p.size() > root.size() && p.compare(0, root.size(), root) == 0 &&
                         (root == "/" || p[root.size()] == '/'));
}

} // namespace

std::optional<std::string> safeRelativePath(const std::string& name)
{
    if (name.empty() || name[0] == '/' || hasDrive(name) || name.find('\0') != std::string::npos)
        return std::nullopt;
    std::string out;
    for (const std::string& c : split(name)) {
        if (c.empty() || c == ".")
            continue;
        if (c == ".." || hasDrive(c))
            return std::nullopt;
        if (!out.empty())
            out += '/';
        out += c;
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

bool linkTargetAllowed(std::size_t parentDepth, const std::string& target)
{
    if (target.empty() || target[0] == '/' || target[0] == '\\' || hasDrive(target))
        return false;
    std::size_t up = 0;
    bool down = false;
    for (const std::string& c : split(target)) {
        if (c.empty() || c == ".")
            continue;
        if (c == "..") {
            if (down || ++up > parentDepth)
                return false;
        } else {
            down = true;
        }
    }
    return true;
}

std::size_t physicalDepth(const std::string& root, const std::string& relDir)
{
    const std::string r = canonical(root);
    const std::string d = canonical(relDir.empty() ? root : root + "/" + relDir);
    if (!inside(r, d))
        throw RarError(ERAR_ECREATE, relDir + " leads out of the destination folder");
    std::size_t depth = 0;
    for (std::size_t i = r.size(); i < d.size(); ++i)
        if (d[i] == '/')
            ++depth;
    return r == "/" && d != "/" ? depth + 1 : depth;
}

void makeFolder(const std::string& root, const std::string& relPath)
{
    const std::string rootReal = canonical(root);
    std::string cur = root;
    for (const std::string& c : split(relPath)) {
        cur += '/' + c;
        struct stat st{};
        if (::lstat(cur.c_str(), &st) != 0) {
            if (::mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST)
                throw RarError(ERAR_ECREATE, "cannot create folder " + cur);
        }
        // A folder reached through a link must still lie below the root.
        if (!inside(rootReal, canonical(cur)))
            throw RarError(ERAR_ECREATE, cur + " leads out of the destination folder");
        if (::stat(cur.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            throw RarError(ERAR_ECREATE, cur + " is not a folder");
    }
}

void makeParents(const std::string& root, const std::string& relPath)
{
    const auto slash = relPath.rfind('/');
    if (slash != std::string::npos)
        makeFolder(root, relPath.substr(0, slash));
}

OutFile::OutFile(const std::string& path) : path_(path)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        ::unlink(path.c_str());
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0)
        throw RarError(ERAR_ECREATE, "cannot create " + path);
    buf_.reserve(1u << 20);
}

OutFile::~OutFile()
{
    // Not closed: the member failed (checksum, data, the caller stopped). What was written is
    // not the member, so it is not left behind under the member's name.
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
}

void OutFile::write(const char* p, std::size_t n)
{
    if (buf_.size() + n <= buf_.capacity()) {
        buf_.append(p, n);
        return;
    }
    writeAll(fd_, path_, buf_.data(), buf_.size());
    buf_.clear();
    if (n >= buf_.capacity())
        writeAll(fd_, path_, p, n);
    else
        buf_.append(p, n);
}

void OutFile::close(std::uint64_t mtime, std::optional<unsigned> mode)
{
    writeAll(fd_, path_, buf_.data(), buf_.size());
    buf_.clear();
    if (mode)
        ::fchmod(fd_, *mode & 07777 & ~06000u);
    if (mtime) {
        struct timeval tv[2] = {{time_t(mtime), 0}, {time_t(mtime), 0}};
        ::futimes(fd_, tv);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        throw RarError(ERAR_ECLOSE, "cannot close " + path_);
}

} // namespace unrar
