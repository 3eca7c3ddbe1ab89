// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording_wine.h"

#include "test_utils.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace fs = std::filesystem;

namespace testutil {

RecordingWine::RecordingWine(const fs::path& folder)
    : bin_(folder / "bin")
    , record_(folder / "wine.log")
{
    fs::create_directories(bin_);
    // Written to a second name first, so a reader never sees half a record.
    writeFile(bin_ / "wine",
        "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" + record_.string()
            + ".part\"\nmv \"" + record_.string() + ".part\" \"" + record_.string() + "\"\n");
    fs::permissions(bin_ / "wine", fs::perms::owner_all);
    const char* old = std::getenv("PATH");
    oldPath_ = old ? old : "";
    setenv("PATH", (bin_.string() + ":" + oldPath_).c_str(), 1);
}

RecordingWine::~RecordingWine() { setenv("PATH", oldPath_.c_str(), 1); }

std::vector<std::string> RecordingWine::startedWith() const
{
    for (int i = 0; i < 500 && !fs::exists(record_); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> lines;
    const std::string text = fs::exists(record_) ? readFile(record_) : std::string();
    for (std::size_t p = 0; p < text.size();) {
        const auto nl = text.find('\n', p);
        lines.push_back(text.substr(p, nl - p));
        p = nl == std::string::npos ? text.size() : nl + 1;
    }
    return lines;
}

} // namespace testutil
