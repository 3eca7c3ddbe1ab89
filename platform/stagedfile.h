// SPDX-License-Identifier: GPL-3.0-or-later
// A file written under a temporary name beside its target and put in place only when whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

class StagedFile {
public:
    // Creates the temporary file in the target's folder. Throws IoError (a missing folder, say).
    explicit StagedFile(std::filesystem::path target);
    // Removes the temporary file unless it was put in place.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;

    // Throws IoError.
    void write(const char* data, std::size_t size);
    // Writes the bytes to the disk and closes the file. Throws IoError.
    void finish();
    // Renames the finished file over the target. The target keeps the mode of the file it
    // replaces; a new file gets the usual mode, with execute permission where it can be read
    // when makeNewExecutable is set. Throws IoError.
    void commit(bool makeNewExecutable = false);

    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& temporary() const { return temporary_; }
    // The first bytes written (up to 16), to tell what kind of file it is.
    const std::string& head() const { return head_; }
    std::uint64_t size() const { return size_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::string head_;
    std::uint64_t size_ = 0;
    int fd_ = -1;
    bool committed_ = false;
};

} // namespace platform
