// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/browser/master_protocol.h"

#include <array>
#include <cstdint>
#include <utility>

namespace browser {

namespace {

    // Runs one list exchange with a master as a state machine that does no I/O. feed() appends
    // incoming bytes to one buffer and hands it to the challenge step or the list step, according
    // to the phase. The challenge step prepares the validate answer and the list request together,
    // empties the buffer and moves on to the list; the list step waits until one of the list forms
    // is whole and decodes it into servers. A close or a timeout reported by the caller turns an
    // unfinished exchange into a failure with a message.
    constexpr std::string_view kSecure = "\\secure\\";
    constexpr std::string_view kFinal = "\\final\\";
    constexpr std::size_t kChallengeSize = 6;
    // A greeting longer than this without a whole challenge is no master's.
    constexpr std::size_t kMaxGreeting = 1024;

    // The caller must make sure that four bytes exist from at on. Each char goes through uint8_t
    // first, since a signed char of 0xFF would otherwise spread its sign over the upper bits. 00
    // 00 00 0C gives 12.
    std::uint32_t bigEndian32(std::string_view b, std::size_t at)
    {
        return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16)
            | (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
    }

    int bigEndian16(std::string_view b, std::size_t at)
    {
        return (int(std::uint8_t(b[at])) << 8) | int(std::uint8_t(b[at + 1]));
    }

    std::string ipv4Text(std::string_view b, std::size_t at)
    {
        std::string s;
        for (std::size_t i = 0; i < 4; ++i) {
            if (i)
                s += '.';
            s += std::to_string(std::uint8_t(b[at + i]));
        }
        return s;
    }

    // The shortest IPv6 text: the longest run of two or more zero groups becomes "::".
    std::string ipv6Text(std::string_view b, std::size_t at)
    {
        std::array<int, 8> g {};
        for (std::size_t i = 0; i < 8; ++i)
            g[i] = bigEndian16(b, at + 2 * i);
        int bestStart = -1;
        int bestLen = 0;
        for (int i = 0; i < 8;) {
            if (g[i] != 0) {
                ++i;
                continue;
            }
            int j = i;
            while (j < 8 && g[j] == 0)
                ++j;
            // The strict comparison keeps the first of two equally long runs, and a lone zero
            // group stays "0". Groups 2001 db8 0 0 0 0 0 1 give bestStart 2 and bestLen 5, so the
            // text is "2001:db8::1".
            if (j - i > bestLen && j - i >= 2) {
                bestStart = i;
                bestLen = j - i;
            }
            i = j;
        }
        static const char* hex = "0123456789abcdef";
        auto group = [&](int v) {
            std::string s;
            bool started = false;
            for (int shift = 12; shift >= 0; shift -= 4) {
                const int d = (v >> shift) & 0xF;
                // Leading zeros are skipped, but the last digit is written even when it is 0, so
                // 0x0db8 gives "db8" and 0 gives "0".
                if (d || started || shift == 0) {
                    s += hex[d];
                    started = true;
                }
            }
            return s;
        };
        std::string s;
        for (int i = 0; i < 8; ++i) {
            if (i == bestStart) {
                s += "::";
                // The loop's own ++i takes the last step past the run.
                i += bestLen - 1;
                continue;
            }
            // After "::" no further colon may follow, and a run at the very start needs none
            // before it.
            if (!s.empty() && s.back() != ':')
                s += ':';
            s += group(g[i]);
        }
        return s;
    }

} // namespace

std::string validateString(std::string_view gameKey, std::string_view challenge, int enctype)
{
    std::array<std::uint8_t, 256> t {};
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = static_cast<std::uint8_t>(i);
    // Without a key the table stays in ascending order; the check also keeps the modulo below from
    // dividing by zero.
    if (!gameKey.empty()) {
        std::uint8_t a = 0;
        for (std::size_t i = 0; i < t.size(); ++i) {
            a = static_cast<std::uint8_t>(a + t[i] + std::uint8_t(gameKey[i % gameKey.size()]));
            std::swap(t[i], t[a]);
        }
    }
    std::string r(challenge.size(), '\0');
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    for (std::size_t i = 0; i < challenge.size(); ++i) {
        const std::uint8_t c = std::uint8_t(challenge[i]);
        // The index moves on by the challenge byte plus one, not by a fixed step, so each output
        // byte depends on the challenge bytes before it as well as on the key. The uint8_t casts
        // wrap the indices at 256, the size of the table.
        a = static_cast<std::uint8_t>(a + c + 1);
        const std::uint8_t x = t[a];
        b = static_cast<std::uint8_t>(b + x);
        const std::uint8_t y = t[b];
        t[b] = x;
        t[a] = y;
        r[i] = static_cast<char>(c ^ t[static_cast<std::uint8_t>(x + y)]);
    }
    if ((enctype == 2 || enctype == 3) && !gameKey.empty())
        for (std::size_t i = 0; i < r.size(); ++i)
            r[i] = static_cast<char>(r[i] ^ gameKey[i % gameKey.size()]);

    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Three bytes become four characters, so a 6-byte challenge gives 8. Missing bytes of a last
    // group count as zero and no "=" padding is written: the single byte 0x04 would give "BAAA".
    for (std::size_t i = 0; i < r.size(); i += 3) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k)
            v = (v << 8) | (i + k < r.size() ? std::uint8_t(r[i + k]) : 0u);
        for (int shift = 18; shift >= 0; shift -= 6)
            out += alphabet[(v >> shift) & 0x3F];
    }
    return out;
}

MasterSession::MasterSession(MasterRequest request)
    : request_(std::move(request))
{
}

// Drops the servers along with the buffer, so a failed session never shows part of a list. The
// message is a finished string by the time it arrives here, so callers may build it from the
// buffer that is cleared.
void MasterSession::fail(std::string why)
{
    phase_ = Phase::Failed;
    error_ = std::move(why);
    buffer_.clear();
    servers_.clear();
}

void MasterSession::feed(std::string_view bytes)
{
    // Done and Failed are final: later bytes change neither the servers nor the error.
    if (phase_ == Phase::Done || phase_ == Phase::Failed)
        return;
    buffer_.append(bytes);
    if (phase_ == Phase::Challenge)
        onChallengeBytes();
    else
        onListBytes();
}

void MasterSession::onChallengeBytes()
{
    const auto at = buffer_.find(kSecure);
    // The greeting may arrive in pieces, so nothing is consumed until all 6 bytes are there. With
    // "\secure\" at offset 0 that takes 8 + 6 = 14 bytes. The size limit is tested only while the
    // challenge is incomplete.
    if (at == std::string::npos || buffer_.size() < at + kSecure.size() + kChallengeSize) {
        if (buffer_.size() > kMaxGreeting)
            fail("the master sent no challenge");
        return;
    }
    // The challenge is the 6 bytes after "\secure\", whatever they are (a backslash too).
    const std::string challenge = buffer_.substr(at + kSecure.size(), kChallengeSize);
    const MasterRequest& q = request_;
    output_ = "\\gamename\\" + q.gamename + "\\gamever\\" + q.gamever + "\\location\\0\\validate\\"
        + validateString(q.gameKey, challenge, q.enctype) + "\\enctype\\" + std::to_string(q.enctype)
        + "\\final\\\\queryid\\1.1\\" + "\\list\\cmp\\gamename\\" + q.gamename + "\\final\\";
    // The rest of the greeting must go, because the list step expects the list to start at byte 0
    // of the buffer.
    buffer_.clear();
    phase_ = Phase::List;
}

void MasterSession::onListBytes()
{
    const std::string& b = buffer_;
    // The 12 extra bytes make room for the binary form's header, so that maxListBytes bounds the
    // entries alone. This bounds the buffer in the other forms too, where no length is declared.
    if (b.size() > request_.maxListBytes + 12) {
        fail("the server list is longer than " + std::to_string(request_.maxListBytes) + " bytes");
        return;
    }
    if (b.size() < 4 && kFinal.substr(0, b.size()) != b)
        return; // not yet known which form it is
    if (b.compare(0, 4, "\xFF\xFF\xFF\xFF") == 0) {
        if (b.size() < 12)
            return;
        const std::uint32_t n4 = bigEndian32(b, 4);
        const std::uint32_t n6 = bigEndian32(b, 8);
        // An IPv4 entry is 4 address bytes and 2 port bytes, an IPv6 entry 16 and 2. Any other
        // length would leave the decoding loops below with a partial entry.
        if (n4 % 6 != 0 || n6 % 18 != 0) {
            fail("the server list has a wrong length (" + std::to_string(n4) + " and " + std::to_string(n6)
                + " bytes)");
            return;
        }
        // The sum is made in 64 bits, since two 32-bit lengths could wrap around. Testing the
        // declared length here refuses an oversized list at once, before its bytes have come.
        const std::uint64_t total = 12ull + n4 + n6;
        if (total > request_.maxListBytes + 12) {
            fail("the server list is longer than " + std::to_string(request_.maxListBytes) + " bytes");
            return;
        }
        if (b.size() < total)
            return;
        if (b.size() > total) {
            fail("the master sent more than the " + std::to_string(total) + " bytes it declared");
            return;
        }
        // The IPv4 entries come first, the IPv6 entries right after. With n4 = 12 and n6 = 18 the
        // total is 42: IPv4 entries at 12 and 18, one IPv6 entry at 24 with its port at 40.
        for (std::size_t at = 12; at < 12 + n4; at += 6)
            servers_.push_back({ ipv4Text(b, at), bigEndian16(b, at + 4) });
        for (std::size_t at = 12 + n4; at < total; at += 18)
            servers_.push_back({ ipv6Text(b, at), bigEndian16(b, at + 16) });
        buffer_.clear();
        phase_ = Phase::Done;
        return;
    }
    if (b.compare(0, 4, "\\ip\\") == 0) {
        const auto end = b.find(kFinal);
        if (end == std::string::npos)
            return;
        // "\ip\a.b.c.d:port" pieces with query ports; a piece that is no address is skipped.
        std::size_t at = 0;
        while (at < end) {
            const auto next = b.find("\\ip\\", at + 4);
            // The piece ends at the next "\ip\" or at "\final\", whichever comes first, so nothing
            // after the terminator is read as an address.
            const std::size_t stop = next == std::string::npos || next > end ? end : next;
            if (auto a = parseNumericAddress(std::string_view(b).substr(at + 4, stop - at - 4)))
                servers_.push_back(*a);
            at = stop;
        }
        buffer_.clear();
        phase_ = Phase::Done;
        return;
    }
    // 6-byte entries, then "\final\" on an entry boundary.
    for (std::size_t at = 0; at + kFinal.size() <= b.size(); at += 6) {
        // Stepping by 6 finds the terminator only where an entry could start. Two entries put it
        // at offset 12, so the list is whole at 19 bytes; at offset 0 it means an empty list,
        // which is a success without servers.
        if (b.compare(at, kFinal.size(), kFinal) == 0) {
            for (std::size_t e = 0; e < at; e += 6)
                servers_.push_back({ ipv4Text(b, e), bigEndian16(b, e + 4) });
            buffer_.clear();
            phase_ = Phase::Done;
            return;
        }
    }
}

void MasterSession::closed()
{
    if (phase_ == Phase::Challenge) {
        // The marker was found, so the subtraction below cannot go under zero: "\secure\ABC"
        // reports 3 of 6 bytes.
        const auto at = buffer_.find(kSecure);
        if (at == std::string::npos)
            fail(buffer_.empty() ? "the master closed the connection without a challenge"
                                 : "the master sent no challenge");
        else
            fail("the master sent a short challenge (" + std::to_string(buffer_.size() - at - kSecure.size())
                + " of 6 bytes)");
        return;
    }
    // A close after Done is the normal end and changes nothing.
    if (phase_ != Phase::List)
        return;
    if (buffer_.empty())
        fail("the master closed the connection without a list (wrong validate?)");
    else if (buffer_.compare(0, 4, "\xFF\xFF\xFF\xFF") == 0)
        fail("the server list ended after " + std::to_string(buffer_.size())
            + " bytes, short of its declared length");
    else
        fail("the server list ended without \\final\\");
}

void MasterSession::timedOut()
{
    if (phase_ == Phase::Challenge)
        fail(buffer_.empty() ? "the master sent nothing in time"
                             : "the master sent no whole challenge in time");
    else if (phase_ == Phase::List)
        fail("the server list did not come whole in time");
}

} // namespace browser
