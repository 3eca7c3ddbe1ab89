// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/signature.h"
#include "platform/text.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace platform {

namespace {

    using Bytes = std::vector<unsigned char>;

    int base64Value(char c)
    {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    }

    // Strict base64: whole groups of four, padding only at the end.
    std::optional<Bytes> decodeBase64(std::string_view text)
    {
        if (text.empty() || text.size() % 4 != 0)
            return std::nullopt;
        std::size_t pad = 0;
        while (pad < 2 && text[text.size() - 1 - pad] == '=')
            ++pad;
        Bytes out;
        std::uint32_t acc = 0;
        for (std::size_t i = 0; i < text.size() - pad; ++i) {
            const int v = base64Value(text[i]);
            if (v < 0)
                return std::nullopt;
            acc = (acc << 6) | static_cast<std::uint32_t>(v);
            if (i % 4 == 3) {
                out.push_back(static_cast<unsigned char>(acc >> 16));
                out.push_back(static_cast<unsigned char>(acc >> 8));
                out.push_back(static_cast<unsigned char>(acc));
                acc = 0;
            }
        }
        if (pad == 1) {
            out.push_back(static_cast<unsigned char>(acc >> 10));
            out.push_back(static_cast<unsigned char>(acc >> 2));
        } else if (pad == 2) {
            out.push_back(static_cast<unsigned char>(acc >> 4));
        }
        return out;
    }

    std::string encodeBase64(const Bytes& bytes)
    {
        static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        for (std::size_t i = 0; i < bytes.size(); i += 3) {
            const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
            std::uint32_t acc = std::uint32_t { bytes[i] } << 16;
            if (n > 1)
                acc |= std::uint32_t { bytes[i + 1] } << 8;
            if (n > 2)
                acc |= bytes[i + 2];
            for (std::size_t k = 0; k < 4; ++k)
                out += k <= n ? kLetters[(acc >> (18 - 6 * k)) & 63] : '=';
        }
        return out;
    }

    std::string hex(const unsigned char* data, std::size_t size, const char* digits)
    {
        std::string out;
        for (std::size_t i = 0; i < size; ++i) {
            out += digits[data[i] >> 4];
            out += digits[data[i] & 15];
        }
        return out;
    }

    struct PkeyFree {
        void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    };
    struct MdCtxFree {
        void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    };

    bool ed25519Verify(
        const MinisignKey& key, const unsigned char* sig, const unsigned char* msg, std::size_t size)
    {
        std::unique_ptr<EVP_PKEY, PkeyFree> pkey(
            EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()));
        std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
        return pkey && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) == 1
            && EVP_DigestVerify(ctx.get(), sig, 64, msg, size) == 1;
    }

    Bytes blake2b512(std::string_view message)
    {
        Bytes digest(64);
        unsigned int size = 0;
        if (EVP_Digest(message.data(), message.size(), digest.data(), &size, EVP_blake2b512(), nullptr) != 1
            || size != 64)
            throw SignatureError("BLAKE2b-512 is not available");
        return digest;
    }

} // namespace

struct Sha256::Impl {
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx { EVP_MD_CTX_new() };
};

Sha256::Sha256()
    : impl_(std::make_unique<Impl>())
{
    if (!impl_->ctx || EVP_DigestInit_ex(impl_->ctx.get(), EVP_sha256(), nullptr) != 1)
        throw Error("SHA-256 is not available");
}

Sha256::~Sha256() = default;

void Sha256::update(const char* data, std::size_t size) { EVP_DigestUpdate(impl_->ctx.get(), data, size); }

std::string Sha256::hexDigest()
{
    unsigned char digest[32];
    unsigned int size = 0;
    EVP_DigestFinal_ex(impl_->ctx.get(), digest, &size);
    return hex(digest, size, "0123456789abcdef");
}

std::string sha256Hex(std::string_view bytes)
{
    Sha256 h;
    h.update(bytes.data(), bytes.size());
    return h.hexDigest();
}

std::string MinisignKey::idText() const
{
    // minisign prints the ID as a little-endian number, without leading zeros.
    std::array<unsigned char, 8> reversed {};
    for (std::size_t i = 0; i < 8; ++i)
        reversed[i] = id[7 - i];
    const std::string digits = hex(reversed.data(), reversed.size(), "0123456789ABCDEF");
    const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size() - 1);
    return digits.substr(first);
}

MinisignKey parseMinisignKey(std::string_view line)
{
    const std::optional<Bytes> raw = decodeBase64(line);
    if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd')
        throw SignatureError("\"" + std::string(line) + "\" is not a minisign public key");
    MinisignKey key;
    std::copy(raw->begin() + 2, raw->begin() + 10, key.id.begin());
    std::copy(raw->begin() + 10, raw->end(), key.key.begin());
    return key;
}

std::string minisignKeyText(const MinisignKey& key)
{
    Bytes raw { 'E', 'd' };
    raw.insert(raw.end(), key.id.begin(), key.id.end());
    raw.insert(raw.end(), key.key.begin(), key.key.end());
    return encodeBase64(raw);
}

std::string verifyMinisign(const MinisignKey& key, std::string_view message, std::string_view signatureFile)
{
    static constexpr std::string_view kUntrusted = "untrusted comment:";
    static constexpr std::string_view kTrusted = "trusted comment: ";
    std::vector<std::string_view> lines = platform::splitLines(signatureFile);
    while (!lines.empty() && lines.back().empty())
        lines.pop_back(); // an editor's last empty line
    if (lines.size() != 4)
        throw SignatureError("it has " + std::to_string(lines.size()) + " lines, a signature has 4");
    if (!lines[0].starts_with(kUntrusted))
        throw SignatureError("its first line is not an untrusted comment");
    const std::optional<Bytes> sig = decodeBase64(lines[1]);
    if (!sig)
        throw SignatureError("its second line is not base64");
    if (sig->size() != 74)
        throw SignatureError("its signature is " + std::to_string(sig->size()) + " bytes long, not 74");
    const bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
    if (!prehashed && !((*sig)[0] == 'E' && (*sig)[1] == 'd'))
        throw SignatureError("its signature algorithm is not Ed25519");
    if (!std::equal(key.id.begin(), key.id.end(), sig->begin() + 2)) {
        MinisignKey signer;
        std::copy(sig->begin() + 2, sig->begin() + 10, signer.id.begin());
        throw SignatureError(
            "it is signed by another key (key ID " + signer.idText() + ", trusted: " + key.idText() + ")");
    }
    if (!lines[2].starts_with(kTrusted))
        throw SignatureError("its third line is not a trusted comment");
    const std::optional<Bytes> global = decodeBase64(lines[3]);
    if (!global || global->size() != 64)
        throw SignatureError("its last line is not a 64-byte signature in base64");

    const unsigned char* signature = sig->data() + 10;
    bool good = false;
    if (prehashed) {
        const Bytes digest = blake2b512(message);
        good = ed25519Verify(key, signature, digest.data(), digest.size());
    } else {
        good = ed25519Verify(
            key, signature, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    }
    if (!good)
        throw SignatureError("the signature does not match the file: it was changed after signing");

    const std::string_view comment = lines[2].substr(kTrusted.size());
    Bytes signedComment(signature, signature + 64);
    signedComment.insert(signedComment.end(), comment.begin(), comment.end());
    if (!ed25519Verify(key, global->data(), signedComment.data(), signedComment.size()))
        throw SignatureError("its trusted comment was altered");
    return std::string(comment);
}

} // namespace platform
