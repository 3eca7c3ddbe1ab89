// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's decryption hooks, backed by crypto.h: AES-128 for RAR 2.9/3.x, AES-256 for RAR5.
#pragma once

#include "platform/unrar/crypto.h"
#include "platform/unrar/cryptohooks.h"

namespace unrar {

class AesCryptoProvider : public CryptoProvider {
public:
    // Null for ciphers older than RAR 2.9 (RAR 1.5 and 2.0), which are not supported.
    std::unique_ptr<DataSource> memberSource(
        std::unique_ptr<DataSource> raw, const Entry& entry, const std::string& password) const override;
    // Throws RarError(ERAR_BAD_PASSWORD) when a RAR5 check value rejects the password; a wrong
    // RAR 1.5-4.x password shows as a header that fails its CRC.
    std::unique_ptr<HeaderCipher> headerCipher(
        Format format, const CryptInfo& info, const std::string& password) const override;
    bool passwordMatches(const Entry& entry, const std::string& password) const override;
    std::uint32_t keyedCrc(const Entry& entry, const std::string& password, std::uint32_t crc) const override;
    std::array<std::uint8_t, 32> keyedBlake2(const Entry& entry, const std::string& password,
        const std::array<std::uint8_t, 32>& hash) const override;
    std::optional<std::uint64_t> packedLength(const Entry& entry, const std::string& password,
        const std::function<std::string(std::uint64_t, std::size_t)>& stored,
        std::uint64_t storedSize) const override;

private:
    const platform::unrar::Rar5Keys& rar5Keys(const CryptInfo& info, const std::string& password) const;

    // Derivations are slow on purpose and members of one archive share their salt.
    mutable platform::unrar::KeyCache cache_;
};

} // namespace unrar
