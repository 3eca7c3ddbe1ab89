// SPDX-License-Identifier: GPL-3.0-or-later
// The shoutbox's message text and request addresses.
#include "launcher/shoutbox/shoutbox.h"

#include <gtest/gtest.h>

// Table-driven checks of the text functions behind the shoutbox, which need neither a window nor a
// server. The parts build on each other: a player name is filtered and set in brackets before the
// text, and that message is percent-encoded into the query of the request address. Text coming
// back from the board has only its line ends changed.
TEST(ShoutboxLogic, PlayerNameLosesTheFilteredCharactersOnly)
{
    // Space, $ , / < { and ~ are dropped, but the closing } and > stay: "Big {Boss} 1/2" loses two
    // spaces, { and /, which leaves "BigBoss}12".
    const std::pair<const char*, const char*> cases[] = {
        { "Big {Boss} 1/2", "BigBoss}12" },
        { " $,/<{~", "" },
        { "a>b}c[d]e\\f|g", "a>b}c[d]e\\f|g" },
        { "J\xE4ger~Tom", "J\xE4gerTom" },
        { "", "" },
    };
    for (const auto& [name, filtered] : cases)
        EXPECT_EQ(launcher::shoutboxPlayerName(name), filtered) << name;
    EXPECT_EQ(launcher::shoutboxMessage("Big {Boss} 1/2", "hi all"), "[BigBoss}12]:hi all");
    EXPECT_EQ(launcher::shoutboxMessage("", ""), "[]:");
}

TEST(ShoutboxLogic, QueryValuesKeepOnlyUnreservedBytes)
{
    // The inputs are std::string because the last one holds a zero byte; its explicit length of 5
    // carries the text past it.
    const std::pair<std::string, const char*> cases[] = {
        { "AZaz09-._~", "AZaz09-._~" },
        { "a b", "a%20b" },
        { "x&nachricht=y#z", "x%26nachricht%3Dy%23z" },
        { "1+1=2 100%", "1%2B1%3D2%20100%25" },
        { "[n]:?/\\", "%5Bn%5D%3A%3F%2F%5C" },
        { "\xE4\xFF", "%E4%FF" },
        { std::string("a\0b\r\n", 5), "a%00b%0D%0A" },
    };
    for (const auto& [value, encoded] : cases)
        EXPECT_EQ(launcher::percentEncodeQueryValue(value), encoded) << value;
}

TEST(ShoutboxLogic, PostRequestAddresses)
{
    struct Case {
        const char* postUrl;
        const char* expected; // nullptr: no request
    };
    // The parameter is joined with ? or, where the address already has a query, with &. The scheme
    // matches in either case, and a scheme without a host gives no request.
    const Case cases[] = {
        { "http://lan/ofp/shoutbox/~nachrichtsenden.php",
            "http://lan/ofp/shoutbox/~nachrichtsenden.php?nachricht=%5Ba%5D%3Ab%20c" },
        { "HTTPS://h/p.php", "HTTPS://h/p.php?nachricht=%5Ba%5D%3Ab%20c" },
        { "https://h/p.php?room=1", "https://h/p.php?room=1&nachricht=%5Ba%5D%3Ab%20c" },
        { "", nullptr },
        { "http://", nullptr },
        { "ftp://h/p.php", nullptr },
        { "file:///etc/passwd", nullptr },
    };
    for (const Case& c : cases) {
        const auto url = launcher::shoutboxPostRequest(c.postUrl, "[a]:b c");
        if (c.expected)
            EXPECT_EQ(url, std::optional<std::string>(c.expected)) << c.postUrl;
        else
            EXPECT_FALSE(url) << c.postUrl;
    }
}

TEST(ShoutboxLogic, BoardLineEndsBecomeLineFeeds)
{
    // A CR LF pair counts as one line end, so the two pairs after "d" give two line feeds, not
    // four.
    EXPECT_EQ(launcher::shoutboxBoardText("a\r\nb\rc\nd\r\n\r\n"), "a\nb\nc\nd\n\n");
    EXPECT_EQ(launcher::shoutboxBoardText("<b>x</b>\t&amp;"), "<b>x</b>\t&amp;");
}
