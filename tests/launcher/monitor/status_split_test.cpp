// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/monitor/status_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using monitor::SplitStatusReply;
using monitor::StatusFields;

namespace {

// Checks how a reply is cut at its backslashes into numbered entries. Entry 0 always begins with a
// NUL byte, followed by any text before the first backslash, so the text after that backslash is
// entry 1. The table runs short replies through one test body, and the two tests after it cover
// the upper limit and entries the reply does not reach. The NUL text is built with a length, since
// a string made from the literal "\0" would be empty.
const std::string NUL(1, '\0');

struct SplitCase {
    const char* name;
    std::string reply;
    std::vector<std::string> entries; // entries 0.. that must hold these texts; the rest stay empty
    std::uint8_t answered;
};

class SplitTable : public ::testing::TestWithParam<SplitCase> { };

TEST_P(SplitTable, StoresPiecesByPosition)
{
    const SplitCase& c = GetParam();
    StatusFields fields {};
    // 7 is neither result, so the check fails if the split leaves the flag unwritten, for an empty
    // reply too.
    std::uint8_t answered = 7;
    std::vector<std::string> seen;
    SplitStatusReply(c.reply, fields, answered, [&](const std::string& p) { seen.push_back(p); });

    EXPECT_EQ(answered, c.answered);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string expected = i < c.entries.size() ? c.entries[i] : std::string();
        EXPECT_EQ(fields[i], expected) << "entry " << i;
    }
    EXPECT_EQ(seen, c.entries) << "the reply view gets each stored piece in order";
}

INSTANTIATE_TEST_SUITE_P(Replies, SplitTable,
    ::testing::Values(SplitCase { "TrailingBackslash", "\\a\\b\\c\\", { NUL, "a", "b", "c" }, 1 },
        SplitCase { "TextAfterLastBackslashDropped", "\\a\\b\\c", { NUL, "a", "b" }, 1 },
        SplitCase { "TextBeforeFirstBackslash", "xy\\a\\", { NUL + "xy", "a" }, 1 },
        SplitCase { "DoubleBackslashGivesEmptyEntry", "\\a\\\\b\\", { NUL, "a", "", "b" }, 1 },
        SplitCase { "EmptyReply", "", {}, 0 },
        SplitCase { "NoBackslashAnswersButStoresNothing", "garbage", {}, 1 },
        SplitCase { "BytesAboveAsciiKept", "\\h\xe4user\\", { NUL, "h\xe4user" }, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Split, ThreeHundredPiecesFillAllEntriesAndDropTheRest)
{
    std::string reply;
    // The reply holds 301 closed pieces with entry 0. The 250 entries take the NUL and p0 to p248;
    // p249 to p299 are dropped, and the callback does not see them either.
    for (int i = 0; i < 300; ++i)
        reply += "\\p" + std::to_string(i);
    reply += "\\";
    StatusFields fields {};
    std::uint8_t answered = 0;
    int pieces = 0;
    SplitStatusReply(reply, fields, answered, [&](const std::string&) { ++pieces; });
    EXPECT_EQ(fields[0], NUL);
    EXPECT_EQ(fields[1], "p0");
    EXPECT_EQ(fields[249], "p248");
    EXPECT_EQ(pieces, 250);
}

TEST(Split, EntriesNotReachedKeepTheirText)
{
    // The refresh empties the fields before each exchange; the split itself only writes.
    StatusFields fields {};
    fields[5] = "old";
    std::uint8_t answered = 0;
    SplitStatusReply("\\a\\", fields, answered);
    EXPECT_EQ(fields[1], "a");
    EXPECT_EQ(fields[5], "old");
}

} // namespace
