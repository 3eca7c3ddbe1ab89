// SPDX-License-Identifier: GPL-3.0-or-later
// Unpacking of member data: stored data is copied here; compressed data is handed to libunarr
// (RAR 2.x-4.x) or libarchive (RAR5) inside a minimal archive written to an unlinked temporary
// file, which keeps memory use flat whatever the archive's size. Checksums are verified here.
#pragma once

#include "platform/unrar/cryptohooks.h"
#include "platform/unrar/scanner.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace unrar {

using Sink = std::function<void(const char* data, std::size_t len)>;

// A working buffer, allocated once and not zero-filled (it is always written before it is read).
class ChunkBuffer {
public:
    static constexpr std::size_t kSize = 1u << 18;
    char* data() { return p_.get(); }
    std::size_t size() const { return kSize; }

private:
    std::unique_ptr<char[]> p_ { new char[kSize] };
};

// The packed bytes of one member, joined across its volumes. With a scanner, further parts are
// found by walking it into the next volumes; without, only the segments known are read.
class PackedSource : public DataSource {
public:
    PackedSource(Context& ctx, Entry& e, Scanner* walker);
    std::size_t read(void* buf, std::size_t n) override;

private:
    Context& ctx_;
    Entry& e_;
    Scanner* walker_;
    std::size_t seg_ = 0;
    std::uint64_t done_ = 0; // within the current segment
    VolFile file_;
    int fileVolume_ = -1;
};

class StringSource : public DataSource {
public:
    explicit StringSource(std::string s)
        : s_(std::move(s))
    {
    }
    std::size_t read(void* buf, std::size_t n) override;

private:
    std::string s_;
    std::size_t pos_ = 0;
};

// The member's packed data as plain (decrypted) bytes; throws ERAR_MISSING_PASSWORD when it is
// encrypted and no password (or no decryptor) is at hand, ERAR_BAD_PASSWORD when it is wrong.
// With `mayAsk`, a password that a stored check value rejects makes it ask for another one.
std::unique_ptr<DataSource> plainSource(Context& ctx, Entry& e, Scanner* walker, bool mayAsk = true);

// True when some engine can unpack the member's method.
bool canUnpack(const Entry& e);

class Unpacker {
public:
    explicit Unpacker(std::shared_ptr<Context> ctx);
    ~Unpacker();
    Unpacker(const Unpacker&) = delete;
    Unpacker& operator=(const Unpacker&) = delete;

    // Unpacks member number `ordinal`, which `main` has just read, into `sink`, verifies its
    // size and checksum, and leaves `main` after the member's last part. Throws RarError.
    void unpack(Scanner& main, Entry& e, int ordinal, const Sink& sink);
    // Unpacks a sub-header's data (a comment) on its own.
    std::string unpackBlock(Entry& e, std::size_t limit);
    // Decodes a member or sub-header on its own, outside any solid stream (RAR 2.x-4.x data
    // by libunarr).
    void decodeAlone(Entry& e, const Sink& sink);
    std::string unpackOldComment(const OldComment& c);

    struct Engine;

private:
    void verify(const Entry& e, std::uint64_t size, std::uint32_t crc, const unsigned char* blake) const;
    void checkRar4Password(const Entry& e);
    void unpackStored(Scanner& main, Entry& e, const Sink& sink);
    void unpackCompressed(Scanner& main, Entry& e, int ordinal, const Sink& sink);
    void decodeCheckedByLibarchive(Entry& e, const Sink& sink);
    // A decoder standing before member `ordinal`, with the members after it that it can take.
    std::unique_ptr<Engine> startRun(const Entry& e, int ordinal);

    std::vector<std::string> verifiedKeys_; // fingerprints of password and salt known to decode

    std::shared_ptr<Context> ctx_;
    std::unique_ptr<Engine> engine_;
    ChunkBuffer scratch_;
    bool checkedByDecoder_ = false; // the member's checksum was compared by libarchive
};

} // namespace unrar
