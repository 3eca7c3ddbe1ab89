// SPDX-License-Identifier: GPL-3.0-or-later
// Decryption of password-protected RAR archives: the key derivations of RAR 2.9/3.x (AES-128)
// and RAR5 (AES-256), RAR5's password check value and keyed checksums, and CBC decryption.
// The archive reader decides where the parameters come from; nothing here reads a file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::unrar {

// The password as typed on the console: UTF-8 when the bytes are valid UTF-8, Windows-1252
// otherwise (so a password typed in a UTF-8 terminal and one from a Windows-1252 file both work).
std::u32string passwordCodePoints(std::string_view typed);

// ---- RAR 2.9 / 3.x ---------------------------------------------------------------------------

using Rar3Salt = std::array<std::uint8_t, 8>;

struct Rar3Key {
    std::array<std::uint8_t, 16> key {};
    std::array<std::uint8_t, 16> iv {};
};

// Slow on purpose (0x40000 SHA-1 rounds); use KeyCache when several members share a salt.
// The salt has 8 bytes, or none in archives that store no salt.
Rar3Key deriveRar3Key(std::string_view password, std::span<const std::uint8_t> salt);

// ---- RAR5 ------------------------------------------------------------------------------------

// Above this the derivation would run for minutes or forever; archives that ask for more are
// treated as damaged.
inline constexpr unsigned kRar5MaxLg2Count = 24;

// The body of a file's encryption extra record or of the archive encryption header.
struct Rar5CryptParams {
    unsigned lg2Count = 0;
    std::array<std::uint8_t, 16> salt {};
    std::array<std::uint8_t, 16> iv {}; // file records only; headers carry their own IVs
    bool hasCheck = false;
    std::array<std::uint8_t, 12> check {}; // 8-byte password check + 4 bytes of its SHA-256
    bool keyedChecksums = false; // file records only: CRC32/BLAKE2 values are keyed by the password
};

// nullopt when the record is truncated, of an unknown version or asks for too many rounds.
std::optional<Rar5CryptParams> parseRar5FileCrypt(std::string_view record);
std::optional<Rar5CryptParams> parseRar5ArchiveCrypt(std::string_view body);

struct Rar5Keys {
    std::array<std::uint8_t, 32> key {};
    std::array<std::uint8_t, 32> hashKey {};
    std::array<std::uint8_t, 8> passwordCheck {};
};

// Throws std::invalid_argument when lg2Count exceeds kRar5MaxLg2Count.
Rar5Keys deriveRar5Keys(
    std::string_view password, const std::array<std::uint8_t, 16>& salt, unsigned lg2Count);

enum class PasswordCheck {
    Match,
    Mismatch,
    Unknown, // no check value stored, or the stored one is damaged: only the checksum can tell
};
PasswordCheck checkRar5Password(const Rar5CryptParams& params, const Rar5Keys& keys);

// The checksum values stored for a member whose record has keyedChecksums set.
std::uint32_t rar5KeyedCrc32(std::uint32_t plainCrc, const Rar5Keys& keys);
std::array<std::uint8_t, 32> rar5KeyedBlake2(
    const std::array<std::uint8_t, 32>& plainHash, const Rar5Keys& keys);

// Stored bytes of a member at an offset: up to n of them, fewer only at the end.
using ReadAt = std::function<std::string(std::uint64_t offset, std::size_t n)>;

// RAR5 compressed data is a chain of blocks whose small headers give their lengths. Encrypted
// data is padded behind that chain, and decoders read the padding as one more block; this finds
// where the chain ends: at a block flagged as the last, or where what is left is shorter than
// the padding and holds no block. nullopt when a block header earlier fails its check byte or a
// block runs past `available` bytes.
std::optional<std::uint64_t> rar5CompressedLength(std::uint64_t available, const ReadAt& plainAt);

// ---- common ----------------------------------------------------------------------------------

// Encrypted headers and data are stored padded to whole AES blocks.
inline constexpr std::size_t kAesBlock = 16;
constexpr std::uint64_t paddedToAesBlock(std::uint64_t n)
{
    return (n + kAesBlock - 1) / kAesBlock * kAesBlock;
}

// AES-CBC decryption without padding; the chain continues across calls, so data may be fed in
// pieces of any multiple of 16 bytes.
class AesCbcDecryptor {
public:
    // key: 16 bytes (RAR 3.x) or 32 bytes (RAR5).
    AesCbcDecryptor(std::span<const std::uint8_t> key, std::span<const std::uint8_t, 16> iv);
    ~AesCbcDecryptor();
    AesCbcDecryptor(AesCbcDecryptor&& other) noexcept;
    AesCbcDecryptor& operator=(AesCbcDecryptor&& other) noexcept;

    // In place; size must be a multiple of 16 (std::invalid_argument otherwise).
    void decrypt(std::uint8_t* data, std::size_t size);
    void decrypt(std::string& data) { decrypt(reinterpret_cast<std::uint8_t*>(data.data()), data.size()); }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Decrypts `n` bytes at `offset` of CBC-encrypted data without reading what lies before them
// (CBC needs only the previous stored block); cut short where the stored data ends.
std::string decryptCbcAt(std::span<const std::uint8_t> key, std::span<const std::uint8_t, 16> iv,
    const ReadAt& cipherAt, std::uint64_t offset, std::size_t n);

// A one-way fingerprint of a password with a salt, to remember which ones were verified
// without keeping the password.
std::string passwordFingerprint(std::string_view password, std::span<const std::uint8_t> salt);

// Remembers derived keys for the life of one archive. Entries are found by a hash of the
// password, so the cache never holds the password itself; keys are wiped on destruction.
class KeyCache {
public:
    KeyCache() = default;
    ~KeyCache();
    KeyCache(const KeyCache&) = delete;
    KeyCache& operator=(const KeyCache&) = delete;

    const Rar3Key& rar3(std::string_view password, std::span<const std::uint8_t> salt);
    const Rar5Keys& rar5(
        std::string_view password, const std::array<std::uint8_t, 16>& salt, unsigned lg2Count);

private:
    static constexpr std::size_t kMaxEntries = 256; // a reference stays valid until the next call
    std::map<std::string, Rar3Key> rar3_;
    std::map<std::string, Rar5Keys> rar5_;
};

} // namespace platform::unrar
