// SPDX-License-Identifier: GPL-3.0-or-later
// Where decryption plugs into the reader: member data passes through one DataSource step, and
// encrypted headers are read through a HeaderCipher. Without a provider, encrypted members
// and headers are reported as needing a password, never returned as ciphertext.
#pragma once

#include "platform/unrar/format.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace unrar {

class VolFile;

// A sequential stream of bytes; read() returns 0 at the end and throws RarError on failure.
class DataSource {
public:
    virtual ~DataSource() = default;
    virtual std::size_t read(void* buf, std::size_t n) = 0;
};

// Reads encrypted block headers of one archive.
class HeaderCipher {
public:
    virtual ~HeaderCipher() = default;
    // Decrypts the header of the block at `pos` and returns its plain bytes: for RAR 1.5-4.x
    // from the CRC field to the end of the header, for RAR5 from the CRC field on. Sets `pos`
    // to the first byte after the stored (padded) header, where the block's data begins.
    virtual std::string readBlock(const VolFile& file, std::uint64_t& pos) = 0;
};

class CryptoProvider {
public:
    virtual ~CryptoProvider() = default;
    // Plain packed data of an encrypted member; null when this kind of encryption is unknown.
    virtual std::unique_ptr<DataSource> memberSource(
        std::unique_ptr<DataSource> raw, const Entry& entry, const std::string& password) const = 0;
    // For RAR5 `info` is the archive encryption header; for RAR 1.5-4.x it is empty (each block
    // carries its own salt). Null when unsupported.
    virtual std::unique_ptr<HeaderCipher> headerCipher(
        Format format, const CryptInfo& info, const std::string& password) const = 0;
    // False when the password is known to be wrong for this member (a stored check value).
    virtual bool passwordMatches(const Entry& entry, const std::string& password) const = 0;
    // The checksum the archive stores for plain data `crc`/`blake2`, when the password keys it.
    virtual std::uint32_t keyedCrc(
        const Entry& entry, const std::string& password, std::uint32_t crc) const = 0;
    virtual std::array<std::uint8_t, 32> keyedBlake2(const Entry& entry, const std::string& password,
        const std::array<std::uint8_t, 32>& blake2) const = 0;
    // Where the member's packed data ends inside its padded encrypted data, when the format
    // tells (RAR5 compressed data); nullopt otherwise. `stored(offset, n)` reads stored bytes.
    virtual std::optional<std::uint64_t> packedLength(const Entry& entry, const std::string& password,
        const std::function<std::string(std::uint64_t, std::size_t)>& stored,
        std::uint64_t storedSize) const = 0;
};

// The provider in use; null while none is built in.
const CryptoProvider* cryptoProvider();

} // namespace unrar
