// SPDX-License-Identifier: GPL-3.0-or-later
// A file descriptor closed with the object (a socket made for one exchange).
#pragma once

#include <unistd.h>

namespace platform {

class OwnedFd {
public:
    explicit OwnedFd(int fd)
        : fd_(fd)
    {
    }
    ~OwnedFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

} // namespace platform
