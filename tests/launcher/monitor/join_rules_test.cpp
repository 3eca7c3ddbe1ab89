// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/monitor/join_rules.h"

#include <gtest/gtest.h>

namespace {

// These tests pin down the rules for joining a server: when to join automatically, when a connect
// may start and whether a favourite mission is running, plus the help text for a failed
// connection. Each passes plain values to a function and compares the result, with no form or
// network involved.
TEST(JoinRules, AutoJoinDecision)
{
    struct Case {
        std::uint8_t alone;
        const char* favourite;
        const char* mission;
        bool join;
    } cases[] = {
        { 0, "", "Anything", true }, // enough players, no favourite
        { 1, "", "Anything", false }, // too few players
        { 1, "abc", "ABC", true }, // favourite runs, whatever the count
        { 0, "abc", "xyz", false }, // a favourite is set and another mission runs
        { 1, "", "", true }, // empty favourite matches an empty mission
        { 1, "\xe4", "\xc4", false }, // only a..z fold
        { 1, "abc", "abcd", false },
    };
    // The count flag is cast to int because a uint8_t would be printed as a character.
    for (const auto& c : cases)
        EXPECT_EQ(monitor::shouldAutoJoin(c.alone, c.favourite, c.mission), c.join)
            << int(c.alone) << " '" << c.favourite << "' '" << c.mission << "'";
}

TEST(JoinRules, ConnectStartCondition)
{
    // With 1 and 0 as the numbers, the game name decides. Changing the first number to 0 or the
    // second to 1 lets other names pass as well.
    EXPECT_TRUE(monitor::connectMayStart("FlashpointResistance.exe", 1, 0));
    EXPECT_FALSE(monitor::connectMayStart("OperationFlashpoint.exe", 1, 0));
    EXPECT_TRUE(monitor::connectMayStart("OperationFlashpoint.exe", 0, 0));
    EXPECT_TRUE(monitor::connectMayStart("Select game", 1, 1));
    EXPECT_FALSE(monitor::connectMayStart("flashpointresistance.exe", 1, 0))
        << "the game box is compared exactly";
}

TEST(JoinRules, FavouriteMatchIsExact)
{
    // Letter case counts here, unlike in shouldAutoJoin, so abc gives 0 for ABC. An empty list
    // gives 0 even for an empty name.
    EXPECT_EQ(monitor::favouriteRunning({ "abc" }, "ABC"), 0);
    EXPECT_EQ(monitor::favouriteRunning({ "x", "ABC", "y" }, "ABC"), 1);
    EXPECT_EQ(monitor::favouriteRunning({}, ""), 0);
}

TEST(JoinRules, NoConnectionTextHasEightLines)
{
    const std::string t = monitor::noConnectionText();
    EXPECT_EQ(t.rfind("1. Ceck you internet connectinon\r\n2. if server", 0), 0u);
    EXPECT_NE(t.find("\r\n   click on the [x] behind the IP to delete the server\r\n"), std::string::npos);
    EXPECT_EQ(t.substr(t.size() - 34), "   is lower than players on server");
    int breaks = 0;
    for (std::size_t at = t.find("\r\n"); at != std::string::npos; at = t.find("\r\n", at + 1))
        ++breaks;
    // Seven breaks make eight lines, as the text ends without one.
    EXPECT_EQ(breaks, 7);
}

} // namespace
