// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/notify/session_logic.h"
#include "test_utils.h"

#include <gtest/gtest.h>

using platform::SessionEvent;

// The result has three outcomes: true starts the timers, false stops them, and no value leaves
// them as they are.
TEST(SessionReaction, LockAndLogoffStopTimersUnlockAndLogonStartThem)
{
    EXPECT_EQ(notify::timersEnabledAfter(SessionEvent::Lock), false);
    EXPECT_EQ(notify::timersEnabledAfter(SessionEvent::Logoff), false);
    EXPECT_EQ(notify::timersEnabledAfter(SessionEvent::Unlock), true);
    EXPECT_EQ(notify::timersEnabledAfter(SessionEvent::Logon), true);
    // EXPECT_FALSE tests the result itself for holding no value. A held false would fail here,
    // because it would stop the timers.
    for (SessionEvent e : { SessionEvent::ConsoleConnect, SessionEvent::ConsoleDisconnect,
             SessionEvent::SuspendQuery, SessionEvent::Resume })
        EXPECT_FALSE(notify::timersEnabledAfter(e)) << static_cast<int>(e);
}

TEST(PowerLog, SuspendAndResumeLines)
{
    // The time text is put in front unchanged, so 24-hour and 12-hour forms both pass through.
    EXPECT_EQ(notify::powerLogLine(SessionEvent::SuspendQuery, "13:05:09"), "13:05:09 STROMSPARMODUS - AN");
    EXPECT_EQ(notify::powerLogLine(SessionEvent::Resume, "1:05:09 PM"), "1:05:09 PM STROMSPARMODUS - AUS");
    for (SessionEvent e : { SessionEvent::Lock, SessionEvent::Unlock, SessionEvent::ConsoleDisconnect })
        EXPECT_FALSE(notify::powerLogLine(e, "x")) << static_cast<int>(e);
}

TEST(PowerLog, TimeOfDayInTheLocaleLongFormatWithoutTimeZone)
{
    // An afternoon time with one-digit minutes and seconds shows both the hour style and the zero
    // padding.
    const QTime t(13, 5, 9);
    EXPECT_EQ(notify::timeOfDay(t, QLocale(QLocale::German, QLocale::Germany)), "13:05:09");
    EXPECT_EQ(notify::timeOfDay(t, QLocale::c()), "13:05:09");
    // Only the start is compared, so the spelling of the PM part is left open. The two searches
    // below catch a zone added as an abbreviation or as a full name.
    const std::string us = notify::timeOfDay(t, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.rfind("1:05:09", 0), 0u) << us;
    EXPECT_EQ(us.find("UTC"), std::string::npos) << us;
    EXPECT_EQ(us.find("Time"), std::string::npos) << us;
}

TEST(PowerLog, AppendsToAnExistingFileAndNeverCreatesOne)
{
    testutil::TempDir dir;
    const auto log = dir.path() / "memory.log";
    notify::appendLineIfExists(log, "a");
    EXPECT_FALSE(std::filesystem::exists(log));

    // Each call adds its text plus CRLF after what is already there, so the order of the calls is
    // the order of the lines.
    testutil::writeFile(log, "old\r\n");
    notify::appendLineIfExists(log, "one");
    notify::appendLineIfExists(log, "two");
    EXPECT_EQ(testutil::readFile(log), "old\r\none\r\ntwo\r\n");

    // A folder of that name is left alone.
    const auto folder = dir.path() / "folder.log";
    std::filesystem::create_directory(folder);
    // The call must also return normally, since an exception would fail the test.
    notify::appendLineIfExists(folder, "x");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}
