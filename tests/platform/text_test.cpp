// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/errors.h"
#include "platform/text.h"
#include "test_utils.h"

#include <gtest/gtest.h>

using platform::fromQt;
using platform::toInt;
using platform::toQt;

TEST(Text, Windows1252MapsTheHighRangeToUnicode)
{
    struct Case {
        unsigned char byte;
        char16_t unicode;
    } cases[] = {
        {0x41, u'A'},   {0x80, 0x20AC}, {0x82, 0x201A}, {0x8A, 0x0160}, {0x8C, 0x0152}, {0x8E, 0x017D},
        {0x91, 0x2018}, {0x93, 0x201C}, {0x96, 0x2013}, {0x99, 0x2122}, {0x9C, 0x0153}, {0x9F, 0x0178},
        {0xA0, 0x00A0}, {0xC4, 0x00C4}, {0xDF, 0x00DF}, {0xFF, 0x00FF},
        // unassigned bytes keep their value, so they survive a round trip
        {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
    };
    for (const Case& c : cases) {
        std::string byte(1, static_cast<char>(c.byte));
        QString q = toQt(byte);
        ASSERT_EQ(q.size(), 1) << int(c.byte);
        EXPECT_EQ(q.at(0).unicode(), c.unicode) << "byte " << int(c.byte);
        EXPECT_EQ(fromQt(q), byte) << "byte " << int(c.byte);
    }
}

TEST(Text, EveryByteRoundTrips)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(fromQt(toQt(all)), all);
}

TEST(Text, CharactersWithoutAWindows1252FormBecomeQuestionMarks)
{
    EXPECT_EQ(fromQt(QString::fromUtf8("a\u0100b\u20ACc")), std::string("a?b\x80" "c"));
    EXPECT_EQ(fromQt(QString::fromUtf8("x\U0001F600y")), "x?y"); // one character, one mark
    EXPECT_EQ(fromQt(QString(QChar(0x0085))), "?"); // a C1 control that 0x85 does not mean
}

TEST(Text, ToIntAcceptsDecimalAndHexadecimal)
{
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"  7", 7},
        {"+5", 5},
        {"-12", -12},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"$FF", 255},
        {"$ff", 255},
        {"0x10", 16},
        {"0X1a", 26},
        {"x10", 16},
        {"-$10", -16},
        {"$7FFFFFFF", 2147483647},
        {"$FFFFFFFF", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toInt(c.text), c.value) << c.text;
}

TEST(Text, ToIntRejectsOtherTextsWithTheRuntimeMessage)
{
    const char* bad[] = {"", " ", "abc", "12a", "1 ", "1.5", "--1", "+", "$", "0x", "2147483648",
                         "-2147483649", "$100000000", "99999999999999999999", "1e3", "\t1"};
    for (const char* text : bad) {
        try {
            toInt(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const platform::ConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}
