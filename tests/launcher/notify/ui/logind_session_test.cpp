// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher's own logind listener on a private bus that stands in for the system bus.
#include "notify_window.h"

#include "launcher/notify/ui/logind_session.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QTest>

namespace {

const QString kOwnSession = QStringLiteral("/org/freedesktop/login1/session/_37"); // XDG_SESSION_ID 7
const QString kOtherSession = QStringLiteral("/org/freedesktop/login1/session/_38");

} // namespace

class LogindSessionTest : public NotifyWindowTest {
protected:
    static void SetUpTestSuite()
    {
        daemon_ = new QProcess;
        daemon_->start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!daemon_->waitForStarted(5000))
            return;
        while (!daemon_->canReadLine() && daemon_->waitForReadyRead(5000)) {
        }
        address_ = QString::fromLatin1(daemon_->readLine()).trimmed();
        // Read when the process first reaches the system bus.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toLatin1());
    }
    static void TearDownTestSuite()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("notify-test-sender"));
        daemon_->kill();
        daemon_->waitForFinished(5000);
        delete daemon_;
        daemon_ = nullptr;
    }

    void SetUp() override
    {
        NotifyWindowTest::SetUp();
        ASSERT_FALSE(address_.isEmpty()) << "dbus-daemon did not start";
        qputenv("XDG_SESSION_ID", "7");
    }

    // A window listening through its own logind listener, with Timer1 running.
    std::unique_ptr<TZARN_START> listeningWindow()
    {
        auto w = makeWindow();
        w->tray = &tray;
        TZARN_START::setText(w->startdir, start.string());
        const bool registered = w->RegisterSessionEvents();
        w->state().sessionnotifyregistered = registered;
        EXPECT_TRUE(registered);
        // A round trip on the listener's connection: its subscriptions are in place after it.
        QDBusConnection::systemBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
        w->Timer1->start();
        return w;
    }

    static void send(const QString& path, const QString& interface, const QString& name, const QVariantList& args = {})
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("notify-test-sender"));
        QDBusMessage m = QDBusMessage::createSignal(path, interface, name);
        m.setArguments(args);
        ASSERT_TRUE(bus.send(m));
    }
    static void sendSession(const QString& path, const char* name)
    {
        send(path, QStringLiteral("org.freedesktop.login1.Session"), QLatin1String(name));
    }
    static void sendSleep(bool start)
    {
        send(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
             QStringLiteral("PrepareForSleep"), {start});
    }
    std::string log() const { return testutil::readFile(start / "memory.log"); }
    bool logHasLines(int n) const
    {
        const std::string text = log();
        return std::count(text.begin(), text.end(), '\n') >= n;
    }

    static inline QProcess* daemon_ = nullptr;
    static inline QString address_;
};

TEST_F(LogindSessionTest, OwnSessionLockAndUnlockDriveTheTimersSleepAndResumeGoToTheLog)
{
    writeStartFile("memory.log", "");
    auto w = listeningWindow();

    sendSession(kOwnSession, "Lock");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Timer1->isActive(); }, 5000));
    EXPECT_FALSE(w->Timer2->isActive());

    // Another user's session, then a signal that shows the first has been delivered.
    sendSession(kOtherSession, "Unlock");
    sendSleep(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return logHasLines(1); }, 5000));
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_NE(log().find(" STROMSPARMODUS - AN\r\n"), std::string::npos) << log();

    sendSession(kOwnSession, "Unlock");
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->Timer1->isActive(); }, 5000));
    EXPECT_TRUE(w->Timer2->isActive());

    sendSleep(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return logHasLines(2); }, 5000));
    EXPECT_NE(log().find(" STROMSPARMODUS - AUS\r\n"), std::string::npos) << log();
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(LogindSessionTest, WithoutAKnownOwnSessionEverySessionCounts)
{
    qunsetenv("XDG_SESSION_ID"); // and no logind on this bus to ask
    auto w = listeningWindow();
    sendSession(kOtherSession, "Lock");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->Timer1->isActive(); }, 5000));
}

TEST(LogindSessionPath, SessionIdsAreEscapedAsLogindDoes)
{
    struct Case {
        const char* id;
        const char* element;
    };
    const Case cases[] = {{"7", "_37"}, {"12", "_312"}, {"c2", "c2"}, {"a-b", "a_2db"}, {"", "_"}};
    for (const Case& c : cases)
        EXPECT_EQ(notify::LogindSessionEvents::pathElement(QLatin1String(c.id)), QLatin1String(c.element)) << c.id;
}
