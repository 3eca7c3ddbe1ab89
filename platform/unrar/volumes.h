// SPDX-License-Identifier: GPL-3.0-or-later
// The volumes of a multi-volume archive: their names, finding them (asking the caller through
// the volume callback when one is missing) and reading from them.
#pragma once

#include "platform/unrar/fd.h"
#include "platform/unrar/unrar.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace unrar {

// ".part1.rar" -> ".part2.rar" (digits widen as needed); ".rar" -> ".r00" -> ".r01" ... ".r99" -> ".s00".
std::string nextVolumeName(const std::string& name, bool newNaming);
// True when the name ends in ".part<digits>.rar", in any letter case.
bool hasPartNumber(const std::string& name);

// A file opened for positioned reads.
class VolFile {
public:
    VolFile() = default;
    explicit VolFile(const std::string& path); // throws RarError(ERAR_EOPEN)

    bool isOpen() const { return fd_.get() >= 0; }
    std::uint64_t size() const { return size_; }
    // Reads up to n bytes at off; returns the count (short only at the end of the file).
    std::size_t readAt(std::uint64_t off, void* buf, std::size_t n) const; // throws ERAR_EREAD
    std::string readString(std::uint64_t off, std::size_t n) const;

private:
    Fd fd_;
    std::uint64_t size_ = 0;
};

// Names and presence of the volumes, shared by every reader of one archive.
class VolumeSet {
public:
    explicit VolumeSet(std::string firstName) { names_.push_back(std::move(firstName)); }
    void setCallback(UNRARCALLBACK cb, std::intptr_t user)
    {
        cb_ = cb;
        user_ = user;
    }
    void setNewNaming(bool v) { newNaming_ = v; }

    const std::string& name(int index);
    // Opens volume `index`; when it is missing, asks through the callback until it appears or
    // the caller stops (-1), then throws RarError(ERAR_EOPEN). A stop is remembered, so a
    // volume is refused only once. A volume after the first is announced once when opened.
    VolFile open(int index);
    // Opens volume `index` only when it is there, without asking.
    bool exists(int index);
    int callback(unsigned msg, std::intptr_t p1, std::intptr_t p2) const;
    bool hasCallback() const { return cb_ != nullptr; }

private:
    std::vector<std::string> names_;
    std::vector<int> notified_;
    std::vector<int> refused_;
    bool newNaming_ = false;
    UNRARCALLBACK cb_ = nullptr;
    std::intptr_t user_ = 0;
};

} // namespace unrar
