// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/textfile.h"

#include "platform/codepage.h"
#include "platform/errors.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

    std::string describe(int err) { return std::strerror(err); }

    std::string readAll(const fs::path& file)
    {
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw IoError("Cannot open file \"" + file.string() + "\". " + describe(errno));
        struct stat st { };
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            throw IoError("Cannot open file \"" + file.string() + "\". " + describe(EISDIR));
        }
        std::string data;
        char buffer[65536];
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                int err = errno;
                ::close(fd);
                throw IoError("Cannot read file \"" + file.string() + "\". " + describe(err));
            }
            if (n == 0)
                break;
            data.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fd);
        return data;
    }

    bool writeAll(int fd, const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    mode_t newFileMode()
    {
        mode_t mask = ::umask(0);
        ::umask(mask);
        return 0666 & ~mask;
    }

    // A file the user may not write keeps its bytes, as a read-only file does on Windows. The mode
    // bits decide for root too, who could write anything.
    bool mayReplace(const fs::path& file, const struct stat& st)
    {
        if (::geteuid() == 0)
            return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
        return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0;
    }

    constexpr std::size_t kSuffixLength = 6; // as mkstemp's "XXXXXX"

    std::string temporaryPrefix(const fs::path& file) { return "." + file.filename().string() + ".tmp-"; }

    // Temporaries that a save ended by a kill left beside the file. A save holds a lock on its
    // temporary until it is done, so one that is running (another program saving the same file)
    // keeps its own; the lock of a killed one went with it.
    void removeStaleTemporaries(const fs::path& folder, const fs::path& file)
    {
        const std::string prefix = temporaryPrefix(file);
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            return;
        const int dirFd = ::dirfd(dir);
        while (const dirent* e = ::readdir(dir)) {
            const std::string_view name = e->d_name;
            if (name.size() != prefix.size() + kSuffixLength || name.substr(0, prefix.size()) != prefix)
                continue;
            const int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat open { };
            struct stat named { };
            // Still the file that was locked, not one that took its name meanwhile.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &open) == 0
                && ::fstatat(dirFd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0
                && open.st_ino == named.st_ino && open.st_dev == named.st_dev)
                ::unlinkat(dirFd, e->d_name, 0);
            ::close(fd);
        }
        ::closedir(dir);
    }

    std::string randomSuffix()
    {
        static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        thread_local std::mt19937 random { std::random_device {}() };
        std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
        std::string s;
        for (std::size_t i = 0; i < kSuffixLength; ++i)
            s.push_back(kLetters[pick(random)]);
        return s;
    }

    // The new contents, written and synced. Made without a name where the file system allows it
    // (named only for the moment of the rename), so a kill during the write leaves nothing behind;
    // else under a temporary name.
    class NewContents {
    public:
        NewContents(const fs::path& folder, const fs::path& file, bool withoutName)
            : folder_(folder)
            , file_(file)
        {
            if (withoutName)
                fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
            madeWithoutName_ = fd_ >= 0;
            if (!madeWithoutName_) {
                name_ = (folder / (temporaryPrefix(file) + "XXXXXX")).string();
                fd_ = ::mkstemp(name_.data());
                if (fd_ < 0)
                    throw IoError("Cannot create file \"" + file.string() + "\". " + describe(errno));
            }
            // The mark of a save at work, for removeStaleTemporaries.
            ::flock(fd_, LOCK_EX);
        }
        NewContents(const NewContents&) = delete;
        NewContents& operator=(const NewContents&) = delete;
        ~NewContents()
        {
            if (fd_ >= 0)
                ::close(fd_);
            if (!name_.empty())
                ::unlink(name_.c_str());
        }

        // 0 or the errno of the failure.
        int write(const std::string& bytes, mode_t mode)
        {
            ::fchmod(fd_, mode);
            int err = 0;
            if (!writeAll(fd_, bytes) || ::fsync(fd_) != 0)
                err = errno;
            return err;
        }

        // False when contents without a name cannot be given one (no /proc): write them again
        // under a temporary name.
        bool named() { return !name_.empty() || giveName() == 0; }

        // Puts the named contents in place of the file; 0 or the errno of the failure.
        int replace()
        {
            int err = 0;
            for (int attempt = 0; attempt < 3; ++attempt) {
                err = ::rename(name_.c_str(), file_.c_str()) != 0 ? errno : 0;
                // Another save of the same file took the name for a stale one: name it again.
                if (err != ENOENT || !madeWithoutName_ || giveName() != 0)
                    break;
            }
            if (err == 0)
                name_.clear();
            if (::close(fd_) != 0 && err == 0)
                err = errno;
            fd_ = -1;
            return err;
        }

    private:
        int giveName()
        {
            const std::string self = "/proc/self/fd/" + std::to_string(fd_);
            for (int attempt = 0; attempt < 100; ++attempt) {
                std::string candidate = (folder_ / (temporaryPrefix(file_) + randomSuffix())).string();
                if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0
                    || ::linkat(fd_, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH) == 0) {
                    name_ = std::move(candidate);
                    return 0;
                }
                if (errno != EEXIST)
                    return errno;
            }
            return EEXIST;
        }

        fs::path folder_;
        fs::path file_;
        int fd_ = -1;
        bool madeWithoutName_ = false;
        std::string name_; // empty while the contents have no name
    };

} // namespace

TextReader::TextReader(const fs::path& file)
    : data_(decodeAnsi(readAll(file)))
{
}

std::string TextReader::readLine()
{
    if (pos_ >= data_.size())
        return {};
    std::size_t end = data_.find_first_of("\r\n", pos_);
    if (end == std::string::npos) {
        std::string line = data_.substr(pos_);
        pos_ = data_.size();
        return line;
    }
    std::string line = data_.substr(pos_, end - pos_);
    pos_ = end + 1;
    if (data_[end] == '\r' && pos_ < data_.size() && data_[pos_] == '\n')
        ++pos_;
    return line;
}

std::vector<std::string> readLines(const fs::path& file)
{
    TextReader reader(file);
    std::vector<std::string> lines;
    while (!reader.eof())
        lines.push_back(reader.readLine());
    return lines;
}

void writeLinesAtomic(const fs::path& file, const std::vector<std::string>& lines, ReadOnlyFile readOnly)
{
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += encodeAnsi(line);
        bytes += "\r\n";
    }
    writeFileAtomic(file, bytes, readOnly);
}

void writeFileAtomic(const fs::path& file, const std::string& bytes, ReadOnlyFile readOnly)
{
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    // Keep the mode of the file being replaced; a new file gets the usual one.
    struct stat st { };
    const bool exists = ::stat(file.c_str(), &st) == 0;
    if (exists && readOnly == ReadOnlyFile::Kept && !mayReplace(file, st))
        throw IoError("Cannot create file \"" + file.string() + "\". " + describe(EACCES));
    const mode_t mode = exists ? (st.st_mode & 07777) : newFileMode();

    removeStaleTemporaries(folder, file);
    int err = 0;
    for (const bool withoutName : { true, false }) {
        NewContents contents(folder, file, withoutName);
        err = contents.write(bytes, mode);
        if (err == 0 && !contents.named())
            continue;
        if (err == 0)
            err = contents.replace();
        break;
    }
    if (err != 0)
        throw IoError("Cannot write file \"" + file.string() + "\". " + describe(err));
}

} // namespace platform
