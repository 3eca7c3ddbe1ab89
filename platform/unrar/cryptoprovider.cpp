// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/unrar/cryptoprovider.h"

#include "platform/unrar/unrar.h"
#include "platform/unrar/volumes.h"

#include <cstring>
#include <stdexcept>

namespace unrar {

namespace {

    using platform::unrar::AesCbcDecryptor;
    using platform::unrar::kAesBlock;
    using platform::unrar::paddedToAesBlock;

    // Turns passwords into RAR 3.x and RAR5 keys and decrypts member data and block headers with
    // AES-CBC. Keys come from one cache shared by the provider's methods, so repeated calls need
    // not repeat the slow derivation. Members become a sequential stream decrypted chunk by chunk;
    // headers are decrypted one at a time. A reference from the cache lasts only until its next
    // call, so it is used or copied before then.
    constexpr std::uint64_t kRar5HasCheck = 0x01;
    constexpr std::uint64_t kRar5KeyedChecksums = 0x02;

    // Decrypts a member's packed data as it is read. The stored data is whole AES blocks; the
    // padding after the real data is passed on, the decoders stop at the member's size.
    class DecryptingSource : public DataSource {
    public:
        // `limit`: the plain data ends there (stored members); the padding behind it is dropped.
        DecryptingSource(
            std::unique_ptr<DataSource> raw, AesCbcDecryptor dec, std::optional<std::uint64_t> limit)
            : raw_(std::move(raw))
            , dec_(std::move(dec))
            , left_(limit)
        {
        }

        // The limit is applied before decrypting. A stored member of 100 bytes occupies 112
        // encrypted ones: the reader gets 100, then 0, and the 12 padding bytes never leave
        // plain_.
        std::size_t read(void* buf, std::size_t n) override
        {
            if (left_)
                n = std::size_t(std::min<std::uint64_t>(n, *left_));
            const std::size_t done = readPlain(buf, n);
            if (left_)
                *left_ -= done;
            return done;
        }

    private:
        std::size_t readPlain(void* buf, std::size_t n)
        {
            auto* out = static_cast<char*>(buf);
            std::size_t done = 0;
            while (done < n) {
                if (pos_ == plain_.size() && !refill())
                    break;
                const std::size_t k = std::min(n - done, plain_.size() - pos_);
                std::memcpy(out + done, plain_.data() + pos_, k);
                pos_ += k;
                done += k;
            }
            return done;
        }

        // Returns false once raw_ has no more. The CBC chain runs on inside dec_, so each chunk
        // must be decrypted exactly once and in order.
        bool refill()
        {
            constexpr std::size_t kChunk = std::size_t { 64 } * 1024;
            plain_.resize(kChunk);
            std::size_t got = 0;
            // raw_ may return short reads that end inside a block. Looping until the chunk is full
            // or the data ends means a remainder below can only come from the stored length
            // itself.
            while (got < kChunk) {
                const std::size_t r = raw_->read(plain_.data() + got, kChunk - got);
                if (r == 0)
                    break;
                got += r;
            }
            if (got % kAesBlock != 0)
                throw RarError(ERAR_BAD_DATA, "encrypted data is not a whole number of blocks");
            plain_.resize(got);
            pos_ = 0;
            dec_.decrypt(plain_);
            return got > 0;
        }

        std::unique_ptr<DataSource> raw_;
        AesCbcDecryptor dec_;
        std::string plain_;
        std::size_t pos_ = 0;
        std::optional<std::uint64_t> left_;
    };

    // Only for stored members is the unpacked size also the length of the decrypted data.
    // Compressed members get no limit, so their padding reaches the decoder.
    std::optional<std::uint64_t> plainLimit(const Entry& entry)
    {
        if (entry.isStored() && !entry.unpSizeUnknown)
            return entry.unpSize;
        return std::nullopt;
    }

    void needBytes(const std::string& got, std::size_t n)
    {
        if (got.size() < n)
            throw RarError(ERAR_BAD_DATA, "encrypted header cut short");
    }

    // RAR 1.5-4.x with encrypted headers: each block is its 8-byte salt, then the header
    // encrypted with the key of that salt and padded to whole blocks.
    class Rar4HeaderCipher : public HeaderCipher {
    public:
        // Keeps a reference to the cache, which must outlive this cipher.
        Rar4HeaderCipher(std::string password, platform::unrar::KeyCache& cache)
            : password_(std::move(password))
            , cache_(cache)
        {
        }
        ~Rar4HeaderCipher() override { std::fill(password_.begin(), password_.end(), '\0'); }

        // Decrypts the first block alone to learn the size, then the rest with the same decryptor
        // so that the chain continues. pos moves only after every read has succeeded, so a throw
        // leaves it unchanged.
        std::string readBlock(const VolFile& file, std::uint64_t& pos) override
        {
            const std::string salt = file.readString(pos, 8);
            needBytes(salt, 8);
            const auto& k
                = cache_.rar3(password_, std::span(reinterpret_cast<const std::uint8_t*>(salt.data()), 8));
            AesCbcDecryptor dec(k.key, k.iv);
            std::string head = file.readString(pos + 8, kAesBlock);
            needBytes(head, kAesBlock);
            dec.decrypt(head);
            // Little-endian, counted from the CRC field. Size 40 pads to 48, so 32 more bytes are
            // read and pos advances by 56.
            const std::size_t size = std::uint8_t(head[5]) | (std::size_t(std::uint8_t(head[6])) << 8);
            // A size below 7 is raised to 7, so the result always includes the size field itself.
            const std::uint64_t padded = paddedToAesBlock(std::max<std::size_t>(size, 7));
            if (padded > kAesBlock) {
                std::string rest = file.readString(pos + 8 + kAesBlock, padded - kAesBlock);
                needBytes(rest, padded - kAesBlock);
                dec.decrypt(rest);
                head += rest;
            }
            pos += 8 + padded;
            head.resize(std::max<std::size_t>(size, 7));
            return head;
        }

    private:
        std::string password_;
        platform::unrar::KeyCache& cache_;
    };

    // RAR5 with encrypted headers: each header is a 16-byte IV, then the header from its CRC field
    // on, encrypted with the archive's header key and padded to whole blocks.
    class Rar5HeaderCipher : public HeaderCipher {
    public:
        // Copies the key because the cache's reference may not survive the next lookup.
        explicit Rar5HeaderCipher(const platform::unrar::Rar5Keys& keys)
            : key_(keys.key)
        {
        }
        ~Rar5HeaderCipher() override { std::fill(key_.begin(), key_.end(), 0); }

        std::string readBlock(const VolFile& file, std::uint64_t& pos) override
        {
            const std::string iv = file.readString(pos, kAesBlock);
            needBytes(iv, kAesBlock);
            AesCbcDecryptor dec(key_,
                std::span<const std::uint8_t, 16>(reinterpret_cast<const std::uint8_t*>(iv.data()), 16));
            std::string head = file.readString(pos + kAesBlock, kAesBlock);
            needBytes(head, kAesBlock);
            dec.decrypt(head);
            // CRC32, then the size as a number of up to 3 bytes (headers are at most 2 MB).
            std::uint64_t size = 0;
            std::size_t p = 4;
            // Seven bits per byte, lowest first; a set high bit means another byte follows. Bytes
            // 0x90 0x01 give 16 + 128 = 144 and leave p at 5. At most bytes 4 to 6 are used, so
            // the first decrypted block always holds the whole field.
            for (int shift = 0;; shift += 7, ++p) {
                if (p >= 7)
                    throw RarError(ERAR_BAD_DATA, "encrypted header size is damaged");
                const auto c = static_cast<std::uint8_t>(head[p]);
                size |= std::uint64_t(c & 0x7F) << shift;
                if (!(c & 0x80))
                    break;
            }
            // size counts what follows the size field, so the CRC and the field are added: 5 + 1 +
            // 144 = 150, padded to 160, and pos advances by 176.
            const std::uint64_t total = p + 1 + size;
            const std::uint64_t padded = paddedToAesBlock(total);
            if (padded > kAesBlock) {
                std::string rest = file.readString(pos + 2 * kAesBlock, padded - kAesBlock);
                needBytes(rest, padded - kAesBlock);
                dec.decrypt(rest);
                head += rest;
            }
            pos += kAesBlock + padded;
            head.resize(total);
            return head;
        }

    private:
        std::array<std::uint8_t, 32> key_;
    };

    platform::unrar::Rar5CryptParams paramsOf(const CryptInfo& info)
    {
        platform::unrar::Rar5CryptParams p;
        p.lg2Count = info.log2Count;
        p.salt = info.salt;
        p.iv = info.iv;
        p.hasCheck = (info.flags & kRar5HasCheck) != 0;
        p.check = info.check;
        p.keyedChecksums = (info.flags & kRar5KeyedChecksums) != 0;
        return p;
    }

} // namespace

// Rejects bad parameters before any derivation, so they surface as RarError and not as the
// derivation's std::invalid_argument.
const platform::unrar::Rar5Keys& AesCryptoProvider::rar5Keys(
    const CryptInfo& info, const std::string& password) const
{
    if (info.version != 0)
        throw RarError(ERAR_UNKNOWN_FORMAT, "unknown RAR5 encryption version");
    if (info.log2Count > platform::unrar::kRar5MaxLg2Count)
        throw RarError(ERAR_BAD_DATA, "RAR5 key derivation count out of range");
    return cache_.rar5(password, info.salt, info.log2Count);
}

std::unique_ptr<DataSource> AesCryptoProvider::memberSource(
    std::unique_ptr<DataSource> raw, const Entry& entry, const std::string& password) const
{
    if (entry.format == Format::Rar5) {
        const auto& keys = rar5Keys(entry.crypt, password);
        return std::make_unique<DecryptingSource>(
            std::move(raw), AesCbcDecryptor(keys.key, entry.crypt.iv), plainLimit(entry));
    }
    if (entry.crypt.rar4Version < 29)
        return nullptr;
    std::span<const std::uint8_t> salt;
    if (entry.crypt.rar4HasSalt)
        salt = entry.crypt.rar4Salt;
    const auto& k = cache_.rar3(password, salt);
    return std::make_unique<DecryptingSource>(
        std::move(raw), AesCbcDecryptor(k.key, k.iv), plainLimit(entry));
}

std::unique_ptr<HeaderCipher> AesCryptoProvider::headerCipher(
    Format format, const CryptInfo& info, const std::string& password) const
{
    // The salt comes with each block, so no key is derived yet and a wrong password goes unnoticed
    // here.
    if (format == Format::Rar4)
        return std::make_unique<Rar4HeaderCipher>(password, cache_);
    const auto& keys = rar5Keys(info, password);
    // Only a definite mismatch throws. When the check value is absent or damaged the result is
    // Unknown and the cipher is still created.
    if (platform::unrar::checkRar5Password(paramsOf(info), keys) == platform::unrar::PasswordCheck::Mismatch)
        throw RarError(ERAR_BAD_PASSWORD, "wrong password for the archive headers");
    return std::make_unique<Rar5HeaderCipher>(keys);
}

// True means not known to be wrong. Testing the flag first spares members without a check value
// the slow derivation.
bool AesCryptoProvider::passwordMatches(const Entry& entry, const std::string& password) const
{
    if (entry.format != Format::Rar5 || !(entry.crypt.flags & kRar5HasCheck))
        return true;
    return platform::unrar::checkRar5Password(paramsOf(entry.crypt), rar5Keys(entry.crypt, password))
        != platform::unrar::PasswordCheck::Mismatch;
}

// Converts a CRC computed from plain data to the form the archive stores; unflagged members get it
// back unchanged, with no key derived.
std::uint32_t AesCryptoProvider::keyedCrc(
    const Entry& entry, const std::string& password, std::uint32_t crc) const
{
    if (entry.format != Format::Rar5 || !(entry.crypt.flags & kRar5KeyedChecksums))
        return crc;
    return platform::unrar::rar5KeyedCrc32(crc, rar5Keys(entry.crypt, password));
}

std::array<std::uint8_t, 32> AesCryptoProvider::keyedBlake2(
    const Entry& entry, const std::string& password, const std::array<std::uint8_t, 32>& hash) const
{
    if (entry.format != Format::Rar5 || !(entry.crypt.flags & kRar5KeyedChecksums))
        return hash;
    return platform::unrar::rar5KeyedBlake2(hash, rar5Keys(entry.crypt, password));
}

// Works by random access, apart from the stream of memberSource: decryptCbcAt needs only the
// stored block before an offset, so block headers can be visited without decrypting the data
// between them. keys stays referenced throughout, so nothing in the callback may call the cache.
std::optional<std::uint64_t> AesCryptoProvider::packedLength(const Entry& entry, const std::string& password,
    const std::function<std::string(std::uint64_t, std::size_t)>& stored, std::uint64_t storedSize) const
{
    if (entry.format != Format::Rar5 || !entry.crypt.present || entry.isStored())
        return std::nullopt;
    const auto& keys = rar5Keys(entry.crypt, password);
    return platform::unrar::rar5CompressedLength(storedSize, [&](std::uint64_t off, std::size_t n) {
        return platform::unrar::decryptCbcAt(keys.key, entry.crypt.iv, stored, off, n);
    });
}

} // namespace unrar
