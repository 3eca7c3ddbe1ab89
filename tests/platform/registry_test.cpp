// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/codepage.h"
#include "platform/regfile.h"
#include "platform/registry.h"
#include "test_utils.h"

#include <gtest/gtest.h>

using platform::Hive;
using platform::WineRegistry;

namespace {

// Reads registry files as Wine stores them, from texts written into temporary prefixes, and checks
// the strings that come back. Most tests go through WineRegistry, which picks the file by hive,
// chooses between the plain key and its Wow6432Node twin, and returns UTF-8 or nothing. Two others
// call parseRegFile directly to look at folded key names and at UTF-16 text before that
// conversion. The two sample texts hold deliberately different values under the same key, so a
// result tells which place it was read from.
const char* kKey = "Software\\Codemasters\\Operation Flashpoint";

// As a 64-bit Wine prefix writes it after the game's installer ran.
const char* kSystem64 = R"(WINE REGISTRY Version 2
;; All keys relative to \\Machine

#arch=win64

[Software\\Codemasters\\Operation Flashpoint] 1797941000
#time=1dd920cc5424e00
"MAIN"="C:\\Native64"

[Software\\Wow6432Node\\Codemasters\\Operation Flashpoint] 1797941143
#time=1dd920cc5424e5e
@="default text"
"Bin"=hex:01,02,ff
"Expand"=str(2):"%ProgramFiles%\\OFP"
"Hex expand"=hex(2):25,00,41,00,25,00,5c,00,4f,00,46,00,50,00,00,00
"Long"=hex(2):43,00,3a,00,5c,00,47,00,61,00,6d,00,65,00,73,00,5c,00,4f,00,\
  46,00,50,00,5c,00,4c,00,6f,00,6e,00,67,00,20,00,4e,00,61,00,6d,00,65,00,00,\
  00
"MAIN"="C:\\Games\\Operation Flashpoint"
"Multi"=str(7):"a\0b\0"
"Quote"="say \"hi\"\ttab"
"Umlaut"="C:\\Spiele\\M\xfc\x20acnchen"
"Version"=dword:000000c4

[Software\\Wow6432Node\\Other\\Only There] 1797941143
"Value"="wow only"

[Software\\Wine\\Drives] 1797941100
"a:"="floppy"
)";

// Holds a deeper key with the same value name, so a lookup that mixes up a key with its subkey
// returns "deeper key" instead of the player's name.
const char* kUser = R"(WINE REGISTRY Version 2
;; All keys relative to \\User\\S-1-5-21-0-0-0-1000

#arch=win64

[Software\\Codemasters\\Operation Flashpoint] 1797941200
#time=1dd920cc5424f00
"Player Name"="Sgt. Unger"
"Empty"=""

[Software\\Codemasters\\Operation Flashpoint\\Sub] 1797941200
"Player Name"="deeper key"
)";

struct Prefix {
    testutil::TempDir tmp;
    // A null text leaves that file out altogether, which is how the tests get a prefix without a
    // system.reg or user.reg.
    Prefix(const char* system, const char* user)
    {
        if (system)
            testutil::writeFile(tmp.path() / "system.reg", system);
        if (user)
            testutil::writeFile(tmp.path() / "user.reg", user);
    }
    // The registry is given only the folder's path and reads files there, so this Prefix has to
    // outlive it.
    WineRegistry registry() const { return WineRegistry(tmp.path()); }
};

} // namespace

TEST(Registry, ReadsTheGameKeyOfA64BitPrefixFromWow6432Node)
{
    Prefix p(kSystem64, kUser);
    WineRegistry r = p.registry();
    struct Case {
        Hive hive;
        const char* key;
        // An empty name asks for the key's default value, the line that starts with @ in the file.
        const char* name;
        // An existing empty string is "" and a missing value is nullopt; the two must stay apart.
        // For the hex(2) values the expected text leaves out the closing zero, and "Long" also
        // checks that a line ending in a backslash continues on the next.
        std::optional<std::string> value;
    } cases[] = {
        { Hive::LocalMachine, kKey, "MAIN", "C:\\Games\\Operation Flashpoint" },
        // keys and names ignore letter case
        { Hive::LocalMachine, "software\\CODEMASTERS\\operation flashpoint", "main",
            "C:\\Games\\Operation Flashpoint" },
        { Hive::LocalMachine, kKey, "", "default text" },
        { Hive::LocalMachine, kKey, "Expand", "%ProgramFiles%\\OFP" },
        { Hive::LocalMachine, kKey, "Hex expand", "%A%\\OFP" },
        { Hive::LocalMachine, kKey, "Long", "C:\\Games\\OFP\\Long Name" },
        { Hive::LocalMachine, kKey, "Quote", "say \"hi\"\ttab" },
        // \x escapes are UTF-16 units; the result is UTF-8 (ü, €)
        { Hive::LocalMachine, kKey, "Umlaut", "C:\\Spiele\\Mü€nchen" },
        // values that are not strings, and missing ones, read as missing
        { Hive::LocalMachine, kKey, "Version", std::nullopt },
        { Hive::LocalMachine, kKey, "Bin", std::nullopt },
        { Hive::LocalMachine, kKey, "Multi", std::nullopt },
        { Hive::LocalMachine, kKey, "Player Name", std::nullopt },
        { Hive::LocalMachine, "Software\\Codemasters\\Missing", "MAIN", std::nullopt },
        { Hive::LocalMachine, "Software\\Other\\Only There", "Value", "wow only" },
        { Hive::LocalMachine, "Software\\Wine\\Drives", "a:", "floppy" },
        { Hive::CurrentUser, kKey, "Player Name", "Sgt. Unger" },
        { Hive::CurrentUser, kKey, "Empty", "" },
        { Hive::CurrentUser, kKey, "MAIN", std::nullopt },
        { Hive::CurrentUser, "Software\\Codemasters\\Operation Flashpoint\\SUB", "player name",
            "deeper key" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.readString(c.hive, c.key, c.name), c.value) << c.key << " / " << c.name;
}

TEST(Registry, A32BitPrefixReadsThePlainKeyFirst)
{
    // Only the arch line is changed, and 11 is the length of both texts. Any difference from the
    // 64-bit test therefore comes from that line alone.
    std::string system = kSystem64;
    system.replace(system.find("#arch=win64"), 11, "#arch=win32");
    Prefix p(system.c_str(), nullptr);
    // In the 64-bit test the same lookup gives C:\Games\Operation Flashpoint, since Wow6432Node is
    // read first there.
    EXPECT_EQ(p.registry().readString(Hive::LocalMachine, kKey, "MAIN"), "C:\\Native64");
    // a value only under Wow6432Node is still found
    EXPECT_EQ(p.registry().readString(Hive::LocalMachine, kKey, "Expand"), "%ProgramFiles%\\OFP");
}

TEST(Registry, MissingFilesAndAChangedPrefixAreSeen)
{
    Prefix p(nullptr, nullptr);
    // Created while neither file exists. The same object is used again after user.reg appears, so
    // a missing file must not be remembered as empty.
    WineRegistry r = p.registry();
    EXPECT_EQ(r.readString(Hive::LocalMachine, kKey, "MAIN"), std::nullopt);
    EXPECT_EQ(r.readString(Hive::CurrentUser, kKey, "Player Name"), std::nullopt);
    testutil::writeFile(p.tmp.path() / "user.reg", kUser);
    EXPECT_EQ(r.readString(Hive::CurrentUser, kKey, "Player Name"), "Sgt. Unger");
}

TEST(Registry, CrLfFilesAndMalformedLinesAreTolerated)
{
    // The broken lines come before the good "MAIN", which is found only if the parser goes on
    // after each of them. The one after the unclosed header must belong to no key: if it were
    // added to the previous one, it would replace D:\OFP.
    std::string text = "WINE REGISTRY Version 2\r\n"
                       "[Software\\\\Codemasters\\\\Operation Flashpoint] 1\r\n"
                       "\"Broken=\"no end\r\n"
                       "\"NoValue\"\r\n"
                       "\"Bad hex\"=hex(2):zz,00\r\n"
                       "\"MAIN\"=\"D:\\\\OFP\"\r\n"
                       "[Unclosed\\\\Key\r\n"
                       "\"MAIN\"=\"not in a key\"\r\n";
    Prefix p(text.c_str(), nullptr);
    EXPECT_EQ(p.registry().readString(Hive::LocalMachine, kKey, "MAIN"), "D:\\OFP");
    // zz is no hex number, so the whole value counts as missing instead of being returned in part.
    EXPECT_EQ(p.registry().readString(Hive::LocalMachine, kKey, "Bad hex"), std::nullopt);
}

TEST(Registry, KeyNamesWithEscapedBracketsAndNonAsciiCharacters)
{
    // The escaped bracket belongs to the name and must not end the header. The digits after \x
    // stop at s, which is no hex digit, so the name goes on with "se".
    const char* text = "[Software\\\\A\\]B\\\\K\\xe4se] 1\n\"v\"=\"1\"\n";
    platform::RegFile f = platform::parseRegFile(text);
    // begin() below may not be dereferenced on an empty map, so the test stops here if the key was
    // not read.
    ASSERT_EQ(f.keys.size(), 1u);
    EXPECT_EQ(f.keys.begin()->first, "software\\a]b\\k\xC3\xA4se"); // folded, UTF-8
}

TEST(Registry, EscapesWineWritesDecodeToTheExactText)
{
    // Wine writes a character outside ASCII as \x and its UTF-16 unit, padded to four digits
    // when a hex digit follows.
    const char* user = R"(WINE REGISTRY Version 2
[Software\\Codemasters\\Operation Flashpoint] 1
"Czech"="Ji\x159\xed \x141ukasz"
"Cyrillic"="\x41f\x451\x442\x440"
"Padded"="M\x00fcde \x00e9\x0161\x0107"
"Pair"="\xd83d\xde00!"
"Quoted"="a\\\"b\"\\"
"Western"="J\xfcrgen"
)";
    const char* system = R"(WINE REGISTRY Version 2
#arch=win64
[System\\CurrentControlSet\\Control\\Nls\\Codepage] 1
"ACP"="1250"
"MACCP"="10029"
"OEMCP"="852"
)";
    // The system text is there for the code page check at the end; the strings in the table all
    // come from the user file.
    Prefix p(system, user);
    WineRegistry r = p.registry();
    struct Case {
        const char* name;
        // At most four hex digits belong to an escape: \x00fcde is ü followed by the letters "de".
        // In "Pair" two escapes form one character outside the 16-bit range and have to be joined
        // before the conversion to UTF-8.
        const char* text;
    } cases[] = {
        { "Czech", "Jiří Łukasz" },
        { "Cyrillic", "Пётр" },
        { "Padded", "Müde éšć" },
        { "Pair", "\U0001F600!" },
        { "Quoted", "a\\\"b\"\\" },
        { "Western", "Jürgen" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.readString(Hive::CurrentUser, kKey, c.name), c.text) << c.name;
    // The key holds three code pages as strings. The result is the number in ACP, not the one in
    // MACCP or OEMCP.
    EXPECT_EQ(platform::prefixCodePage(r), 1250);
    // This system text has no Codepage key, which gives nullopt and not a default. The temporary
    // Prefix lives until the whole comparison is done, so its files are still there when they are
    // read.
    EXPECT_EQ(platform::prefixCodePage(Prefix(kSystem64, nullptr).registry()), std::nullopt);
}

TEST(Registry, RawBytesAreUtf8WhenTheyFormASequenceElseWindows1252)
{
    // Hand-made files may hold characters as they are, not as escapes.
    struct Case {
        std::string raw;
        // If the bytes are not valid UTF-8, each one becomes a character of its own: F8 80 80
        // gives ø and twice €, as 80 is € in Windows-1252.
        std::u16string text;
    } cases[] = {
        { "M\xC3\xBC\xE2\x82\xAC", u"Mü€" }, // UTF-8
        { "\xF0\x9F\x98\x80", u"\U0001F600" }, { "J\xFCrgen", u"Jürgen" }, // 1252
        { "\xF8\x80\x80", u"ø€€" }, // no UTF-8 lead byte
        { "\xE0\x82\x80", u"à‚€" }, // overlong
        { "\xED\xA0\x80", u"\u00ED\u00A0\u20AC" }, // a surrogate
        { "\xC3", u"Ã" }, // cut short
    };
    for (const Case& c : cases) {
        // The closing quote follows the raw bytes directly. For the lone C3 it must not be taken
        // as the second byte of a sequence, or the value would lose its end.
        const platform::RegFile f = platform::parseRegFile("[K] 1\n\"v\"=\"" + c.raw + "\"\n");
        // at() throws for a missing key, so this is checked first. The key is written as K and
        // looked up as k because names are folded. PrintToString makes the raw bytes readable in a
        // failure message.
        ASSERT_EQ(f.keys.count("k"), 1u) << testing::PrintToString(c.raw);
        EXPECT_EQ(f.keys.at("k").at("v").text, c.text) << testing::PrintToString(c.raw);
    }
}
