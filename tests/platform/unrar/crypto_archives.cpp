// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto_archives.h"

#include "platform/unrar/bytes.h"
#include "platform/unrar/crypto.h"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

namespace cryptotest {

namespace {

    using platform::unrar::paddedToAesBlock;

    using unrar::put16;
    using unrar::put32;
    using unrar::putVint;

    // AES-CBC over text filled up with zero bytes to whole blocks, so 5 bytes come out as 16 and
    // an empty text stays empty. The true length is lost here; callers store it in the file
    // header.
    std::string encrypt(std::string plain, const unsigned char* key, int keyLen, const unsigned char* iv)
    {
        plain.resize(paddedToAesBlock(plain.size()), '\0');
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        // A 16 byte key selects AES-128, used for the RAR 3.x archives; other lengths select
        // AES-256, for which the RAR5 callers pass 32.
        EVP_EncryptInit_ex(ctx, keyLen == 16 ? EVP_aes_128_cbc() : EVP_aes_256_cbc(), nullptr, key, iv);
        // With padding off the output is exactly as long as the input. Otherwise the cipher would
        // hold back a block for its own padding, and EncryptUpdate alone would not give
        // everything.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        std::string out(plain.size(), '\0');
        int n = 0;
        if (!plain.empty())
            EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
        EVP_CIPHER_CTX_free(ctx);
        return out;
    }

    // Salts and IVs differ per use but stay reproducible from run to run.
    std::array<std::uint8_t, 16> pattern(unsigned seed)
    {
        // Seed 1 gives 42, 53, 64 and so on, each value cut to one byte.
        std::array<std::uint8_t, 16> a {};
        for (unsigned i = 0; i < a.size(); ++i)
            a[i] = static_cast<std::uint8_t>(seed * 37 + i * 11 + 5);
        return a;
    }

    // Written into each encryption record as well as used to derive the keys; the two must agree
    // or a reader derives other keys.
    constexpr unsigned kLg2Count = 10; // archives made by RAR use 15; the tests need no more

    // ---- RAR5 ----

    std::string rar5Block(unsigned type, unsigned headerFlags, const std::string& fields,
        const std::string& extra, std::uint64_t dataSize)
    {
        std::string h;
        putVint(h, type);
        // Bits 1 and 2 announce the size fields that follow, so they are set from what is really
        // there: an extra area and data together add 3. Callers pass only the other flags.
        putVint(h, headerFlags | (extra.empty() ? 0 : 1) | (dataSize ? 2 : 0));
        if (!extra.empty())
            putVint(h, extra.size());
        if (dataSize)
            putVint(h, dataSize);
        h += fields;
        h += extra;
        // The qualified name picks the shared helper and not this function again. What it gets
        // starts at the type; the checksum and the size go before that.
        return unrar::rar5Block(h);
    }

    struct Rar5Writer {
        // The length is given because the signature ends in a zero byte.
        std::string out = std::string("Rar!\x1a\x07\x01\x00", 8);
        bool encryptHeaders = false;
        platform::unrar::Rar5Keys headerKeys;
        // Each encrypted header takes the next seed, so neighbouring headers do not share an IV.
        unsigned ivSeed = 100;

        void header(const std::string& block)
        {
            // The switch is off at first, which lets the encryption header itself go out readable.
            // Once it is on, every header is preceded by its own IV in the clear and padded to
            // whole blocks.
            if (!encryptHeaders) {
                out += block;
                return;
            }
            const auto iv = pattern(ivSeed++);
            out.append(reinterpret_cast<const char*>(iv.data()), iv.size());
            out += encrypt(block, headerKeys.key.data(), 32, iv.data());
        }
    };

    std::string rar5CryptRecord(const platform::unrar::Rar5Keys& keys,
        const std::array<std::uint8_t, 16>& salt, const std::array<std::uint8_t, 16>* iv)
    {
        std::string r;
        putVint(r, 0); // AES-256
        // With an IV the record belongs to a file, and bit 2 says its checksum is keyed. Without
        // one it is the archive's encryption header, which needs no IV because each later header
        // brings its own.
        putVint(r, iv ? 0x03 : 0x01); // check value present; file checksums keyed
        r.push_back(static_cast<char>(kLg2Count));
        r.append(reinterpret_cast<const char*>(salt.data()), salt.size());
        if (iv)
            r.append(reinterpret_cast<const char*>(iv->data()), iv->size());
        r.append(reinterpret_cast<const char*>(keys.passwordCheck.data()), 8);
        unsigned char d[32];
        unsigned n = 0;
        // The first 4 bytes of this SHA-256 guard the 8 byte check value, so a damaged record can
        // be told from a wrong password.
        EVP_Digest(keys.passwordCheck.data(), 8, d, &n, EVP_sha256(), nullptr);
        r.append(reinterpret_cast<const char*>(d), 4);
        return r;
    }

    // ---- RAR 3.x ----

    std::string rar3Block(std::string block)
    {
        // The size is little-endian and counts the whole header, the two checksum bytes included:
        // the 13 byte main header stores 0D 00. It must be filled in before the next step, because
        // the header checksum covers it.
        block[5] = static_cast<char>(block.size() & 0xFF);
        block[6] = static_cast<char>(block.size() >> 8);
        return unrar::rar4Block(block.substr(2));
    }

    std::string rar3Start(unsigned type, unsigned flags)
    {
        // Two bytes hold the place of the checksum, and the size is left 0; rar3Block drops the
        // first and fills in the second once all fields are appended.
        std::string b(2, '\0');
        b.push_back(static_cast<char>(type));
        put16(b, flags);
        put16(b, 0);
        return b;
    }

} // namespace

std::string rar5Archive(const std::vector<Member>& members, const std::string& headerPassword)
{
    Rar5Writer w;
    if (!headerPassword.empty()) {
        const auto salt = pattern(1);
        w.headerKeys = platform::unrar::deriveRar5Keys(headerPassword, salt, kLg2Count);
        // Added directly and before encryptHeaders is set: a reader needs this salt to derive the
        // key for everything after it.
        w.out += rar5Block(4, 0, rar5CryptRecord(w.headerKeys, salt, nullptr), {}, 0);
        w.encryptHeaders = true;
    }
    std::string mainFields;
    putVint(mainFields, 0); // archive flags
    w.header(rar5Block(1, 0, mainFields, {}, 0));

    unsigned seed = 10;
    for (const Member& m : members) {
        // A member without a password of its own takes the header password; if that is empty too,
        // it is stored in plain form.
        const std::string& password = m.password.empty() ? headerPassword : m.password;
        // Taken over the plain content. With a password it is then mixed with the keys, so the
        // stored value does not reveal the checksum of the content.
        std::uint32_t crc = unrar::crc32(m.content);
        std::string extra, data = m.content;
        if (!password.empty()) {
            const auto salt = pattern(seed++);
            const auto iv = pattern(seed++);
            const auto keys = platform::unrar::deriveRar5Keys(password, salt, kLg2Count);
            const std::string record = rar5CryptRecord(keys, salt, &iv);
            // The record's size counts its type number too, which takes one byte, hence the + 1.
            putVint(extra, record.size() + 1);
            putVint(extra, 1); // encryption record
            extra += record;
            crc = platform::unrar::rar5KeyedCrc32(crc, keys);
            data = encrypt(m.content, keys.key.data(), 32, iv.data());
        }
        std::string f;
        putVint(f, 0x0004); // CRC32 present
        // The real length, while the block's data size below is the padded one. 5 bytes of content
        // are stored as 5 and 16, and a reader cuts the padding by the difference.
        putVint(f, m.content.size());
        putVint(f, 0x20); // archive attribute
        put32(f, crc);
        putVint(f, 0); // stored
        putVint(f, 0); // Windows
        putVint(f, m.name.size());
        f += m.name;
        w.header(rar5Block(2, 0, f, extra, data.size()));
        // The data follows its header as it is; header encryption does not cover it a second time.
        w.out += data;
    }
    std::string endFields;
    putVint(endFields, 0);
    w.header(rar5Block(5, 0, endFields, {}, 0));
    return w.out;
}

std::string rar3Archive(const std::vector<Member>& members, const std::string& headerPassword)
{
    const bool hp = !headerPassword.empty();
    std::string out("Rar!\x1a\x07\x00", 7);
    // Bit 0x0080 announces encrypted headers, so this header itself has to stay readable and is
    // added without emit.
    std::string mainHeader = rar3Start(0x73, hp ? 0x0080 : 0);
    put16(mainHeader, 0);
    put32(mainHeader, 0);
    out += rar3Block(mainHeader);

    unsigned seed = 50;
    // Writes a header either plain or as salt plus ciphertext. Key and IV both come from the
    // password and the salt, so no IV is stored, unlike in RAR5.
    auto emit = [&](const std::string& block, const platform::unrar::Rar3Salt& salt) {
        if (!hp) {
            out += block;
            return;
        }
        const auto k = platform::unrar::deriveRar3Key(headerPassword, salt);
        out.append(reinterpret_cast<const char*>(salt.data()), salt.size());
        out += encrypt(block, k.key.data(), 16, k.iv.data());
    };
    auto saltOf = [](unsigned s) {
        platform::unrar::Rar3Salt salt;
        const auto p = pattern(s);
        // The salt is shorter than the 16 byte pattern, so only its first bytes are used.
        std::copy_n(p.begin(), salt.size(), salt.begin());
        return salt;
    };
    for (const Member& m : members) {
        const std::string& password = m.password.empty() ? headerPassword : m.password;
        const auto salt = saltOf(seed++);
        std::string data = m.content;
        if (!password.empty()) {
            const auto k = platform::unrar::deriveRar3Key(password, salt);
            data = encrypt(m.content, k.key.data(), 16, k.iv.data());
        }
        // 0x8000 says that data follows the header. 0x0404 joins two bits: the data is encrypted,
        // and a salt stands in the header.
        std::string h = rar3Start(0x74, 0x8000 | (password.empty() ? 0 : 0x0404));
        // Packed size first, padded when encrypted, then the real size.
        put32(h, data.size());
        put32(h, m.content.size());
        h.push_back(2); // Unix
        put32(h, unrar::crc32(m.content));
        put32(h, 0x5A210000); // a DOS time in 2025
        h.push_back(29);
        h.push_back(0x30); // stored
        put16(h, m.name.size());
        put32(h, 0x81A4);
        h += m.name;
        // The salt goes right after the name, where encryptRar4 also inserts it.
        if (!password.empty())
            h.append(reinterpret_cast<const char*>(salt.data()), salt.size());
        emit(rar3Block(h), salt);
        out += data;
    }
    emit(rar3Block(rar3Start(0x7B, 0x4000)), saltOf(seed++));
    return out;
}

namespace {

    // Seven bits per byte, lowest first, with the high bit meaning that more follow: AC 02 gives
    // 0x2C + (2 << 7) = 300. It moves p past the number, and at() throws if the text ends inside
    // it.
    std::uint64_t getVint(const std::string& s, std::size_t& p)
    {
        std::uint64_t v = 0;
        for (int shift = 0;; shift += 7) {
            const auto c = static_cast<unsigned char>(s.at(p++));
            v |= std::uint64_t(c & 0x7F) << shift;
            if (!(c & 0x80))
                return v;
        }
    }

    // Lowest byte first, so 34 12 gives 0x1234. p is not moved; callers step over the field
    // themselves.
    std::uint32_t getLe(const std::string& s, std::size_t p, int bytes)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= std::uint32_t(static_cast<unsigned char>(s.at(p + i))) << (8 * i);
        return v;
    }

    std::string encryptRar5(const std::string& a, const std::string& password, bool headers)
    {
        // One salt and one set of keys serve the whole archive, so the slow derivation runs once.
        // Members differ by their IV.
        const auto salt = pattern(3);
        const auto keys = platform::unrar::deriveRar5Keys(password, salt, kLg2Count);
        Rar5Writer w;
        std::string& out = w.out;
        if (headers) {
            w.headerKeys = keys;
            out += rar5Block(4, 0, rar5CryptRecord(keys, salt, nullptr), {}, 0);
            w.encryptHeaders = true;
        }
        // Starts away from the writer's own 100, so that headers and data begin with different
        // IVs.
        unsigned ivSeed = 200;
        // Past the 8 byte signature, which the writer has already put into its output.
        std::size_t p = 8;
        while (p < a.size()) {
            const std::size_t blockStart = p;
            // The old checksum is skipped; a rewritten header gets a new one from rar5Block.
            p += 4;
            const std::uint64_t size = getVint(a, p);
            const std::size_t start = p;
            const std::uint64_t type = getVint(a, p);
            const std::uint64_t flags = getVint(a, p);
            const std::uint64_t extraSize = (flags & 1) ? getVint(a, p) : 0;
            const std::uint64_t dataSize = (flags & 2) ? getVint(a, p) : 0;
            // The size counts from the type field, not from the start of the block, so start had
            // to be noted after reading it.
            const std::size_t end = start + size;
            const std::string data = a.substr(end, dataSize);
            // Headers that are not files, and files without data, keep their bytes and checksum;
            // they are only encrypted as a whole when headers are. After the end header the rest
            // of the input is dropped.
            if (type != 2 || dataSize == 0) {
                w.header(a.substr(blockStart, end - blockStart));
                out += data;
                p = end + dataSize;
                if (type == 5)
                    break;
                continue;
            }
            // Fields up to the name, with the CRC keyed by the password.
            std::string fields;
            // From here the fields are read and written again in the same order, since only the
            // checksum changes.
            const std::uint64_t fileFlags = getVint(a, p);
            putVint(fields, fileFlags);
            putVint(fields, getVint(a, p)); // unpacked size
            putVint(fields, getVint(a, p)); // attributes
            // An optional 4 byte field before the checksum, copied as it is.
            if (fileFlags & 2) {
                fields += a.substr(p, 4);
                p += 4;
            }
            if (fileFlags & 4) {
                put32(fields, platform::unrar::rar5KeyedCrc32(getLe(a, p, 4), keys));
                p += 4;
            }
            putVint(fields, getVint(a, p)); // compression
            putVint(fields, getVint(a, p)); // host
            const std::uint64_t nameLen = getVint(a, p);
            putVint(fields, nameLen);
            fields += a.substr(p, nameLen);
            const auto iv = pattern(ivSeed++);
            const std::string record = rar5CryptRecord(keys, salt, &iv);
            std::string extra;
            putVint(extra, record.size() + 1);
            putVint(extra, 1);
            extra += record;
            // The old extra area is the tail of the header, so it is found by counting back from
            // end. The new encryption record goes before it.
            extra += a.substr(end - extraSize, extraSize);
            const std::string enc = encrypt(data, keys.key.data(), 32, iv.data());
            // Bits 1 and 2 are cleared because rar5Block sets them again from the new extra area
            // and the encrypted size.
            w.header(rar5Block(2, flags & ~std::uint64_t(3), fields, extra, enc.size()));
            out += enc;
            p = end + dataSize;
        }
        return out;
    }

    std::string encryptRar4(const std::string& a, const std::string& password, bool headers)
    {
        platform::unrar::Rar3Salt salt;
        const auto pat = pattern(4);
        std::copy_n(pat.begin(), salt.size(), salt.begin());
        // Used for all members and headers, which therefore carry the same salt.
        const auto k = platform::unrar::deriveRar3Key(password, salt);
        std::string out = a.substr(0, 7);
        auto emit = [&](const std::string& block) {
            if (!headers) {
                out += block;
                return;
            }
            out.append(reinterpret_cast<const char*>(salt.data()), salt.size());
            out += encrypt(block, k.key.data(), 16, k.iv.data());
        };
        std::size_t p = 7;
        while (p + 7 <= a.size()) {
            const unsigned type = static_cast<unsigned char>(a[p + 2]);
            const unsigned flags = getLe(a, p + 3, 2);
            const unsigned headSize = getLe(a, p + 5, 2);
            // Only with 0x8000 does a data size follow the 7 byte base header; otherwise the next
            // block starts right after this one.
            const std::uint32_t add = (flags & 0x8000) ? getLe(a, p + 7, 4) : 0;
            std::string h = a.substr(p, headSize);
            const std::string data = a.substr(p + headSize, add);
            // Moved on before the branches, so each continue below already points at the next
            // block.
            p += headSize + add;
            if (type == 0x73) {
                if (headers) {
                    const unsigned f = flags | 0x0080;
                    h[3] = static_cast<char>(f & 0xFF);
                    h[4] = static_cast<char>(f >> 8);
                    // A changed flag makes the old header checksum wrong, so the header is built
                    // again. The main header is then added in plain form even when the others are
                    // encrypted.
                    h = rar3Block(h);
                }
                out += h + data;
                continue;
            }
            // Without data there is nothing to encrypt, so the header keeps its flags and gets no
            // salt.
            if (type != 0x74 || add == 0) {
                emit(h);
                out += data;
                if (type == 0x7B)
                    break;
                continue;
            }
            if (static_cast<unsigned char>(h[24]) < 29)
                h[24] = 29; // stored data of older versions: AES needs 2.9
            // The name starts at offset 32, or at 40 when 0x100 adds two 4 byte fields; its length
            // is at 26. A 5 letter name without 0x100 ends at 37, and the salt goes in there,
            // before any fields that follow the name.
            const std::size_t nameEnd = 32 + ((flags & 0x100) ? 8 : 0) + getLe(h, 26, 2);
            h.insert(nameEnd, reinterpret_cast<const char*>(salt.data()), salt.size());
            const unsigned newFlags = flags | 0x0404;
            h[3] = static_cast<char>(newFlags & 0xFF);
            h[4] = static_cast<char>(newFlags >> 8);
            const std::string enc = encrypt(data, k.key.data(), 16, k.iv.data());
            // Offset 7 holds the packed size, which padding may have raised; the real size after
            // it stays.
            for (int i = 0; i < 4; ++i)
                h[7 + i] = static_cast<char>(enc.size() >> (8 * i));
            // Only now, with flags, salt and packed size in place, are the header size and
            // checksum worked out again.
            emit(rar3Block(h));
            out += enc;
        }
        return out;
    }

} // namespace

std::string encryptMembers(const std::string& archive, const std::string& password, bool headersToo)
{
    // The signatures share six bytes and part at the seventh, 01 for RAR5 and 00 for the older
    // format. Both contain zero bytes, hence the explicit lengths. An archive too short to match
    // falls through to the exception.
    if (archive.compare(0, 8, std::string("Rar!\x1a\x07\x01\x00", 8)) == 0)
        return encryptRar5(archive, password, headersToo);
    if (archive.compare(0, 7, std::string("Rar!\x1a\x07\x00", 7)) == 0)
        return encryptRar4(archive, password, headersToo);
    throw std::invalid_argument("not a RAR archive");
}

} // namespace cryptotest
