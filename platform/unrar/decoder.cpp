// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/unrar/decoder.h"
#include "platform/unrar/crypto.h"
#include "platform/unrar/minimalarchive.h"
#include "platform/unrar/parallelrun.h"
#include "platform/unrar/solidcrypt.h"

#include "platform/unrar/blake2sp.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <unarr.h>
#include <unistd.h>

namespace unrar {

namespace {

    constexpr std::size_t kChunk = 1u << 18;
    // Members that do not depend on each other are handed to a decoder in batches this large, so
    // that the temporary copy stays small and the first data comes soon.
    constexpr std::uint64_t kGroupBytes = 32u << 20;
    constexpr std::size_t kGroupMembers = 4096;
    // Worker threads for RAR 2.9 runs through libarchive: past this, more threads only add to
    // the memory each holds ahead.
    constexpr unsigned kMaxDecodeThreads = 8;

} // namespace

std::size_t StringSource::read(void* buf, std::size_t n)
{
    n = std::min(n, s_.size() - pos_);
    std::memcpy(buf, s_.data() + pos_, n);
    pos_ += n;
    return n;
}

PackedSource::PackedSource(Context& ctx, Entry& e, Scanner* walker)
    : ctx_(ctx)
    , e_(e)
    , walker_(walker)
{
}

std::size_t PackedSource::read(void* buf, std::size_t n)
{
    for (;;) {
        if (seg_ >= e_.segments.size()) {
            if (!e_.splitAfter || !walker_)
                return 0;
            walker_->continueEntry(e_);
            continue;
        }
        const Segment& s = e_.segments[seg_];
        if (done_ >= s.size) {
            ++seg_;
            done_ = 0;
            continue;
        }
        // The walker usually stands in the segment's volume already: no need to open it again.
        const std::size_t want = std::size_t(std::min<std::uint64_t>(n, s.size - done_));
        std::size_t got;
        if (walker_ && walker_->volume() == s.volume) {
            got = walker_->readData(s.offset + done_, buf, want);
        } else {
            if (fileVolume_ != s.volume) {
                file_ = ctx_.vols.open(s.volume);
                fileVolume_ = s.volume;
            }
            got = file_.readAt(s.offset + done_, buf, want);
        }
        if (got == 0)
            throw RarError(ERAR_BAD_DATA, "unexpected end of archive");
        done_ += got;
        return got;
    }
}

// The ciphers of RAR 1.5 and 2.0 have no decryptor here: nobody is asked for a password that
// could not be used.
void requireKnownCipher(const Entry& e)
{
    if (e.crypt.present && e.format == Format::Rar4 && e.crypt.rar4Version < 29)
        throw RarError(ERAR_UNKNOWN_FORMAT, "unknown encryption of " + e.name);
}

std::unique_ptr<DataSource> plainSource(Context& ctx, Entry& e, Scanner* walker, bool mayAsk)
{
    requireKnownCipher(e);
    auto raw = std::make_unique<PackedSource>(ctx, e, walker);
    if (!e.crypt.present)
        return raw;
    const std::string* pw = ctx.needPassword();
    if (!pw)
        throw RarError(ERAR_MISSING_PASSWORD, "password needed for " + e.name);
    const CryptoProvider* p = cryptoProvider();
    if (!p)
        throw RarError(ERAR_MISSING_PASSWORD, "cannot decrypt " + e.name);
    for (int asked = 1; !p->passwordMatches(e, *pw); ++asked) {
        if (!mayAsk || asked >= kPasswordAsks || !(pw = ctx.askPasswordAgain()))
            throw RarError(ERAR_BAD_PASSWORD, "wrong password for " + e.name);
    }
    auto plain = p->memberSource(std::move(raw), e, *pw);
    if (!plain)
        throw RarError(ERAR_UNKNOWN_FORMAT, "unknown encryption of " + e.name);
    return plain;
}

// Held in memory for a solid RAR 2.9 stream with a password, and decoded at most in trials.
constexpr std::uint64_t kSolidHoldLimit = std::uint64_t(64) << 20;
constexpr std::uint64_t kSolidTrialLimit = std::uint64_t(1) << 30;

static std::uint64_t packedDataSize(Context& ctx, const Entry& e)
{
    std::uint64_t stored = 0;
    for (const Segment& s : e.segments)
        stored += s.size;
    const CryptoProvider* p = cryptoProvider();
    if (!e.crypt.present || !p || !ctx.password)
        return stored;
    // Encrypted data carries padding; the decoders must not see it as data.
    VolFile file;
    int fileVolume = -1;
    const auto readStored = [&](std::uint64_t off, std::size_t n) {
        std::string out;
        for (const Segment& s : e.segments) {
            if (out.size() == n)
                break;
            if (off >= s.size) {
                off -= s.size;
                continue;
            }
            if (fileVolume != s.volume) {
                file = ctx.vols.open(s.volume);
                fileVolume = s.volume;
            }
            const std::size_t k = std::size_t(std::min<std::uint64_t>(n - out.size(), s.size - off));
            out += file.readString(s.offset + off, k);
            off = 0;
        }
        return out;
    };
    return p->packedLength(e, *ctx.password, readStored, stored).value_or(stored);
}

// RAR 2.9 data that libarchive decodes faster than libunarr: members of non-solid archives
// (libarchive reads only the first member of a solid one), unencrypted, whole in one volume,
// and smaller than its largest window (it writes wrong bytes once its window wraps).
constexpr std::uint64_t kLibarchiveWindow = std::uint64_t(4) << 20;
// Below this much data in a run, loading libarchive (RAR 2.9) or starting threads costs more
// than it saves.
constexpr std::uint64_t kLibarchiveWorth = std::uint64_t(1) << 20;

static bool suitsLibarchive(const Entry& e, bool solidArchive)
{
    return e.format == Format::Rar4 && !solidArchive && !e.solid && !e.crypt.present && !e.splitBefore
        && !e.splitAfter && (e.unpVer == 29 || e.unpVer == 36) && !e.unpSizeUnknown
        && e.unpSize < kLibarchiveWindow;
}

static unsigned laneThreads()
{
    static const unsigned n = decodeThreads(kMaxDecodeThreads);
    return n;
}

// Members decoded in lanes (parallelrun.h), held whole: RAR 2.9 data that suits libarchive, and
// RAR5 members of non-solid archives, unencrypted, whole in one volume, small enough to hold.
// On one core RAR5 data gains nothing there: it goes to one libarchive handle as it comes.
static bool suitsLanes(const Entry& e, bool solidArchive)
{
    if (e.format == Format::Rar4)
        return suitsLibarchive(e, solidArchive);
    return laneThreads() > 1 && !solidArchive && !e.solid && !e.crypt.present && !e.splitBefore
        && !e.splitAfter && !e.unpSizeUnknown && !e.isStored() && e.unpSize < kLibarchiveWindow
        && e.dictSize <= kLibarchiveWindow && canUnpack(e);
}

bool canUnpack(const Entry& e)
{
    if (e.isStored())
        return true;
    // libarchive refuses RAR5 dictionaries above 64 MiB.
    if (e.format == Format::Rar5)
        return (e.compInfo & 0x3f) <= 1 && e.method <= 5 && e.dictSize <= (std::uint64_t(64) << 20);
    // RAR 1.5 data has no decoder here; 2.0 and 2.9 (3.x/4.x, also written as 2.6 and 3.6) do.
    return (e.unpVer == 20 || e.unpVer == 26 || e.unpVer == 29 || e.unpVer == 36) && e.method > 0x30
        && e.method <= 0x35;
}

struct Unpacker::Engine {
    Format format = Format::Rar4;
    std::vector<int> ordinals;
    std::size_t next = 0; // index in ordinals of the member the decoder stands before
    bool solid = false;
    bool viaLibarchive = false; // RAR 2.9 data through libarchive (suitsLibarchive), in `run`
    TempFile tmp;
    // Members that suit libarchive are not copied: they are read where they lie in `vol`.
    std::vector<RunMember> collected;
    VolFile vol;
    std::unique_ptr<ParallelRun> run;
    ar_stream* stream = nullptr;
    ar_archive* ar = nullptr;
    struct archive* la = nullptr;
    ChunkBuffer buf;

    ~Engine()
    {
        if (ar)
            ar_close_archive(ar);
        if (stream)
            ar_close(stream);
        if (la)
            archive_read_free(la);
    }

    bool contains(int ordinal) const
    {
        for (std::size_t i = next; i < ordinals.size(); ++i)
            if (ordinals[i] == ordinal)
                return true;
        return false;
    }

    void open()
    {
        tmp.rewind();
        if (format == Format::Rar4 && !viaLibarchive) {
            stream = ar_open_file(tmp.path().c_str());
            if (!stream)
                throw RarError(ERAR_EREAD, "cannot reopen a temporary file");
            ar = ar_open_rar_archive(stream);
            if (!ar)
                throw RarError(ERAR_BAD_DATA, "decoder refused the data");
        } else {
            la = archive_read_new();
            if (format == Format::Rar5)
                archive_read_support_format_rar5(la);
            else
                archive_read_support_format_rar(la);
            if (archive_read_open_fd(la, tmp.fd(), 1 << 16) != ARCHIVE_OK)
                throw RarError(ERAR_BAD_DATA, "decoder refused the data");
        }
    }

    // Decodes the member at index `next`, handing its data to `sink` (or dropping it).
    void decodeNext(const Sink* sink)
    {
        ++next;
        if (run)
            return; // passed over: its lane decodes it only if it was already at it
        if (ar) {
            if (!ar_parse_entry(ar))
                throw RarError(ERAR_BAD_DATA, "decoder lost the member");
            if (!sink && !solid)
                return;
            std::size_t left = ar_entry_get_size(ar);
            while (left > 0) {
                const std::size_t n = std::min(left, buf.size());
                if (!ar_entry_uncompress(ar, buf.data(), n))
                    throw RarError(ERAR_BAD_DATA, "corrupt compressed data");
                if (sink)
                    (*sink)(buf.data(), n);
                left -= n;
            }
        } else {
            struct archive_entry* ent = nullptr;
            if (archive_read_next_header(la, &ent) != ARCHIVE_OK)
                throw RarError(ERAR_BAD_DATA, "decoder lost the member");
            if (!sink)
                return;
            for (;;) {
                const la_ssize_t n = archive_read_data(la, buf.data(), buf.size());
                if (n < 0)
                    throw RarError(
                        ERAR_BAD_DATA, archive_error_string(la) ? archive_error_string(la) : "corrupt data");
                if (n == 0)
                    break;
                (*sink)(buf.data(), std::size_t(n));
            }
        }
    }
};

Unpacker::Unpacker(std::shared_ptr<Context> ctx)
    : ctx_(std::move(ctx))
{
}
Unpacker::~Unpacker() = default;

void Unpacker::verify(const Entry& e, std::uint64_t size, std::uint32_t crc, const unsigned char* blake) const
{
    if (!e.unpSizeUnknown && size != e.unpSize)
        throw RarError(ERAR_BAD_DATA, "size mismatch in " + e.name);
    const bool keyed = e.crypt.present && e.format == Format::Rar5 && (e.crypt.flags & 0x02);
    if (keyed) {
        const CryptoProvider* p = cryptoProvider();
        if (e.hasCrc && p && ctx_->password && p->keyedCrc(e, *ctx_->password, crc) != e.crc)
            throw RarError(ERAR_BAD_DATA, "CRC error in " + e.name);
        if (e.hasBlake2 && blake && p && ctx_->password) {
            std::array<std::uint8_t, 32> plain;
            std::memcpy(plain.data(), blake, 32);
            if (p->keyedBlake2(e, *ctx_->password, plain) != e.blake2)
                throw RarError(ERAR_BAD_DATA, "checksum error in " + e.name);
        }
        return;
    }
    if (e.hasCrc && crc != e.crc)
        throw RarError(ERAR_BAD_DATA, "CRC error in " + e.name);
    if (e.hasBlake2 && blake && std::memcmp(blake, e.blake2.data(), 32) != 0)
        throw RarError(ERAR_BAD_DATA, "checksum error in " + e.name);
}

namespace {

    // Copies `size` bytes that `read(buffer, most)` hands out into `tmp`, through `buf`.
    template <class Read> void copyInto(TempFile& tmp, std::uint64_t size, ChunkBuffer& buf, Read read)
    {
        for (std::uint64_t done = 0; done < size;) {
            const std::size_t n
                = read(buf.data(), std::size_t(std::min<std::uint64_t>(buf.size(), size - done)));
            if (n == 0)
                throw RarError(ERAR_BAD_DATA, "unexpected end of data");
            tmp.write(buf.data(), n);
            done += n;
        }
    }

    // Whether a member read ahead can share the decoder run of `first`.
    bool joinsRun(const Entry& m, const Entry& first, bool solidArchive)
    {
        return !(m.isDir || m.redir != Redir::None || m.isStored() || !canUnpack(m)
            || m.format != first.format || suitsLanes(m, solidArchive) != suitsLanes(first, solidArchive));
    }

    // Gathers the members that one decoder run takes into the engine's temporary archive, read
    // ahead with a scanner of its own: in a solid archive to the end, otherwise while the members
    // lie whole in the same volume, up to a batch.
    class RunBuilder {
    public:
        std::uint64_t unpackedBytes() const { return unpackedBytes_; }

        RunBuilder(const std::shared_ptr<Context>& ctx, Unpacker::Engine& eng, ChunkBuffer& buf,
            const Entry& first, int ordinal)
            : ctx_(*ctx)
            , eng_(eng)
            , buf_(buf)
            , first_(first)
            , ordinal_(ordinal)
            , ahead_(ctx, first.volume, first.headerOffset)
            , ord_(ordinal)
            // RAR 2.9 solid data with a password: the members are held until their real ends
            // are found (see solidcrypt.h).
            , hold_(first.format == Format::Rar4 && eng.solid && first.crypt.present)
            , collect_(suitsLanes(first, eng.solid))
        {
        }

        void readAll()
        {
            while (true) {
                const bool firstMember = ord_ == ordinal_;
                try {
                    if (!readOne(firstMember))
                        break;
                } catch (const RarError&) {
                    if (firstMember)
                        throw;
                    break; // met again in order by the main scanner, and reported there
                }
            }
            writeHeld();
        }

    private:
        // Adds the next member to the run, or skips it; false when the run ends before it.
        bool readOne(bool firstMember)
        {
            if (!ahead_.next(m_))
                return false;
            if (!firstMember && endsBatch())
                return false;
            if (!joinsRun(m_, first_, eng_.solid)) {
                if (!eng_.solid)
                    return false;
                ahead_.finishEntry(m_);
                ++ord_;
                return true;
            }
            if (collect_) {
                // Unencrypted and whole in one volume: its data is read later where it lies.
                ahead_.finishEntry(m_);
                const Segment& s = m_.segments.front();
                groupBytes_ += s.size;
                unpackedBytes_ += m_.unpSize;
                eng_.collected.push_back({ memberHeader(m_, ord_, s.size), s.offset, s.size, m_.unpSize });
                eng_.ordinals.push_back(ord_++);
                return true;
            }
            // Later members ask for their password when the main scanner meets them.
            auto src = plainSource(ctx_, m_, &ahead_, firstMember);
            // The packed size is known only once all parts are found.
            ahead_.finishEntry(m_);
            const std::uint64_t pack = packedDataSize(ctx_, m_);
            groupBytes_ += pack;
            unpackedBytes_ += m_.unpSize;
            if (hold_ && heldBytes_ + pack > kSolidHoldLimit) {
                if (!held_.empty())
                    return false; // the rest is met again by the main scanner and reported there
                hold_ = false;
            }
            if (hold_)
                holdMember(*src, pack);
            else
                copyMember(*src, pack);
            return true;
        }

        bool endsBatch() const
        {
            return !eng_.solid
                && (m_.volume != first_.volume || m_.splitAfter || groupBytes_ >= kGroupBytes
                    || eng_.ordinals.size() >= kGroupMembers);
        }

        void holdMember(DataSource& src, std::uint64_t pack)
        {
            heldEntries_.push_back(m_);
            SolidMember sm;
            sm.entry = &heldEntries_.back();
            sm.data.resize(std::size_t(pack));
            for (std::size_t got = 0; got < sm.data.size();) {
                const std::size_t n = src.read(sm.data.data() + got, sm.data.size() - got);
                if (n == 0)
                    throw RarError(ERAR_BAD_DATA, "unexpected end of data");
                got += n;
            }
            heldBytes_ += pack;
            held_.push_back(std::move(sm));
            heldOrd_.push_back(ord_);
            eng_.ordinals.push_back(ord_++);
        }

        void copyMember(DataSource& src, std::uint64_t pack)
        {
            eng_.tmp.write(memberHeader(m_, ord_, pack));
            copyInto(eng_.tmp, pack, buf_, [&](char* p, std::size_t n) { return src.read(p, n); });
            eng_.ordinals.push_back(ord_++);
        }

        void writeHeld()
        {
            if (held_.empty())
                return;
            const std::vector<std::uint64_t> lengths = solidPackedLengths(held_, kSolidTrialLimit);
            for (std::size_t i = 0; i < held_.size(); ++i) {
                eng_.tmp.write(memberHeader(*held_[i].entry, heldOrd_[i], lengths[i]));
                eng_.tmp.write(held_[i].data.data(), std::size_t(lengths[i]));
            }
        }

        Context& ctx_;
        Unpacker::Engine& eng_;
        ChunkBuffer& buf_;
        const Entry& first_;
        const int ordinal_;
        Scanner ahead_;
        int ord_;
        Entry m_;
        bool hold_;
        const bool collect_;
        std::deque<Entry> heldEntries_;
        std::vector<SolidMember> held_;
        std::vector<int> heldOrd_;
        std::uint64_t heldBytes_ = 0;
        std::uint64_t groupBytes_ = 0;
        std::uint64_t unpackedBytes_ = 0;
    };

} // namespace

void Unpacker::unpack(Scanner& main, Entry& e, int ordinal, const Sink& sink)
{
    if (e.isDir || e.redir != Redir::None) {
        main.finishEntry(e);
        return;
    }
    try {
        requireKnownCipher(e);
    } catch (const RarError&) {
        main.finishEntry(e);
        throw;
    }
    checkRar4Password(e);
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    Blake2sp blake;
    const bool wantBlake = e.hasBlake2;
    checkedByDecoder_ = false;
    const Sink counting = [&](const char* p, std::size_t n) {
        size += n;
        if (!checkedByDecoder_)
            crc = crc32(crc, p, n);
        if (wantBlake)
            blake.update(p, n);
        sink(p, n);
    };
    if (e.isStored())
        unpackStored(main, e, counting);
    else
        unpackCompressed(main, e, ordinal, counting);
    unsigned char digest[32];
    if (wantBlake)
        blake.final(digest);
    if (checkedByDecoder_)
        crc = e.crc;
    verify(e, size, crc, wantBlake ? digest : nullptr);
}

void Unpacker::unpackStored(Scanner& main, Entry& e, const Sink& sink)
{
    auto src = plainSource(*ctx_, e, &main);
    ChunkBuffer& buf = scratch_;
    for (;;) {
        const std::size_t n = src->read(buf.data(), buf.size());
        if (n == 0)
            break;
        sink(buf.data(), n);
    }
    main.finishEntry(e);
}

void Unpacker::unpackCompressed(Scanner& main, Entry& e, int ordinal, const Sink& sink)
{
    if (!canUnpack(e)) {
        main.finishEntry(e);
        throw RarError(ERAR_UNKNOWN_FORMAT, "unknown method in " + e.name);
    }
    if (!engine_ || !engine_->contains(ordinal)) {
        engine_.reset();
        engine_ = startRun(e, ordinal);
    }
    // Encrypted data ends in padding, which the decoder warns about as extra data.
    std::optional<QuietDecoderWarnings> quiet;
    if (e.crypt.present && e.format == Format::Rar4)
        quiet.emplace();
    while (engine_->ordinals[engine_->next] != ordinal)
        engine_->decodeNext(nullptr);
    try {
        if (engine_->viaLibarchive)
            decodeCheckedByLibarchive(e, sink);
        else
            engine_->decodeNext(&sink);
    } catch (const RarError&) {
        // A run's lanes keep their places; any other decoder may have lost its own.
        if (!engine_->run)
            engine_.reset();
        main.finishEntry(e);
        throw;
    }
    main.finishEntry(e);
}

// libarchive's data is held until it has checked it whole; what it gets wrong (an error, a wrong
// checksum or size) is decoded again on its own (RAR 2.9 data by libunarr), so its faults never
// reach the caller.
void Unpacker::decodeCheckedByLibarchive(Entry& e, const Sink& sink)
{
    const ParallelRun::Output out = engine_->run->take(engine_->next++);
    if (out.ok && out.size == e.unpSize) {
        // Of RAR 2.9 data libarchive compared the checksum with the one stored; RAR5 data is
        // checked here.
        checkedByDecoder_ = e.hasCrc && e.format == Format::Rar4;
        sink(out.data.get(), out.size);
        return;
    }
    Entry alone = e;
    decodeAlone(alone, sink);
}

std::unique_ptr<Unpacker::Engine> Unpacker::startRun(const Entry& e, int ordinal)
{
    auto eng = std::make_unique<Engine>();
    eng->format = e.format;
    eng->solid = ctx_->main.solid;
    eng->tmp.write(archiveStart(e.format, eng->solid));
    RunBuilder run(ctx_, *eng, scratch_, e, ordinal);
    run.readAll();
    if (!eng->collected.empty()) {
        eng->vol = ctx_->vols.open(e.volume);
        if (run.unpackedBytes() >= kLibarchiveWorth) {
            eng->viaLibarchive = true;
            eng->run
                = std::make_unique<ParallelRun>(e.format, eng->vol, std::move(eng->collected), laneThreads());
            return eng;
        }
        // Too little for lanes (or, for RAR 2.9 data, libarchive) to pay: one decoder takes the
        // members from a copy.
        for (const RunMember& m : eng->collected) {
            eng->tmp.write(m.header);
            copyInto(eng->tmp, m.packSize, scratch_, [&, at = m.offset](char* p, std::size_t n) mutable {
                const std::size_t got = eng->vol.readAt(at, p, n);
                at += got;
                return got;
            });
        }
        eng->collected.clear();
    }
    eng->tmp.write(archiveEnd(e.format));
    eng->open();
    return eng;
}

std::string Unpacker::unpackBlock(Entry& e, std::size_t limit)
{
    std::string out;
    const Sink sink = [&](const char* p, std::size_t n) {
        if (out.size() < limit)
            out.append(p, std::min(n, limit - out.size()));
    };
    // Comment data of encrypted headers keeps its cipher padding, which the decoder warns
    // about; the checksum still decides.
    std::optional<QuietDecoderWarnings> quiet;
    if (e.format == Format::Rar4)
        quiet.emplace();
    decodeAlone(e, sink);
    return out;
}

constexpr std::uint64_t kPartialPasswordCheck = std::uint64_t(4) << 20;

void Unpacker::checkRar4Password(const Entry& e)
{
    if (!e.crypt.present || e.format != Format::Rar4 || !e.hasCrc || e.solid || e.splitBefore || e.splitAfter
        || e.isDir || e.redir != Redir::None || !canUnpack(e))
        return;
    for (int asked = 1;; ++asked) {
        const std::string* pw = ctx_->needPassword();
        if (!pw)
            return; // reported by the unpacking itself
        const std::string key = platform::unrar::passwordFingerprint(*pw,
            e.crypt.rar4HasSalt ? std::span<const std::uint8_t>(e.crypt.rar4Salt)
                                : std::span<const std::uint8_t>());
        if (std::find(verifiedKeys_.begin(), verifiedKeys_.end(), key) != verifiedKeys_.end())
            return;
        // No check value is stored: decode the member once on its own and look at its CRC,
        // so that nothing wrong reaches the caller before another password is asked for. Of a
        // large compressed member only the start is decoded: data decrypted with a wrong key
        // breaks the decoder at once, and the CRC at the end still tells.
        struct Enough { };
        const bool partial = !e.isStored() && e.unpSize > kPartialPasswordCheck;
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
        bool ok = false;
        int failure = ERAR_BAD_DATA;
        try {
            QuietDecoderWarnings quiet; // a wrong password makes it warn
            Entry alone = e;
            decodeAlone(alone, [&](const char* p, std::size_t n) {
                size += n;
                crc = crc32(crc, p, n);
                if (partial && size >= kPartialPasswordCheck)
                    throw Enough {};
            });
            ok = size == e.unpSize && crc == e.crc;
        } catch (const Enough&) {
            ok = true;
        } catch (const RarError& err) {
            failure = err.code;
        }
        if (ok) {
            verifiedKeys_.push_back(key);
            return;
        }
        if (failure != ERAR_BAD_DATA)
            return; // not the password's fault (an unknown cipher, a missing volume): reported by unpacking
        if (asked >= kPasswordAsks || !ctx_->askPasswordAgain()) {
            // Wrong data never reaches the caller, nor an extracted file.
            throw RarError(ERAR_BAD_DATA, "CRC error in " + e.name);
        }
        engine_.reset(); // members read ahead were decrypted with the old password
    }
}

void Unpacker::decodeAlone(Entry& e, const Sink& sink)
{
    if (e.isStored()) {
        auto src = plainSource(*ctx_, e, nullptr);
        std::string buf(kChunk, '\0');
        for (;;) {
            const std::size_t n = src->read(buf.data(), buf.size());
            if (n == 0)
                break;
            sink(buf.data(), n);
        }
        return;
    }
    if (!canUnpack(e))
        throw RarError(ERAR_UNKNOWN_FORMAT, "unknown comment method");
    Engine eng;
    eng.format = e.format;
    auto src = plainSource(*ctx_, e, nullptr);
    const std::uint64_t pack = packedDataSize(*ctx_, e);
    Entry plain = e;
    plain.solid = false;
    plain.compInfo &= ~std::uint64_t(0x40);
    eng.tmp.write(archiveStart(e.format, false) + memberHeader(plain, 0, pack));
    std::string buf(kChunk, '\0');
    for (std::uint64_t written = 0; written < pack;) {
        const std::size_t n
            = src->read(buf.data(), std::size_t(std::min<std::uint64_t>(buf.size(), pack - written)));
        if (n == 0)
            break;
        eng.tmp.write(buf.data(), n);
        written += n;
    }
    eng.ordinals.push_back(0);
    eng.open();
    eng.decodeNext(&sink);
}

std::string Unpacker::unpackOldComment(const OldComment& c)
{
    if (c.method == 0x30) {
        if ((crc32(0, c.data.data(), c.data.size()) & 0xffff) != c.crc)
            throw RarError(ERAR_BAD_DATA, "comment CRC mismatch");
        return c.data;
    }
    Entry e;
    e.format = Format::Rar4;
    e.unpVer = c.unpVer;
    e.method = c.method;
    e.unpSize = c.unpSize;
    if (!canUnpack(e))
        throw RarError(ERAR_UNKNOWN_FORMAT, "unknown comment method");
    if (c.unpSize == 0)
        return {};
    // The block keeps only the low half of the text's CRC32, and the decoder checks the whole
    // one at the end. So the text is first unpacked short of its last byte; the last byte and
    // with it the whole CRC32 are then found among the 256 that match the low half, and the
    // decoder confirms the one that is right.
    const auto decode = [&](std::size_t upTo, const Sink& sink) {
        Engine eng;
        eng.format = Format::Rar4;
        eng.tmp.write(archiveStart(Format::Rar4, false) + memberHeader(e, 0, c.data.size()) + c.data);
        eng.ordinals.push_back(0);
        eng.open();
        if (!ar_parse_entry(eng.ar) || ar_entry_get_size(eng.ar) != c.unpSize)
            throw RarError(ERAR_BAD_DATA, "comment lost");
        std::string out(upTo, '\0');
        if (upTo > 0 && !ar_entry_uncompress(eng.ar, out.data(), upTo))
            throw RarError(ERAR_BAD_DATA, "corrupt comment");
        sink(out.data(), out.size());
    };
    std::string prefix;
    decode(c.unpSize - 1u, [&](const char* p, std::size_t n) { prefix.assign(p, n); });
    const std::uint32_t head = crc32(0, prefix.data(), prefix.size());
    for (int last = 0; last < 256; ++last) {
        const char b = char(last);
        const std::uint32_t crc = crc32(head, &b, 1);
        if ((crc & 0xffff) != c.crc)
            continue;
        e.crc = crc;
        try {
            std::string out;
            decode(c.unpSize, [&](const char* p, std::size_t n) { out.assign(p, n); });
            return out;
        } catch (const RarError&) {
            // the decoder found another last byte: try the next candidate
        }
    }
    throw RarError(ERAR_BAD_DATA, "comment CRC mismatch");
}

} // namespace unrar
