// SPDX-License-Identifier: GPL-3.0-or-later
// Walks the block headers of an archive across its volumes and yields its members. Several
// scanners may walk one archive at once (the decoders read ahead with their own).
#pragma once

#include "platform/unrar/cryptohooks.h"
#include "platform/unrar/format.h"
#include "platform/unrar/volumes.h"

#include <memory>
#include <optional>
#include <string>

namespace unrar {

// What every reader of one archive shares.
struct Context {
    explicit Context(std::string firstName)
        : vols(std::move(firstName))
    {
    }
    VolumeSet vols;
    MainHeader main; // of the opened volume
    CryptInfo headerCrypt; // RAR5 archive encryption header
    std::optional<std::string> password;
    bool passwordRefused = false;
    // The password, asked through the callback once when not given; null when none.
    const std::string* needPassword();
    // Asks for another password after the current one failed to verify (archives may hold
    // members with different passwords); null when the caller gives none or the same again.
    const std::string* askPasswordAgain();
};

// How often one member or the headers ask for a password before the failure is reported.
inline constexpr int kPasswordAsks = 3;

struct Block {
    unsigned type = 0; // RAR4 block type or RAR5 header type
    std::string hdr; // RAR4: the whole header; RAR5: from the type field on
    Rar4Base base4;
    Rar5Header h5;
    std::uint64_t headerPos = 0;
    std::uint64_t dataPos = 0;
    std::uint64_t dataSize = 0;
    std::uint64_t next() const { return dataPos + dataSize; }
};

// The archive comment as found at the start, still packed.
struct PendingComment {
    bool present = false;
    std::optional<OldComment> old; // RAR 1.5-2.x, inside the main header
    std::optional<Entry> cmt; // a CMT sub-header
};

class Scanner {
public:
    // A scanner at the start of the archive; call openStart() next.
    explicit Scanner(std::shared_ptr<Context> ctx);
    // A scanner at a block header inside volume `volume` of an archive already opened.
    Scanner(std::shared_ptr<Context> ctx, int volume, std::uint64_t pos);

    // Reads the signature and the main header of the first volume into the context, and finds
    // the archive comment. Throws RarError: ERAR_EOPEN, ERAR_BAD_ARCHIVE, ERAR_BAD_DATA.
    PendingComment openStart();

    // The next member, its first data segment set; false at the end of the archive.
    bool next(Entry& e);
    // Moves into the next volume and appends the next part of the split member `e`.
    void continueEntry(Entry& e);
    // Walks over the remaining parts of `e` so that next() goes on after it.
    void finishEntry(Entry& e);

    const VolFile& file() const { return file_; }
    // Reads from the current volume, through the read-ahead of the headers when it holds the bytes.
    std::size_t readData(std::uint64_t pos, void* buf, std::size_t n);
    int volume() const { return volume_; }
    Context& context() { return *ctx_; }

private:
    bool readBlock(Block& b);
    void readRar4Block(Block& b, std::uint64_t size, bool encrypted);
    void readRar5Block(Block& b, std::uint64_t size, bool encrypted);
    std::string readHead(std::uint64_t pos, std::size_t n);
    void readVolumeStart(bool first);
    void readMain();
    bool advanceVolume(bool required);
    Entry entryFromBlock(const Block& b);
    HeaderCipher& cipher();

    std::shared_ptr<Context> ctx_;
    VolFile file_;
    std::string headBuf_; // read-ahead of the headers at headBufPos_
    std::uint64_t headBufPos_ = 0;
    int volume_ = 0;
    std::uint64_t pos_ = 0;
    Format format_ = Format::Rar4;
    bool mainPending_ = false;
    std::string mainHdr_;
    std::string readEncryptedRar4(std::uint64_t& after);

    std::unique_ptr<HeaderCipher> cipher_;
    bool headerKeyVerified_ = false; // a header decrypted with the password has passed its CRC
};

} // namespace unrar
