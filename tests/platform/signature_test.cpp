// SPDX-License-Identifier: GPL-3.0-or-later
// minisign signatures as Debian's minisign writes them, checked by the platform's verifier.
#include "minisign_tool.h"
#include "platform/signature.h"
#include "test_utils.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <array>
#include <optional>

namespace {

class Minisign : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testutil::haveMinisign())
            GTEST_SKIP() << "minisign is not installed (scripts/setup.sh installs it)";
        key.emplace(dir.path(), "publisher");
        other.emplace(dir.path(), "other");
    }

    testutil::TempDir dir;
    std::optional<testutil::MinisignKeyPair> key;
    std::optional<testutil::MinisignKeyPair> other;
    const std::string message = "zarn-update-manifest 1\nversion 4.0.5.4\n";
};

std::string replaceLine(std::string sig, std::size_t index, const std::string& line)
{
    std::size_t begin = 0;
    for (std::size_t i = 0; i < index; ++i)
        begin = sig.find('\n', begin) + 1;
    return sig.replace(begin, sig.find('\n', begin) - begin, line);
}

std::string lineOf(const std::string& sig, std::size_t index)
{
    std::size_t begin = 0;
    for (std::size_t i = 0; i < index; ++i)
        begin = sig.find('\n', begin) + 1;
    return sig.substr(begin, sig.find('\n', begin) - begin);
}

TEST_F(Minisign, WhatMinisignSignedVerifiesInBothForms)
{
    const platform::MinisignKey k = platform::parseMinisignKey(key->publicLine());
    EXPECT_EQ(platform::minisignKeyText(k), key->publicLine());
    EXPECT_EQ(platform::verifyMinisign(k, message, key->sign(message, "release 4.0.5.4")), "release 4.0.5.4");
    EXPECT_EQ(platform::verifyMinisign(k, message, key->sign(message, "legacy", true)), "legacy");
    // The ID in the form minisign prints in its key file's comment.
    EXPECT_NE(testutil::readFile(key->publicFile()).find(k.idText()), std::string::npos);
}

// The key ID as minisign prints it: a little-endian number in hexadecimal, without leading zeros.
TEST(MinisignKeyId, ReadsAsMinisignPrintsIt)
{
    struct Case {
        std::array<unsigned char, 8> id; // as stored in the key
        const char* printed;
    };
    const Case cases[] = {
        { { 0xE7, 0xF2, 0xB4, 0xC0, 0x1F, 0x7E, 0xED, 0x14 }, "14ED7E1FC0B4F2E7" },
        { { 0xC3, 0x34, 0x58, 0xD9, 0x31, 0x6E, 0x65, 0x02 }, "2656E31D95834C3" },
        { { 0xDF, 0x55, 0x3C, 0x19, 0x92, 0x3A, 0xF2, 0x00 }, "F23A92193C55DF" },
        { { 0, 0, 0, 0, 0, 0, 0, 0 }, "0" },
    };
    for (const Case& c : cases) {
        std::string raw = "Ed";
        raw.append(reinterpret_cast<const char*>(c.id.data()), c.id.size());
        raw.append(32, '\x11');
        const QByteArray line = QByteArray(raw.data(), qsizetype(raw.size())).toBase64();
        EXPECT_EQ(platform::parseMinisignKey(line.toStdString()).idText(), c.printed);
    }
}

TEST_F(Minisign, WhatDoesNotHoldIsRefusedWithItsReason)
{
    const platform::MinisignKey k = platform::parseMinisignKey(key->publicLine());
    const std::string good = key->sign(message);
    const std::string sigLine = lineOf(good, 1);
    struct Case {
        const char* name;
        std::string message;
        std::string signature;
        const char* reason;
    };
    const std::vector<Case> cases {
        { "changed after signing", message + "file 1 x\n", good, "changed after signing" },
        { "signed by another key", message, other->sign(message), "signed by another key" },
        { "trusted comment altered", message, replaceLine(good, 2, "trusted comment: release 9.9.9.9"),
            "trusted comment was altered" },
        { "signature short", message, replaceLine(good, 1, sigLine.substr(0, sigLine.size() - 8)),
            "bytes long, not 74" },
        { "signature long", message, replaceLine(good, 1, sigLine.substr(0, sigLine.size() - 4) + "AAAAAAAA"),
            "bytes long, not 74" },
        { "signature not base64", message, replaceLine(good, 1, "RW*" + sigLine.substr(3)), "not base64" },
        { "global signature cut", message, replaceLine(good, 3, lineOf(good, 3).substr(4)),
            "64-byte signature" },
        { "lines missing", message, good.substr(0, good.find("trusted comment:")), "a signature has 4" },
        { "empty", message, "", "a signature has 4" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            platform::verifyMinisign(k, c.message, c.signature);
            ADD_FAILURE() << "accepted";
        } catch (const platform::SignatureError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(MinisignKey, KeysThatAreNoMinisignKeysAreRefused)
{
    for (const char* bad : { "", "RWQ", "not a key at all", "untrusted comment: minisign public key 1234" }) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(platform::parseMinisignKey(bad), platform::SignatureError);
    }
}

TEST(Sha256, KnownDigests)
{
    EXPECT_EQ(platform::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    platform::Sha256 h;
    h.update("a", 1);
    h.update("bc", 2);
    EXPECT_EQ(h.hexDigest(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

} // namespace
