// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/unrar/parallelrun.h"

#include "platform/unrar/minimalarchive.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sched.h>
#include <thread>

namespace unrar {

namespace {

    constexpr std::size_t kReadChunk = std::size_t(1) << 16;
    // Decoded data a lane holds ahead of the caller (about two groups), and one member more: a
    // member is at most 4 MiB.
    constexpr std::size_t kLaneHold = std::size_t(256) << 10;
    // Members are dealt to the lanes in turn in groups of about this much data, so that each
    // lane reads its packed data in large blocks and holds a few groups ahead.
    constexpr std::uint64_t kGroupBytes = std::uint64_t(128) << 10;

    // A piece of a lane's archive: bytes in memory, or a range of the volume.
    struct Piece {
        const char* mem = nullptr;
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
    };

} // namespace

unsigned decodeThreads(unsigned cap)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    int cores = 1;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        cores = std::max(1, CPU_COUNT(&set));
    return std::clamp(unsigned(cores), 1u, std::max(1u, cap));
}

struct ParallelRun::Lane {
    Lane(Format f, const VolFile& v, std::vector<RunMember> m)
        : format(f)
        , vol(v)
        , members(std::move(m))
        , start(archiveStart(f, false))
        , end(archiveEnd(f))
    {
        pieces.push_back({ start.data(), 0, start.size() });
        for (const RunMember& r : members) {
            pieces.push_back({ r.header.data(), 0, r.header.size() });
            pieces.push_back({ nullptr, r.offset, r.packSize });
        }
        pieces.push_back({ end.data(), 0, end.size() });
    }

    ~Lane() { closeHandle(); }
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

    // The handle's stream: the archive's start, then the pieces from the member it opened at.
    // Each piece goes out as one block where it fits one (libarchive copies what spans blocks);
    // packed data is handed out from a block of the volume read ahead, with no copy.
    la_ssize_t read(const void** out)
    {
        if (stop.load(std::memory_order_relaxed))
            return ARCHIVE_FATAL;
        while (piece < pieces.size() && pos >= pieces[piece].size)
            advance();
        if (piece >= pieces.size())
            return 0;
        const Piece& p = pieces[piece];
        if (p.mem) {
            *out = p.mem + pos;
            const auto n = la_ssize_t(p.size - pos);
            pos = p.size;
            return n;
        }
        const std::uint64_t off = p.offset + pos;
        const std::uint64_t want = std::min<std::uint64_t>(kReadChunk, p.size - pos);
        if (off < cacheStart || off + want > cacheStart + cacheSize) {
            try {
                cacheSize = vol.readAt(off, cache.get(), kReadChunk);
            } catch (...) {
                return ARCHIVE_FATAL;
            }
            cacheStart = off;
        }
        const std::size_t n = std::size_t(std::min<std::uint64_t>(want, cacheStart + cacheSize - off));
        if (n == 0)
            return ARCHIVE_FATAL;
        *out = cache.get() + (off - cacheStart);
        pos += n;
        return la_ssize_t(n);
    }

    la_int64_t skip(la_int64_t request)
    {
        la_int64_t done = 0;
        while (done < request && piece < pieces.size()) {
            if (pos >= pieces[piece].size) {
                advance();
                continue;
            }
            const auto k = std::min<std::uint64_t>(pieces[piece].size - pos, std::uint64_t(request - done));
            pos += k;
            done += la_int64_t(k);
        }
        return done;
    }

    void advance()
    {
        piece = piece == 0 ? resume : piece + 1;
        pos = 0;
    }

    static la_ssize_t readCallback(struct archive* /*a*/, void* client, const void** out)
    {
        return static_cast<Lane*>(client)->read(out);
    }
    static la_int64_t skipCallback(struct archive* /*a*/, void* client, la_int64_t request)
    {
        return static_cast<Lane*>(client)->skip(request);
    }

    void closeHandle()
    {
        if (la)
            archive_read_free(la);
        la = nullptr;
    }

    // A handle standing before member `next`.
    bool openHandle()
    {
        closeHandle();
        piece = 0;
        pos = 0;
        resume = 1 + 2 * next;
        la = archive_read_new();
        if (!la)
            return false;
        if (format == Format::Rar5)
            archive_read_support_format_rar5(la);
        else
            archive_read_support_format_rar(la);
        if (archive_read_open2(la, this, nullptr, readCallback, skipCallback, nullptr) != ARCHIVE_OK) {
            closeHandle();
            return false;
        }
        return true;
    }

    // Decodes member `next` (or, when not wanted, passes over it) and moves on. After a failure
    // the handle has lost its place: the next member opens a new one.
    Output decodeNext(bool wanted)
    {
        Output o;
        const RunMember& m = members[next];
        const bool placed = la || openHandle();
        ++next;
        struct archive_entry* ent = nullptr;
        if (!placed || archive_read_next_header(la, &ent) != ARCHIVE_OK) {
            closeHandle();
            return o;
        }
        if (!wanted)
            return o; // the next header skips its data
        o.data.reset(new char[std::max<std::uint64_t>(m.unpSize, 1)]);
        while (o.size < m.unpSize) {
            const la_ssize_t n
                = archive_read_data(la, o.data.get() + o.size, std::size_t(m.unpSize - o.size));
            if (n <= 0)
                break;
            o.size += std::size_t(n);
        }
        // Of RAR 2.9 data, the read that finds the end compares the checksum, and more data than
        // the header says is a failure too; RAR5 data is checked by the caller.
        char extra = 0;
        if (o.size == m.unpSize && (format == Format::Rar5 || archive_read_data(la, &extra, 1) == 0)) {
            o.ok = true;
            return o;
        }
        closeHandle();
        return {};
    }

    void work()
    {
        for (;;) {
            bool wanted = false;
            {
                std::unique_lock lk(mu);
                // Once full, the lane waits until half is taken: no wake-up for every member.
                if (!ready.empty() && readyBytes >= kLaneHold)
                    room.wait(lk, [&] { return stop || ready.empty() || readyBytes <= kLaneHold / 2; });
                if (stop || next >= members.size())
                    break;
                wanted = next >= wantFrom;
            }
            Output o;
            try {
                o = decodeNext(wanted);
            } catch (...) {
                // the library could not be loaded: the caller decodes the member otherwise
                o = {};
            }
            {
                const std::lock_guard lk(mu);
                readyBytes += o.size;
                ready.push_back(std::move(o));
            }
            filled.notify_one();
        }
        {
            const std::lock_guard lk(mu);
            finished = true;
        }
        filled.notify_one();
    }

    const Format format;
    const VolFile& vol;
    const std::vector<RunMember> members;
    const std::string start;
    const std::string end;
    std::vector<Piece> pieces;
    std::size_t piece = 0;
    std::uint64_t pos = 0;
    std::size_t resume = 1;
    struct archive* la = nullptr;
    std::size_t next = 0; // the member the handle stands before (the worker's own)
    std::unique_ptr<char[]> cache { new char[kReadChunk] };
    std::uint64_t cacheStart = 0;
    std::size_t cacheSize = 0;

    std::mutex mu;
    std::condition_variable room;
    std::condition_variable filled;
    std::deque<Output> ready;
    std::size_t readyBytes = 0;
    std::size_t taken = 0;
    std::size_t wantFrom = 0;
    std::atomic<bool> stop { false };
    bool finished = false;
    std::thread worker;
};

ParallelRun::ParallelRun(Format format, const VolFile& vol, std::vector<RunMember> members, unsigned threads)
{
    // No more lanes than groups: a thread for a few small members costs more than it saves.
    std::uint64_t total = 0;
    for (const RunMember& m : members)
        total += std::max(m.packSize, m.unpSize) + 1;
    const std::size_t n
        = std::size_t(std::clamp<std::uint64_t>(total / kGroupBytes + 1, 1, std::max(1u, threads)));
    std::vector<std::vector<RunMember>> dealt(n);
    std::size_t lane = 0;
    std::uint64_t group = 0;
    for (RunMember& m : members) {
        if (group >= kGroupBytes) {
            lane = (lane + 1) % n;
            group = 0;
        }
        group += std::max(m.packSize, m.unpSize) + 1;
        where_.push_back({ lane, dealt[lane].size() });
        dealt[lane].push_back(std::move(m));
    }
    for (auto& d : dealt)
        lanes_.push_back(std::make_unique<Lane>(format, vol, std::move(d)));
    if (n > 1)
        for (auto& l : lanes_)
            l->worker = std::thread([lane = l.get()] { lane->work(); });
}

ParallelRun::~ParallelRun()
{
    for (auto& l : lanes_) {
        {
            const std::lock_guard lk(l->mu);
            l->stop = true;
        }
        l->room.notify_one();
    }
    for (auto& l : lanes_)
        if (l->worker.joinable())
            l->worker.join();
}

ParallelRun::Output ParallelRun::take(std::size_t index)
{
    if (index >= where_.size())
        return {};
    Lane& l = *lanes_[where_[index].first];
    const std::size_t local = where_[index].second;
    if (!l.worker.joinable()) {
        if (local < l.next)
            return {};
        try {
            while (l.next < local)
                l.decodeNext(false);
            return l.decodeNext(true);
        } catch (...) {
            return {};
        }
    }
    std::unique_lock lk(l.mu);
    l.wantFrom = std::max(l.wantFrom, local);
    if (local < l.taken)
        return {};
    for (;;) {
        l.filled.wait(lk, [&] { return !l.ready.empty() || l.finished; });
        if (l.ready.empty())
            return {};
        Output o = std::move(l.ready.front());
        l.ready.pop_front();
        l.readyBytes -= o.size;
        const bool mine = l.taken++ == local;
        if (l.ready.empty() || l.readyBytes <= kLaneHold / 2)
            l.room.notify_one();
        if (mine)
            return o;
    }
}

} // namespace unrar
