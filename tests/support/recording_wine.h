// SPDX-License-Identifier: GPL-3.0-or-later
// A `wine` first on PATH that records what it is started with (working folder, then each
// argument on a line of its own) instead of starting anything; PATH is restored with the object.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testutil {

class RecordingWine {
public:
    // folder: where the program (folder/bin/wine) and its record (folder/wine.log) go.
    explicit RecordingWine(const std::filesystem::path& folder);
    ~RecordingWine();
    RecordingWine(const RecordingWine&) = delete;
    RecordingWine& operator=(const RecordingWine&) = delete;
    RecordingWine(RecordingWine&&) = delete;
    RecordingWine& operator=(RecordingWine&&) = delete;

    const std::filesystem::path& bin() const { return bin_; }
    const std::filesystem::path& record() const { return record_; }
    // The PATH before this one was put in front.
    const std::string& oldPath() const { return oldPath_; }
    // The working folder and the arguments of the start, once the record is there (at most 5 s);
    // empty when wine was not started.
    std::vector<std::string> startedWith() const;

private:
    std::filesystem::path bin_;
    std::filesystem::path record_;
    std::string oldPath_;
};

} // namespace testutil
