// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/monitor/player_list.h"

#include <gtest/gtest.h>

using monitor::StatusFields;

namespace {

// Checks how numbered status fields become player lines and how field pairs become reply rows.
// Slot k is written at 44 + 8k for the name, then 2, 4 and 6 entries further, so slot 1 has its
// name at 52 and its fourth value at 58. The tests fill an emptied StatusFields, call one function
// and look at the result; some look at the fields again, because listPlayers writes its mark back
// into them.
void setPlayer(StatusFields& f, int k, const std::string& name, const std::string& team,
    const std::string& score, const std::string& fourth)
{
    f[44 + 8 * k] = name;
    f[46 + 8 * k] = team;
    f[48 + 8 * k] = score;
    f[50 + 8 * k] = fourth;
}

TEST(PlayerList, ListsNamesWithValuesAndMarksTheDead)
{
    StatusFields f {};
    setPlayer(f, 0, "Alpha", "West", "5", "0");
    setPlayer(f, 1, "Bravo", "East", "1", "2");
    const auto l = monitor::listPlayers(f);
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_EQ(l.lines[0].text, "Alpha | West | 5");
    EXPECT_FALSE(l.lines[0].dead);
    EXPECT_EQ(l.lines[1].text, "Bravo (dead) | East | 1");
    EXPECT_TRUE(l.lines[1].dead);
    EXPECT_EQ(l.listed, 2);
    EXPECT_EQ(l.dead, 1);
    EXPECT_EQ(f[52], "Bravo (dead)") << "the mark stays in the status fields";
}

TEST(PlayerList, EmptyFourthValueCountsAsDead)
{
    StatusFields f {};
    setPlayer(f, 0, "Alpha", "", "", "");
    EXPECT_EQ(monitor::listPlayers(f).dead, 1);
}

TEST(PlayerList, OnlyTwentySlotsAndGapsSkipped)
{
    StatusFields f {};
    // Slot 20 has its name at 204, still inside the fields, so only the limit of twenty slots
    // keeps P20 out. With slot 3 cleared, 20 - 1 = 19 are listed.
    for (int k = 0; k < 21; ++k)
        setPlayer(f, k, "P" + std::to_string(k), "", "0", "0");
    f[44 + 8 * 3].clear();
    const auto l = monitor::listPlayers(f);
    EXPECT_EQ(l.listed, 19);
    EXPECT_EQ(l.lines.back().text, "P19 |  | 0");
}

TEST(PlayerList, FirstNameZeroListsNobody)
{
    StatusFields f {};
    setPlayer(f, 0, "0", "", "0", "0");
    setPlayer(f, 1, "Bravo", "", "0", "5");
    const auto l = monitor::listPlayers(f);
    EXPECT_EQ(l.listed, 0);
    EXPECT_EQ(l.dead, 0);
    EXPECT_EQ(f[52], "Bravo");
}

TEST(ReplyView, PairsUntilFirstEmptyKey)
{
    StatusFields f {};
    f[0] = std::string(1, '\0');
    f[1] = "gamename";
    f[2] = "opflashr";
    f[3] = "gamever";
    f[4] = "1.96";
    f[5] = "x";
    f[8] = "after a gap";
    const auto rows = monitor::replyRows(f);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].key, "opflashr");
    // The number is the value's entry plus two: "gamever" at 3 gives 5, "x" at 5 gives 7. The
    // empty key at 6 ends the rows, so entry 8 is not reached.
    EXPECT_EQ(rows[0].value, "5 : gamever");
    EXPECT_EQ(rows[1].key, "1.96");
    EXPECT_EQ(rows[1].value, "7 : x");
}

} // namespace
