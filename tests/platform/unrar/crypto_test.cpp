// SPDX-License-Identifier: GPL-3.0-or-later
// Key derivation and decryption checked against real password-protected archives.
#include "platform/unrar/bytes.h"
#include "platform/unrar/crypto.h"
#include "test_utils.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unarr.h>

#include <cstring>
#include <vector>

using namespace platform::unrar;

namespace {

// Gives an empty string when no fixtures folder is set or the file is absent, so a checkout
// without the archives is not an error. LOAD_FIXTURE turns that empty string into a skipped test.
std::string fixture(const char* name)
{
    const auto dir = testutil::fixturesDir();
    if (dir.empty() || !std::filesystem::exists(dir / "rar" / name))
        return {};
    return testutil::readFile(dir / "rar" / name);
}

// A macro and not a function because GTEST_SKIP returns from the function it stands in, which has
// to be the test body itself.
#define LOAD_FIXTURE(var, name)                                                                              \
    const std::string var = fixture(name);                                                                   \
    if (var.empty())                                                                                         \
        GTEST_SKIP() << "fixture rar/" << name << " is absent";

std::string sha256Hex(std::string_view data)
{
    unsigned char d[32];
    unsigned n = 0;
    EVP_Digest(data.data(), data.size(), d, &n, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : d) {
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
    return out;
}

// Little-endian read. The casts to an unsigned byte keep values from 0x80 up from being
// sign-extended into the high bits. Nothing is checked here: the caller has to know that p + 1
// lies inside the text.
unsigned u16(std::string_view s, std::size_t p) { return std::uint8_t(s[p]) | (std::uint8_t(s[p + 1]) << 8); }
std::uint32_t u32(std::string_view s, std::size_t p)
{
    return u16(s, p) | (std::uint32_t(u16(s, p + 2)) << 16);
}

// Reads a RAR5 variable-length number and moves p past it. Each byte carries seven bits, lowest
// group first, and a set high bit says that another byte follows: 0x85 0x01 gives 5 + (1 << 7) =
// 133. A number cut off by the end of the data throws std::out_of_range from at().
std::uint64_t vint(std::string_view s, std::size_t& p)
{
    std::uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        const auto c = static_cast<unsigned char>(s.at(p++));
        v |= std::uint64_t(c & 0x7F) << shift;
        if (!(c & 0x80))
            return v;
    }
}

// Just enough of a RAR5 walk to reach file headers: name, stored CRC, encryption record, data.
struct Rar5File {
    std::string name;
    unsigned method = 0;
    std::uint32_t crc = 0;
    std::string cryptRecord;
    std::string data;
};

// Steps from block to block by the sizes the headers declare and keeps only the file headers.
// Header checksums are skipped, not verified, so this suits fixtures known to be intact.
std::vector<Rar5File> rar5Files(std::string_view a)
{
    std::vector<Rar5File> files;
    std::size_t p = 8;
    while (p < a.size()) {
        p += 4;
        const auto size = vint(a, p);
        // The declared header size counts from here, after the size field itself. The extra area,
        // the data and the next block are all located from this point.
        const std::size_t start = p;
        const auto type = vint(a, p);
        const auto flags = vint(a, p);
        // The two size fields exist only when their flag is set. Reading one unconditionally would
        // shift every field after it.
        const std::uint64_t extra = (flags & 1) ? vint(a, p) : 0;
        const std::uint64_t dataSize = (flags & 2) ? vint(a, p) : 0;
        if (type == 2) {
            Rar5File f;
            const auto fileFlags = vint(a, p);
            vint(a, p); // unpacked size
            vint(a, p); // attributes
            if (fileFlags & 2)
                p += 4;
            if (fileFlags & 4) {
                f.crc = u32(a, p);
                p += 4;
            }
            // Bits 7 to 9 of the compression field hold the method: 0x180 >> 7 gives 3, and 0
            // means stored.
            f.method = (vint(a, p) >> 7) & 7;
            vint(a, p); // host
            const auto nameLen = vint(a, p);
            f.name = std::string(a.substr(p, nameLen));
            // The extra area is the tail of the header, so its start is counted back from the end.
            // Header fields between the name and the extra area then need no parsing.
            std::size_t q = start + size - extra;
            while (q < start + size) {
                const auto recSize = vint(a, q);
                const std::size_t recStart = q;
                // A record's size counts from its type field. Type 1 is the encryption record;
                // what is kept starts after the type, at the version byte, which is the form
                // parseRar5FileCrypt takes.
                if (vint(a, q) == 1)
                    f.cryptRecord = std::string(a.substr(q, recStart + recSize - q));
                q = recStart + recSize;
            }
            f.data = std::string(a.substr(start + size, dataSize));
            files.push_back(f);
        }
        if (type == 5)
            break;
        p = start + size + dataSize;
    }
    return files;
}

Rar5Keys keysFor(const Rar5CryptParams& params, const char* password)
{
    return deriveRar5Keys(password, params.salt, params.lg2Count);
}

} // namespace

TEST(Rar5Crypt, PasswordCheckValueTellsTheRightPasswordFromWrongOnes)
{
    LOAD_FIXTURE(archive, "rar5-psw.rar");
    const auto files = rar5Files(archive);
    ASSERT_EQ(files.size(), 2u);
    for (const auto& f : files) {
        const auto params = parseRar5FileCrypt(f.cryptRecord);
        ASSERT_TRUE(params) << f.name;
        ASSERT_TRUE(params->hasCheck);
        EXPECT_EQ(checkRar5Password(*params, keysFor(*params, "password")), PasswordCheck::Match) << f.name;
        // Near misses on purpose: other case, nothing typed, one character too many and one too
        // few.
        for (const char* wrong : { "Password", "", "password ", "passwor" })
            EXPECT_EQ(checkRar5Password(*params, keysFor(*params, wrong)), PasswordCheck::Mismatch) << wrong;
    }
}

TEST(Rar5Crypt, StoredCrcIsThePlainCrcKeyedByThePassword)
{
    LOAD_FIXTURE(archive, "rar5-psw.rar");
    const auto f = rar5Files(archive).at(0);
    const auto params = parseRar5FileCrypt(f.cryptRecord);
    ASSERT_TRUE(params);
    EXPECT_TRUE(params->keyedChecksums);
    // The member's content has the plain CRC32 c5b7e6a2.
    EXPECT_EQ(rar5KeyedCrc32(0xc5b7e6a2, keysFor(*params, "password")), f.crc);
    EXPECT_NE(rar5KeyedCrc32(0xc5b7e6a2, keysFor(*params, "Password")), f.crc);
}

TEST(Rar5Crypt, StoredMemberDecryptsToItsContentAlsoInPieces)
{
    LOAD_FIXTURE(archive, "rar5-psw.rar");
    const auto f = rar5Files(archive).at(1);
    ASSERT_EQ(f.method, 0u) << "the second member is stored";
    const auto params = parseRar5FileCrypt(f.cryptRecord);
    ASSERT_TRUE(params);
    const auto keys = keysFor(*params, "password");
    const std::string expected = "2eaebb4c18cdef7f20089f8a2fa3475bc59c2a193f66e2f1513609a4bef13e22";

    std::string whole = f.data;
    // Decrypts in place and in one call; this result is the reference for the piecewise and
    // random-access checks below.
    AesCbcDecryptor(keys.key, params->iv).decrypt(whole);
    EXPECT_EQ(sha256Hex(whole.substr(0, 2048)), expected);

    // A reader feeds the data as it comes; the chain must carry over between pieces.
    std::string pieces = f.data;
    AesCbcDecryptor dec(keys.key, params->iv);
    auto* bytes = reinterpret_cast<std::uint8_t*>(pieces.data());
    // The pieces are 16, 1008 and the remaining bytes, all whole AES blocks. If the decryptor went
    // back to the IV on each call, the first block of the second and third pieces would come out
    // wrong.
    dec.decrypt(bytes, 16);
    dec.decrypt(bytes + 16, 1024 - 16);
    dec.decrypt(bytes + 1024, pieces.size() - 1024);
    EXPECT_EQ(pieces, whole);

    // CBC works on whole 16-byte blocks, so a length of 15 has to be refused. This comes after the
    // comparison because it reuses the same buffer.
    EXPECT_THROW(dec.decrypt(bytes, 15), std::invalid_argument);

    // Random access, as used to find the end of compressed data: any offset, no earlier bytes.
    const ReadAt stored = [&](std::uint64_t off, std::size_t n) { return f.data.substr(off, n); };
    // Offset 0 needs the IV from the record, while later offsets need the ciphertext block before
    // them. Offset 1000 lies 8 bytes into the block at 992, so the block at 976 has to be fetched
    // for the chain and the first 8 decrypted bytes dropped.
    for (const auto& [off, n] : { std::pair { 0, 5 }, { 1000, 100 }, { 16, 16 }, { 2040, 8 } })
        EXPECT_EQ(decryptCbcAt(keys.key, params->iv, stored, off, n), whole.substr(off, n)) << off;
    EXPECT_EQ(decryptCbcAt(keys.key, params->iv, stored, 2040, 100), whole.substr(2040)) << "cut at the end";
}

TEST(Rar5Crypt, DamagedOrHostileRecordsAreRefused)
{
    LOAD_FIXTURE(archive, "rar5-psw.rar");
    const std::string good = rar5Files(archive).at(0).cryptRecord;
    ASSERT_TRUE(parseRar5FileCrypt(good));

    struct Case {
        const char* what;
        std::string record;
    };
    // Version, flags and round count take one byte each at the front of this record, so index 0 is
    // the version and index 2 the base-2 logarithm of the rounds.
    std::string version1 = good;
    version1[0] = 1;
    std::string endless = good;
    endless[2] = static_cast<char>(kRar5MaxLg2Count + 1);
    std::string noCheckRoom = good.substr(0, good.size() - 1);
    for (const Case& c :
        { Case { "empty", "" }, Case { "unknown version", version1 }, Case { "too many rounds", endless },
            Case { "truncated check value", noCheckRoom }, Case { "truncated salt", good.substr(0, 10) } })
        EXPECT_FALSE(parseRar5FileCrypt(c.record)) << c.what;

    // A check value that fails its own checksum cannot tell a wrong password from damage.
    auto params = *parseRar5FileCrypt(good);
    // One flipped bit breaks the match between the check value and its checksum. The password is
    // still the right one, so answering Mismatch would wrongly blame the user's typing.
    params.check[3] ^= 1;
    EXPECT_EQ(checkRar5Password(params, keysFor(params, "password")), PasswordCheck::Unknown);
    params.hasCheck = false;
    EXPECT_EQ(checkRar5Password(params, keysFor(params, "password")), PasswordCheck::Unknown);
}

TEST(Rar5Crypt, ArchiveEncryptionHeaderBodyHasNoIv)
{
    // version 0, flags 1 (check present), count 15, salt 16 bytes, check 12 bytes
    std::string body = std::string("\x00\x01\x0f", 3) + std::string(16, 's') + std::string(12, 'c');
    const auto p = parseRar5ArchiveCrypt(body);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->lg2Count, 15u);
    EXPECT_EQ(p->salt[15], 's');
    EXPECT_EQ(p->check[0], 'c');
    EXPECT_FALSE(p->keyedChecksums);
    EXPECT_FALSE(parseRar5FileCrypt(body)) << "a file record needs 16 more bytes for its IV";
}

namespace {

// RAR 2.9/3.x archives with encrypted headers: after the main header every block is 8 salt
// bytes followed by the block encrypted and padded to 16 bytes.
struct Rar3Block {
    unsigned type = 0;
    unsigned flags = 0;
    bool crcOk = false;
    std::string header;
};

// Walks the encrypted blocks and returns those it could read. It stops after the end block (0x7B)
// or the first block that fails, which stays in the list with crcOk false so that a test can see
// the failure.
std::vector<Rar3Block> decryptRar3Headers(std::string_view a, const char* password, KeyCache& cache)
{
    std::vector<Rar3Block> blocks;
    // The marker takes 7 bytes and the main header 13; both are in the clear.
    std::size_t p = 7 + 13;
    // 24 bytes are one salt and one AES block, the least needed to learn a block's size.
    while (p + 24 <= a.size()) {
        Rar3Salt salt;
        std::memcpy(salt.data(), a.data() + p, 8);
        const Rar3Key& k = cache.rar3(password, salt);
        AesCbcDecryptor dec(k.key, k.iv);
        // The size is inside the encrypted header, so the first 16 bytes are decrypted alone to
        // reach it at offset 5. The same decryptor then takes the rest, continuing the CBC chain.
        std::string head(a.substr(p + 8, 16));
        dec.decrypt(head);
        const unsigned size = u16(head, 5);
        // A wrong password can yield any size, even 0. Raising it to the 7 bytes of a minimal
        // header makes the padded length at least 16, so padded - 16 below cannot wrap around. A
        // size of 40 is padded to 48.
        const std::size_t padded = paddedToAesBlock(std::max(size, 7u));
        if (p + 8 + padded > a.size()) {
            blocks.push_back({}); // a size past the end: not a header
            break;
        }
        std::string rest(a.substr(p + 8 + 16, padded - 16));
        dec.decrypt(rest);
        head += rest;
        Rar3Block b;
        b.type = std::uint8_t(head[2]);
        b.flags = u16(head, 3);
        b.header = head.substr(0, size);
        // The size test has to come first: with a size of 0 or 1, size - 2 would wrap. The header
        // stores only the low 16 bits of the CRC32, taken over everything after the checksum
        // field.
        b.crcOk = size >= 7
            && (unrar::crc32(std::string_view(head).substr(2, size - 2)) & 0xFFFF) == u16(head, 0);
        blocks.push_back(b);
        // After a failed checksum the size fields are noise, so there is no next block to step to.
        if (!b.crcOk || b.type == 0x7B)
            break;
        // Flag 0x8000 says that data follows the header, with its length in the four bytes at
        // offset 7.
        const std::uint32_t add = (b.flags & 0x8000) ? u32(head, 7) : 0;
        p += 8 + padded + add;
    }
    return blocks;
}

// Re-packs one decrypted RAR 2.9 member as an unencrypted archive, so that a decoder can check it.
std::string plainArchive(std::string header, const std::string& packed)
{
    const unsigned flags = u16(header, 3) & ~0x0404u; // no password, no salt
    const unsigned nameLen = u16(header, 26);
    // The fixed fields take 32 bytes and the name follows them. The header size written below has
    // to match this new length.
    header.resize(32 + nameLen); // salt and later fields dropped
    header[3] = static_cast<char>(flags & 0xFF);
    header[4] = static_cast<char>(flags >> 8);
    header[5] = static_cast<char>(header.size() & 0xFF);
    header[6] = static_cast<char>(header.size() >> 8);
    for (int i = 0; i < 4; ++i)
        header[7 + i] = static_cast<char>(packed.size() >> (8 * i));
    // Computed only once flags and sizes are final, since the checksum covers them all.
    const std::uint32_t crc = unrar::crc32(std::string_view(header).substr(2));
    header[0] = static_cast<char>(crc & 0xFF);
    header[1] = static_cast<char>((crc >> 8) & 0xFF);
    // Checksum still zero, type 0x73, no flags, size 0x000d = 13, then six zero bytes. The
    // explicit length is needed because the text holds NUL bytes.
    std::string mainHeader("\x00\x00\x73\x00\x00\x0d\x00\x00\x00\x00\x00\x00\x00", 13);
    const std::uint32_t mcrc = unrar::crc32(std::string_view(mainHeader).substr(2));
    mainHeader[0] = static_cast<char>(mcrc & 0xFF);
    mainHeader[1] = static_cast<char>((mcrc >> 8) & 0xFF);
    return std::string("Rar!\x1a\x07\x00", 7) + mainHeader + header + packed;
}

// Returns an empty string when the archive does not open or has no entry, and a marker text when
// decoding fails. Neither equals the content of a member, so a wrong password shows up as a plain
// inequality.
std::string decodeFirstMember(const std::string& archive)
{
    ar_stream* stream = ar_open_memory(archive.data(), archive.size());
    ar_archive* ar = stream ? ar_open_rar_archive(stream) : nullptr;
    std::string out;
    if (ar && ar_parse_entry(ar)) {
        out.resize(ar_entry_get_size(ar));
        if (!ar_entry_uncompress(ar, out.data(), out.size()))
            out = "<decoding failed>";
    }
    // The archive reads through the stream, so it is closed first.
    if (ar)
        ar_close_archive(ar);
    if (stream)
        ar_close(stream);
    return out;
}

} // namespace

TEST(Rar3Crypt, EncryptedHeadersDecryptWithThePasswordOnly)
{
    LOAD_FIXTURE(archive, "rar3-comment-hpsw.rar");
    KeyCache cache;
    const auto blocks = decryptRar3Headers(archive, "password", cache);
    // comment, file, file comment, file, file comment, end of archive
    std::vector<unsigned> types;
    for (const auto& b : blocks) {
        EXPECT_TRUE(b.crcOk) << "block " << types.size();
        types.push_back(b.type);
    }
    EXPECT_EQ(types, (std::vector<unsigned> { 0x7A, 0x74, 0x7A, 0x74, 0x7A, 0x7B }));
    EXPECT_NE(blocks.at(1).header.find("file1.txt"), std::string::npos);

    // Uses the same cache as the right password did, with the same salts: a cache that looked keys
    // up by salt alone would return the right key here and the test would fail.
    const auto wrong = decryptRar3Headers(archive, "passwort", cache);
    ASSERT_EQ(wrong.size(), 1u);
    EXPECT_FALSE(wrong[0].crcOk);
}

TEST(Rar3Crypt, EncryptedMembersDecodeToTheirContent)
{
    LOAD_FIXTURE(archive, "la-rar4-encdata.rar");
    KeyCache cache;
    struct Expect {
        const char* name;
        const char* text;
    };
    // Only the data is encrypted in this archive. Headers are read in the clear, one after the
    // other, behind the 7-byte marker and the 13-byte main header.
    std::size_t p = 7 + 13;
    for (const Expect& e :
        { Expect { "foo.txt", "data of foo.txt\n" }, Expect { "bar.txt", "data of bar.txt\n" } }) {
        const unsigned size = u16(archive, p + 5);
        const std::string header = archive.substr(p, size);
        const std::uint32_t packedSize = u32(header, 7);
        ASSERT_EQ(header.substr(32, u16(header, 26)), e.name);
        ASSERT_TRUE(u16(header, 3) & 0x0400) << "salt present";
        Rar3Salt salt;
        // In these headers the salt is the last 8 bytes.
        std::memcpy(salt.data(), header.data() + size - 8, 8);

        std::string packed = archive.substr(p + size, packedSize);
        const Rar3Key& k = cache.rar3("12345678", salt);
        AesCbcDecryptor(k.key, k.iv).decrypt(packed);
        EXPECT_EQ(decodeFirstMember(plainArchive(header, packed)), e.text);

        // Cut out of the archive again, because the decryption above overwrote its copy.
        std::string wrong = archive.substr(p + size, packedSize);
        const Rar3Key& w = cache.rar3("12345679", salt);
        AesCbcDecryptor(w.key, w.iv).decrypt(wrong);
        const std::string garbage = decodeFirstMember(plainArchive(header, wrong));
        EXPECT_NE(garbage, e.text);
        p += size + packedSize;
    }
}

TEST(PasswordText, TypedBytesAreReadAsUtf8OrElseWindows1252)
{
    struct Case {
        std::string typed;
        std::u32string expected;
    };
    // Text that is not valid UTF-8 as a whole is read byte by byte as Windows-1252. In "p\xE4ss"
    // the byte E4 would open a three-byte sequence, but "s" cannot continue one.
    for (const Case& c : {
             Case { "secret", U"secret" }, Case { "", U"" },
             Case { "p\xC3\xA4ss", U"p\u00E4ss" }, // UTF-8 terminal
             Case { "p\xE4ss", U"p\u00E4ss" }, // Windows-1252 ä
             Case { "\x80uro", U"\u20ACuro" }, // Windows-1252 euro sign
             Case { "\xE2\x82\xAC", U"\u20AC" }, // UTF-8 euro sign
             Case { "\xF0\x9F\x94\x91", U"\U0001F511" }, // outside the BMP
             Case { "\xC3", U"\u00C3" }, // cut-off UTF-8 sequence
             Case { "\xC0\xAF", U"\u00C0\u00AF" }, // overlong form
         })
        EXPECT_EQ(passwordCodePoints(c.typed), c.expected) << c.typed;

    // The same password typed either way gives the same key.
    const Rar3Salt salt { 1, 2, 3, 4, 5, 6, 7, 8 };
    // Both spellings become the code points p, U+00E4, s, s before derivation, so the terminal's
    // encoding does not decide whether an archive opens.
    EXPECT_EQ(deriveRar3Key("p\xC3\xA4ss", salt).key, deriveRar3Key("p\xE4ss", salt).key);
    const std::array<std::uint8_t, 16> salt5 {};
    // The count is a logarithm: 4 means 2^4 = 16 rounds, which keeps the test quick.
    EXPECT_EQ(deriveRar5Keys("p\xC3\xA4ss", salt5, 4).key, deriveRar5Keys("p\xE4ss", salt5, 4).key);
}
