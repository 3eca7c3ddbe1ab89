// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify_window.h"

#include <QRegularExpression>
#include <QString>

using platform::SessionEvent;

// Sends session events by hand and checks what the window does with them: its two timers stop and
// start, and power events add lines to memory.log. window() gives a window without its start-up,
// so a test has to call RegisterSessionEvents before session.send can reach it. The last test
// covers the other end, where destroying the window takes the registration away.
TEST_F(NotifyWindowTest, LockStopsBothTimersUnlockStartsBothWhateverTheyWereBefore)
{
    auto w = window();
    ASSERT_TRUE(w->RegisterSessionEvents());
    w->Timer1->start();
    ASSERT_FALSE(w->Timer2->isActive());

    session.send(SessionEvent::Lock);
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_FALSE(w->Timer2->isActive());
    session.send(SessionEvent::Unlock);
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_TRUE(w->Timer2->isActive());
    EXPECT_EQ(w->Timer1->interval(), 10000);

    session.send(SessionEvent::Logoff);
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_FALSE(w->Timer2->isActive());
    session.send(SessionEvent::Logon);
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_TRUE(w->Timer2->isActive());
}

TEST_F(NotifyWindowTest, ConsoleSwitchAwayAndBackChangesNoTimer)
{
    auto w = window();
    w->RegisterSessionEvents();
    // Timer1 runs and Timer2 rests, so a handler that stopped or started both would show in one of
    // them.
    w->Timer1->start();
    session.send(SessionEvent::ConsoleDisconnect);
    session.send(SessionEvent::ConsoleConnect);
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_FALSE(w->Timer2->isActive());
    EXPECT_FALSE(std::filesystem::exists(start / "memory.log"));
}

TEST_F(NotifyWindowTest, PowerEventsAppendTimeStampedLinesToTheLog)
{
    auto w = window();
    w->RegisterSessionEvents();
    // The log is written only where it already exists, so the test creates it empty first.
    writeStartFile("memory.log", "");
    session.send(SessionEvent::SuspendQuery);
    session.send(SessionEvent::SuspendQuery);
    session.send(SessionEvent::Resume);
    const QStringList lines
        = QString::fromLatin1(testutil::readFile(start / "memory.log")).split(QStringLiteral("\r\n"));
    // Three events give four parts: each line ends in CR LF, and the split leaves an empty text
    // after the last one.
    ASSERT_EQ(lines.size(), 4) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines[3].isEmpty());
    // One extra word may follow the time, so both 9:05:07 and 9:05:07 PM match.
    const QRegularExpression an(QStringLiteral("^\\d{1,2}:\\d\\d:\\d\\d( \\S+)? STROMSPARMODUS - AN$"));
    const QRegularExpression aus(QStringLiteral("^\\d{1,2}:\\d\\d:\\d\\d( \\S+)? STROMSPARMODUS - AUS$"));
    EXPECT_TRUE(an.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(an.match(lines[1]).hasMatch()) << lines[1].toStdString();
    EXPECT_TRUE(aus.match(lines[2]).hasMatch()) << lines[2].toStdString();
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(NotifyWindowTest, PowerEventsWithoutALogLeaveNoFile)
{
    auto w = window();
    w->RegisterSessionEvents();
    session.send(SessionEvent::SuspendQuery);
    session.send(SessionEvent::Resume);
    EXPECT_FALSE(std::filesystem::exists(start / "memory.log"));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(NotifyWindowTest, WindowEndUnregistersOnlyWhatWasRegistered)
{
    {
        auto w = window();
        // window() skips the start-up, so the test itself keeps the result in the flag.
        w->state().sessionnotifyregistered = w->RegisterSessionEvents();
        ASSERT_TRUE(session.started);
    }
    EXPECT_FALSE(session.started);
    EXPECT_FALSE(session.onEvent); // nothing reaches a window that is gone

    // Set before the start-up, which registers by itself; a refused registration has to leave the
    // flag false.
    session.startResult = false;
    writeTrayIcons();
    auto w = startedWindow();
    EXPECT_FALSE(w->state().sessionnotifyregistered);
}
