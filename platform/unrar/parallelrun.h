// SPDX-License-Identifier: GPL-3.0-or-later
// Members of a non-solid archive (RAR 2.9 or RAR5 data) do not depend on each other: a run of
// them is dealt in turn, in small groups, to "lanes", each a minimal archive of its own read straight from
// the volume (headers from memory, packed data by positioned reads, no copy) and decoded by its own
// libarchive handle, on a worker thread when more than one core is at hand. The caller takes the
// members in order; what a lane decoded ahead is held up to a bound, so memory stays flat.
#pragma once

#include "platform/unrar/format.h"
#include "platform/unrar/volumes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace unrar {

struct RunMember {
    std::string header; // the member's header in the lane's archive
    std::uint64_t offset = 0; // of its packed data in the volume
    std::uint64_t packSize = 0;
    std::uint64_t unpSize = 0;
};

// Worker threads for a run: the cores this process may use, at most `cap`; 1 means none (the
// caller's thread decodes).
unsigned decodeThreads(unsigned cap);

class ParallelRun {
public:
    struct Output {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
        bool ok = false; // false: libarchive failed on it (or was not asked); decode it otherwise
    };

    // `vol` holds every member's packed data and outlives the run.
    ParallelRun(Format format, const VolFile& vol, std::vector<RunMember> members, unsigned threads);
    ~ParallelRun(); // stops the workers and waits for them
    ParallelRun(const ParallelRun&) = delete;
    ParallelRun& operator=(const ParallelRun&) = delete;

    // Member `index`'s data as libarchive decoded it, whole and checked against its CRC. Indices
    // only grow; members passed over are not decoded unless a worker was already at them.
    Output take(std::size_t index);

    struct Lane;

private:
    std::vector<std::unique_ptr<Lane>> lanes_;
    std::vector<std::pair<std::size_t, std::size_t>> where_; // of each member: lane, index in it
};

} // namespace unrar
