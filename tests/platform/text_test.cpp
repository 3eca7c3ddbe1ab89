// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/errors.h"
#include "platform/text.h"
#include "test_utils.h"

#include <gtest/gtest.h>

using platform::toInt;

TEST(Text, ToIntAcceptsDecimalAndHexadecimal)
{
    struct Case {
        const char* text;
        // The smallest int is spelled -2147483647 - 1, since 2147483648 does not fit an int before
        // the minus is applied.
        int value;
    } cases[] = {
        { "0", 0 },
        { "42", 42 },
        { "  7", 7 },
        { "+5", 5 },
        { "-12", -12 },
        { "007", 7 },
        { "2147483647", 2147483647 },
        { "-2147483648", -2147483647 - 1 },
        { "$FF", 255 },
        { "$ff", 255 },
        { "0x10", 16 },
        { "0X1a", 26 },
        { "x10", 16 },
        { "-$10", -16 },
        { "$7FFFFFFF", 2147483647 },
        { "$FFFFFFFF", -1 },
    };
    // Hexadecimal text may fill all 32 bits, so $FFFFFFFF gives -1, while the decimal 2147483648
    // is refused by the next test.
    for (const Case& c : cases)
        EXPECT_EQ(toInt(c.text), c.value) << c.text;
}

TEST(Text, ToIntRejectsOtherTextsWithTheRuntimeMessage)
{
    const char* bad[] = { "", " ", "abc", "12a", "1 ", "1.5", "--1", "+", "$", "0x", "2147483648",
        "-2147483649", "$100000000", "99999999999999999999", "1e3", "\t1" };
    for (const char* text : bad) {
        try {
            toInt(text);
            // Reached only when toInt returned; ADD_FAILURE, unlike FAIL, lets the loop go on to
            // the remaining texts.
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const platform::ConvertError& e) {
            // The text is quoted unchanged, so " " must give "' ' is not a valid integer value".
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}
