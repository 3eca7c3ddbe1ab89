// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/unrar/scanner.h"

#include <cstring>

namespace unrar {

namespace {

    // The scanner turns a set of volumes into a sequence of Entry records. openStart() finds the
    // signature, reads the main header and peeks for an archive comment; next() then walks the
    // blocks from pos_, moves into following volumes and returns one member at a time. Both
    // formats go through readBlock(), which fills a Block from plain or decrypted bytes but leaves
    // pos_ alone, so the caller steps on with b.next(). The password, main header and volumes live
    // in the shared Context, while the file, read-ahead buffer and header cipher belong to the
    // current volume and change with it.
    constexpr std::uint64_t kSfxSearch = 1u << 20; // self-extracting stubs are smaller than this
    constexpr std::size_t kMaxRar5Header = 2u << 20;
    constexpr std::size_t kHeaderGuess = 512;
    constexpr std::size_t kHeadBuffer = std::size_t { 64 } * 1024;

    [[noreturn]] void broken(const std::string& what) { throw RarError(ERAR_BAD_DATA, what); }

    // Password copies are cleared before their memory is given back.
    void wipe(char* p, std::size_t n)
    {
        // Writing through volatile keeps the compiler from dropping stores to a buffer that is
        // about to go out of scope.
        volatile char* v = p;
        while (n--)
            *v++ = '\0';
    }

} // namespace

// The first answer is kept for the whole Context, and so is a refusal, so the user is asked once.
// The returned pointer refers to the stored password, whose text changes when askPasswordAgain()
// accepts another.
const std::string* Context::needPassword()
{
    if (password)
        return &*password;
    if (passwordRefused || !vols.hasCallback())
        return nullptr;
    // Zeroed so that a callback that writes nothing reads as an empty answer, which counts as a
    // refusal.
    char buf[128] = {};
    if (vols.callback(UCM_NEEDPASSWORD, std::intptr_t(buf), std::intptr_t(sizeof buf)) == -1
        || buf[0] == '\0') {
        passwordRefused = true;
        return nullptr;
    }
    // A callback may fill all 128 bytes without a terminator; this caps the password at 127 bytes.
    buf[sizeof buf - 1] = '\0';
    password = std::string(buf);
    wipe(buf, sizeof buf);
    return &*password;
}

const std::string* Context::askPasswordAgain()
{
    if (passwordRefused || !vols.hasCallback())
        return nullptr;
    char buf[128] = {};
    if (vols.callback(UCM_NEEDPASSWORD, std::intptr_t(buf), std::intptr_t(sizeof buf)) == -1
        || buf[0] == '\0')
        return nullptr; // this member stays unread; the next one may still open with the old password
    buf[sizeof buf - 1] = '\0';
    std::string fresh(buf);
    wipe(buf, sizeof buf);
    // The same answer twice would fail the same way, so it counts as having no new password.
    if (password && fresh == *password)
        return nullptr;
    password = std::move(fresh);
    return &*password;
}

Scanner::Scanner(std::shared_ptr<Context> ctx)
    : ctx_(std::move(ctx))
{
}

// Starts at a known block of any volume without reading the volume's start, so the Context must
// already hold the main header that gives the format.
Scanner::Scanner(std::shared_ptr<Context> ctx, int volume, std::uint64_t pos)
    : ctx_(std::move(ctx))
    , volume_(volume)
    , pos_(pos)
    , format_(ctx_->main.format)
{
    file_ = ctx_->vols.open(volume);
    headBuf_.clear();
}

HeaderCipher& Scanner::cipher()
{
    // The first round takes the remembered password, later rounds ask for a fresh one. Resetting
    // cipher_ is therefore enough to make the next call build a cipher from whatever password the
    // Context holds now.
    for (int asked = 0; !cipher_; ++asked) {
        const CryptoProvider* p = cryptoProvider();
        const std::string* pw = asked == 0 ? ctx_->needPassword() : ctx_->askPasswordAgain();
        if (!pw && asked == 0)
            throw RarError(ERAR_MISSING_PASSWORD, "headers are encrypted");
        if (!pw)
            throw RarError(ERAR_BAD_PASSWORD, "wrong password for the headers");
        if (!p)
            throw RarError(ERAR_MISSING_PASSWORD, "cannot decrypt headers");
        try {
            cipher_ = p->headerCipher(format_, ctx_->headerCrypt, *pw);
        } catch (const RarError& e) {
            // A stored check value rejected the password: ask again.
            if (e.code != ERAR_BAD_PASSWORD || asked + 1 >= kPasswordAsks)
                throw;
            continue;
        }
        if (!cipher_)
            throw RarError(ERAR_MISSING_PASSWORD, "cannot decrypt headers");
    }
    return *cipher_;
}

// RAR 1.5-4.x keeps no password check for headers: the first header that fails its CRC with
// a new password means a wrong password, and another one is asked for.
std::string Scanner::readEncryptedRar4(std::uint64_t& after)
{
    for (int asked = 1;; ++asked) {
        // Each attempt decrypts from pos_ again; only a good header hands its end position back
        // through after.
        std::uint64_t at = pos_;
        std::string hdr;
        bool ok = false;
        try {
            hdr = cipher().readBlock(file_, at);
            ok = hdr.size() >= 7 && rar4HeaderCrcOk(hdr);
        } catch (const RarError& e) {
            // Until a header has passed its CRC, bad data may just be the product of a wrong key
            // and leads to another question. Once the key is proven, the same error means damage
            // and is passed on.
            if (e.code != ERAR_BAD_DATA || headerKeyVerified_)
                throw;
        }
        if (ok || headerKeyVerified_) {
            if (!ok)
                broken("header CRC mismatch");
            headerKeyVerified_ = true;
            after = at;
            return hdr;
        }
        if (asked >= kPasswordAsks || !ctx_->askPasswordAgain())
            broken("header CRC mismatch");
        // The new password is already in the Context; dropping the cipher makes cipher() pick it
        // up.
        cipher_.reset();
    }
}

std::string Scanner::readHead(std::uint64_t pos, std::size_t n)
{
    // Headers of small members lie close together: one read fetches many of them.
    if (pos < headBufPos_ || pos + n > headBufPos_ + headBuf_.size()) {
        // Requests larger than the buffer bypass it and leave its contents in place. Otherwise a
        // refill starts at pos: with 65536 bytes buffered from 1000, a request for 512 at 66100
        // would end at 66612, past 66536, and so reads afresh from 66100.
        if (n > kHeadBuffer)
            return file_.readString(pos, n);
        headBufPos_ = pos;
        headBuf_ = file_.readString(pos, kHeadBuffer);
    }
    const std::size_t off = std::size_t(pos - headBufPos_);
    // Near the end of the file this can give fewer than n bytes, so callers check the length they
    // got.
    return headBuf_.substr(off, std::min(n, headBuf_.size() - off));
}

std::size_t Scanner::readData(std::uint64_t pos, void* buf, std::size_t n)
{
    // Small members lie between their headers: served from the same read-ahead.
    if (n <= kHeadBuffer / 4 && (pos < headBufPos_ || pos + n > headBufPos_ + headBuf_.size())
        && pos + n <= file_.size()) {
        headBufPos_ = pos;
        headBuf_ = file_.readString(pos, kHeadBuffer);
    }
    if (pos >= headBufPos_ && pos + n <= headBufPos_ + headBuf_.size()) {
        std::memcpy(buf, headBuf_.data() + (pos - headBufPos_), n);
        return n;
    }
    return file_.readAt(pos, buf, n);
}

bool Scanner::readBlock(Block& b)
{
    const std::uint64_t size = file_.size();
    b = Block {};
    b.headerPos = pos_;
    // False means that the volume has no further block, which is not an error here; damage throws
    // instead.
    if (pos_ >= size)
        return false;
    // While mainPending_ is set, blocks are read as plain bytes: the RAR4 main header and the RAR5
    // encryption header have to be readable before any key is known.
    const bool encrypted
        = ctx_->main.encryptedHeaders && !mainPending_ && (format_ == Format::Rar5 || b.headerPos > 0);
    if (format_ == Format::Rar4) {
        if (size - pos_ < 7)
            return false; // padding after the last block
        readRar4Block(b, size, encrypted);
    } else {
        readRar5Block(b, size, encrypted);
    }
    // The limit leaves room to add the size to a file position without wrapping around 64 bits.
    if (b.dataSize > (std::uint64_t(1) << 62))
        broken("data size out of range");
    return true;
}

void Scanner::readRar4Block(Block& b, std::uint64_t size, bool encrypted)
{
    std::uint64_t after = pos_;
    std::string hdr;
    if (encrypted) {
        hdr = readEncryptedRar4(after);
        b.base4 = parseRar4Base(hdr);
        if (hdr.size() < b.base4.headSize)
            broken("encrypted header cut short");
        // Decrypted blocks can carry padding after the header. It is cut off here, while after,
        // set by the cipher, already points behind it in the file.
        hdr.resize(b.base4.headSize);
    } else {
        // One read covers most headers; a longer one is read again whole.
        hdr = readHead(pos_, kHeaderGuess);
        b.base4 = parseRar4Base(hdr);
        if (b.base4.headSize > size - pos_)
            broken("header cut short");
        if (hdr.size() >= b.base4.headSize)
            hdr.resize(b.base4.headSize);
        else
            hdr = readHead(pos_, b.base4.headSize);
        after = pos_ + b.base4.headSize;
    }
    b.type = b.base4.type;
    // The main header is exempt because readMain() checks it by its own, looser rule.
    if (b.type != 0x73 && !(encrypted ? rar4HeaderCrcOk(hdr) : rar4BlockCrcOk(hdr)))
        broken("header CRC mismatch");
    b.hdr = std::move(hdr);
    b.dataPos = after;
    b.dataSize = b.base4.addSize;
    // Members of 4 GiB and more keep the high half of their packed size after the attributes.
    if ((b.type == 0x74 || b.type == 0x7a) && (b.base4.flags & 0x0100)) {
        ByteReader r(b.hdr);
        r.seek(32);
        // The base header supplied the low half. With 0x10 there and 2 here, the data is 8 GiB and
        // 16 bytes long.
        b.dataSize |= std::uint64_t(r.u32()) << 32;
    }
}

void Scanner::readRar5Block(Block& b, std::uint64_t size, bool encrypted)
{
    std::uint64_t after = pos_;
    std::string raw;
    if (encrypted) {
        raw = cipher().readBlock(file_, after);
    } else {
        raw = readHead(pos_, kHeaderGuess);
        if (raw.size() < 5)
            broken("header cut short");
    }
    ByteReader r(raw);
    const std::uint32_t crc = r.u32();
    const std::uint64_t hsize = r.vint();
    // The size field has variable length. A size of 13 takes one byte, so the whole header is 4 +
    // 1 + 13 = 18 bytes.
    const std::size_t sizeLen = r.pos() - 4;
    if (hsize == 0 || hsize > kMaxRar5Header)
        broken("header size out of range");
    if (!encrypted) {
        // The subtraction cannot wrap, since the CRC and size field have just been read from this
        // part of the file.
        if (hsize > size - pos_ - 4 - sizeLen)
            broken("header cut short");
        const std::size_t whole = 4 + sizeLen + std::size_t(hsize);
        if (raw.size() >= whole)
            raw.resize(whole);
        else
            raw = readHead(pos_, whole);
        after = pos_ + raw.size();
    } else if (raw.size() < 4 + sizeLen + hsize) {
        broken("encrypted header cut short");
    }
    // The CRC covers the size field and the body, but not itself.
    if (crc32(0, raw.data() + 4, sizeLen + std::size_t(hsize)) != crc)
        broken("header CRC mismatch");
    // From here on the bytes start at the type field, which is what bodyPos counts from; any
    // padding is dropped too.
    b.hdr = raw.substr(4 + sizeLen, std::size_t(hsize));
    b.h5 = parseRar5Common(b.hdr);
    b.type = unsigned(b.h5.type);
    b.dataPos = after;
    b.dataSize = b.h5.dataSize;
}

void Scanner::readMain()
{
    Block b;
    if (!readBlock(b))
        throw RarError(ERAR_BAD_DATA, "no main header");
    if (format_ == Format::Rar4) {
        if (b.type != 0x73)
            throw RarError(ERAR_BAD_DATA, "main header missing");
        const bool full = rar4HeaderCrcOk(b.hdr);
        // A RAR4 main header with a comment inside may have a CRC over its first 13 bytes only, so
        // either form is accepted.
        if (!full && !(b.hdr.size() > 13 && rar4HeaderCrcOk(std::string_view(b.hdr).substr(0, 13))))
            broken("main header CRC mismatch");
        ctx_->main = parseRar4Main(b.hdr);
        mainHdr_ = b.hdr;
    } else {
        if (b.type != 1)
            throw RarError(ERAR_BAD_DATA, "main header missing");
        // RAR5 announces encrypted headers in a block before this one, so the flag has to survive
        // the replacement of the main header.
        const bool enc = ctx_->main.encryptedHeaders;
        ctx_->main = parseRar5Main(b.hdr, b.h5);
        ctx_->main.encryptedHeaders = enc;
    }
    pos_ = b.next();
}

void Scanner::readVolumeStart(bool first)
{
    // The signature opens every volume; a self-extracting stub may stand before it.
    std::uint64_t at = 0;
    std::string head = file_.readString(0, 8);
    // The large read is needed only when the file does not begin with the signature.
    if (head.compare(0, 6, kSig4.substr(0, 6)) != 0)
        head = file_.readString(0, std::size_t(std::min<std::uint64_t>(file_.size(), kSfxSearch)));
    std::size_t p4 = head.find(kSig4.substr(0, 6));
    // The first six bytes are common to both formats and the seventh tells them apart. Another
    // value there means a chance match, perhaps in the stub's own data, and the search goes on.
    while (p4 != std::string::npos && p4 + 7 <= head.size() && head[p4 + 6] != '\0' && head[p4 + 6] != '\x01')
        p4 = head.find(kSig4.substr(0, 6), p4 + 1);
    if (p4 == std::string::npos || p4 + 7 > head.size())
        throw RarError(ERAR_BAD_ARCHIVE, "no RAR signature");
    at = p4;
    const bool v5 = head[p4 + 6] == '\x01';
    if (v5 && (p4 + 8 > head.size() || head[p4 + 7] != '\0'))
        throw RarError(ERAR_BAD_ARCHIVE, "unknown RAR signature");
    const Format f = v5 ? Format::Rar5 : Format::Rar4;
    if (!first && f != format_)
        throw RarError(ERAR_BAD_ARCHIVE, "volume of another format");
    format_ = f;
    pos_ = at + (v5 ? 8 : 7);
    // Later volumes keep the main header of the set until readMain() replaces it.
    if (first)
        ctx_->main = MainHeader {};
    ctx_->main.format = f;
    mainPending_ = true;
    if (f == Format::Rar5) {
        // An archive encryption header comes before an encrypted main header.
        Block b;
        const std::uint64_t save = pos_;
        if (readBlock(b) && b.type == 4) {
            ctx_->headerCrypt = parseRar5CryptHeader(b.hdr, b.h5);
            ctx_->main.encryptedHeaders = true;
            pos_ = b.next();
            mainPending_ = false; // from here on every header is encrypted
            cipher_.reset();
        } else {
            // The block was not an encryption header, so readMain() has to see it again.
            pos_ = save;
        }
    }
    if (ctx_->main.encryptedHeaders && format_ == Format::Rar5) {
        try {
            readMain();
        } catch (const RarError& e) {
            // An archive can be opened without its password: pos_ still stands at the main header,
            // and next() repeats the read.
            if (e.code != ERAR_MISSING_PASSWORD)
                throw;
            mainPending_ = true; // asked again at the first header read
            ctx_->main.encryptedHeaders = true;
        }
        return;
    }
    readMain();
    mainPending_ = false;
}

PendingComment Scanner::openStart()
{
    volume_ = 0;
    file_ = ctx_->vols.open(0);
    headBuf_.clear();
    readVolumeStart(true);
    ctx_->vols.setNewNaming(
        format_ == Format::Rar5 ? hasPartNumber(ctx_->vols.name(0)) : ctx_->main.newNaming);

    PendingComment c;
    // Without the main header nothing after it can be read yet, so no comment is reported.
    if (mainPending_)
        return c;
    if (format_ == Format::Rar4 && ctx_->main.hasOldComment && mainHdr_.size() > 13) {
        // RAR 1.5-2.x: the comment block inside the main header.
        c.old = parseOldComment(std::string_view(mainHdr_).substr(13));
        c.present = c.old.has_value();
    }
    // Look at the sub-headers before the first member for a comment.
    const std::uint64_t save = pos_;
    try {
        // The peek stops at the first block of another kind, and after 16 blocks at the latest.
        for (int i = 0; i < 16; ++i) {
            Block b;
            if (!readBlock(b))
                break;
            if (format_ == Format::Rar4 && b.type == 0x75) {
                c.old = parseOldComment(b.hdr);
                c.present = c.old.has_value();
            } else if ((format_ == Format::Rar4 && b.type == 0x7a)
                || (format_ == Format::Rar5 && b.type == 3)) {
                Entry e = entryFromBlock(b);
                if (e.rawName == "CMT" && !c.cmt) {
                    c.cmt = e;
                    c.present = true;
                }
            } else {
                break;
            }
            pos_ = b.next();
        }
    } catch (const RarError&) {
        // A broken block is reported by the first header read, not by the open.
    }
    // Nothing is consumed by the peek; next() meets the same blocks again.
    pos_ = save;
    return c;
}

Entry Scanner::entryFromBlock(const Block& b)
{
    Entry e = format_ == Format::Rar4 ? parseRar4File(b.hdr) : parseRar5File(b.hdr, b.h5);
    e.volume = volume_;
    e.headerOffset = b.headerPos;
    // An entry starts with the one segment of its own header; continueEntry() appends those of
    // later volumes.
    e.segments.assign(1, Segment { volume_, b.dataPos, b.dataSize });
    return e;
}

bool Scanner::advanceVolume(bool required)
{
    if (!ctx_->main.volume)
        return false;
    // When the volume is optional, a missing file simply ends the set. When it is required, the
    // check is skipped and opening it is left to deal with its absence.
    if (!required && !ctx_->vols.exists(volume_ + 1))
        return false;
    // Opened into a local first, so a failure to open leaves the scanner on its current volume.
    VolFile f = ctx_->vols.open(volume_ + 1);
    file_ = std::move(f);
    // The buffered offsets belong to the old file; kept, they would answer reads at the same
    // positions with the wrong volume's bytes.
    headBuf_.clear();
    ++volume_;
    cipher_.reset();
    const MainHeader keep = ctx_->main;
    readVolumeStart(false);
    // The archive's properties are those of the volume it was opened at.
    const bool pending = mainPending_;
    ctx_->main = keep;
    mainPending_ = pending;
    return true;
}

bool Scanner::next(Entry& e)
{
    if (mainPending_) {
        mainPending_ = false;
        readMain();
    }
    for (;;) {
        Block b;
        // A volume may end without an end block; the next one is then taken if it exists.
        if (!readBlock(b)) {
            if (!advanceVolume(false))
                return false;
            continue;
        }
        const bool isFile = format_ == Format::Rar4 ? b.type == 0x74 : b.type == 2;
        const bool isEnd = format_ == Format::Rar4 ? b.type == 0x7b : b.type == 5;
        if (isEnd) {
            bool more = false;
            if (format_ == Format::Rar4)
                more = b.base4.flags & 0x0001;
            else
                more = ByteReader(b.hdr, b.h5.bodyPos).vint() & 0x01;
            // Before RAR 3.0 the end block of a volume did not say whether another follows: a
            // next volume is then taken when it is there.
            const bool oldVolumes = format_ == Format::Rar4 && !(ctx_->main.rawFlags & 0x0100);
            if (!more && oldVolumes && advanceVolume(false))
                continue;
            // On false, pos_ still stands at the end block, so another call meets it again.
            if (!more || !advanceVolume(true))
                return false;
            continue;
        }
        // Moving on before the entry is parsed means that one that throws is stepped over by the
        // next call.
        pos_ = b.next();
        if (!isFile)
            continue;
        e = entryFromBlock(b);
        if (e.splitBefore)
            continue; // the rest of a member that began in a volume before the opened one
        if (format_ == Format::Rar4 && !e.splitAfter) {
            // A file comment is a CMT sub-header right after the file's data.
            try {
                Block c;
                // Only a CMT block is consumed here; any other block is left for the following
                // call.
                if (readBlock(c) && c.type == 0x7a) {
                    Entry ce = entryFromBlock(c);
                    if (ce.rawName == "CMT") {
                        e.commentBlock = std::make_shared<Entry>(std::move(ce));
                        pos_ = c.next();
                    }
                }
            } catch (const RarError&) {
                pos_ = b.next(); // reported when next() reads it as the following block
            }
            pos_ = std::max(pos_, b.next());
        }
        return true;
    }
}

void Scanner::continueEntry(Entry& e)
{
    if (!advanceVolume(true))
        throw RarError(ERAR_BAD_ARCHIVE, "archive is not a volume set");
    for (;;) {
        Block b;
        if (!readBlock(b))
            throw RarError(ERAR_BAD_ARCHIVE, "continuation missing");
        const bool isFile = format_ == Format::Rar4 ? b.type == 0x74 : b.type == 2;
        if (!isFile) {
            pos_ = b.next();
            continue;
        }
        Entry part = entryFromBlock(b);
        // The first member block of the new volume must be marked as a continuation and bear the
        // same name, or data of another member would be joined on.
        if (!part.splitBefore || part.name != e.name)
            throw RarError(ERAR_BAD_ARCHIVE, "next volume does not continue " + e.name);
        // packSize stays that of the first part. With parts of 700 and 300 bytes, the full 1000 is
        // the sum of the segments.
        e.segments.push_back(part.segments.front());
        e.splitAfter = part.splitAfter;
        // The checksum of the whole member is in the header of its last part.
        e.crc = part.crc;
        e.hasCrc = part.hasCrc;
        e.blake2 = part.blake2;
        e.hasBlake2 = part.hasBlake2;
        pos_ = b.next();
        return;
    }
}

void Scanner::finishEntry(Entry& e)
{
    // Each round moves on by one volume or throws. Afterwards the scanner stands behind the last
    // part, ready for next().
    while (e.splitAfter)
        continueEntry(e);
}

} // namespace unrar
