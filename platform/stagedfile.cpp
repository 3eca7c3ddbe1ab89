// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/stagedfile.h"

#include "platform/errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

    constexpr std::size_t kHeadSize = 16;

    std::string describe(int err) { return std::strerror(err); }

    mode_t newFileMode()
    {
        mode_t mask = ::umask(0);
        ::umask(mask);
        return 0666 & ~mask;
    }

} // namespace

StagedFile::StagedFile(fs::path target)
    : target_(std::move(target))
{
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    std::string templ = (folder / ("." + target_.filename().string() + ".tmp-XXXXXX")).string();
    fd_ = ::mkostemp(templ.data(), O_CLOEXEC);
    if (fd_ < 0)
        throw IoError("Cannot create file \"" + target_.string() + "\". " + describe(errno));
    temporary_ = templ;
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_))
    , temporary_(std::move(other.temporary_))
    , head_(std::move(other.head_))
    , size_(other.size_)
    , fd_(other.fd_)
    , committed_(other.committed_)
{
    other.fd_ = -1;
    other.committed_ = true; // nothing left for the moved-from object to remove
}

StagedFile::~StagedFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && !temporary_.empty())
        ::unlink(temporary_.c_str());
}

void StagedFile::write(const char* data, std::size_t size)
{
    if (fd_ < 0)
        throw IoError("Cannot write file \"" + target_.string() + "\". " + describe(EBADF));
    if (head_.size() < kHeadSize)
        head_.append(data, std::min(size, kHeadSize - head_.size()));
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw IoError("Cannot write file \"" + target_.string() + "\". " + describe(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    size_ += size;
}

void StagedFile::finish()
{
    if (fd_ < 0)
        return;
    int err = ::fsync(fd_) != 0 ? errno : 0;
    if (::close(fd_) != 0 && err == 0)
        err = errno;
    fd_ = -1;
    if (err != 0)
        throw IoError("Cannot write file \"" + target_.string() + "\". " + describe(err));
}

void StagedFile::commit(bool makeNewExecutable)
{
    finish();
    struct stat st { };
    mode_t mode;
    if (::stat(target_.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode = newFileMode();
        if (makeNewExecutable)
            mode |= (mode & 0444) >> 2; // execute wherever it may be read
    }
    if (::chmod(temporary_.c_str(), mode) != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw IoError("Cannot write file \"" + target_.string() + "\". " + describe(errno));
    committed_ = true;
}

} // namespace platform
