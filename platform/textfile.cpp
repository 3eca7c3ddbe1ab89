// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/textfile.h"

#include "platform/codepage.h"
#include "platform/errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
    struct stat st {};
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

void writeLinesAtomic(const fs::path& file, const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += encodeAnsi(line);
        bytes += "\r\n";
    }
    writeFileAtomic(file, bytes);
}

void writeFileAtomic(const fs::path& file, const std::string& bytes)
{
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::string templ = (folder / ("." + file.filename().string() + ".tmp-XXXXXX")).string();
    int fd = ::mkstemp(templ.data());
    if (fd < 0)
        throw IoError("Cannot create file \"" + file.string() + "\". " + describe(errno));

    // Keep the mode of the file being replaced; a new file gets the usual one.
    struct stat st {};
    mode_t mode = ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : newFileMode();
    ::fchmod(fd, mode);

    int err = 0;
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(templ.c_str(), file.c_str()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(templ.c_str());
        throw IoError("Cannot write file \"" + file.string() + "\". " + describe(err));
    }
}

} // namespace platform
