// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher's own logind listener on a private bus that stands in for the system bus.
#include "notify_window.h"

#include "platform/logind_session.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QTest>

namespace {

// The last path element is the escaped session id: a leading digit becomes an underscore and its
// hex code, and '7' is 0x37. It must match the id that SetUp puts in the environment.
const QString kOwnSession = QStringLiteral("/org/freedesktop/login1/session/_37"); // XDG_SESSION_ID 7
const QString kOtherSession = QStringLiteral("/org/freedesktop/login1/session/_38");
const QString kLogindName = QStringLiteral("org.freedesktop.login1");
// Qt keeps one connection per name, so two names give two separate clients on the bus, and only
// one of them can own logind's name.
const QString kLogindConnection = QStringLiteral("notify-test-logind");
const QString kIntruderConnection = QStringLiteral("notify-test-intruder");

} // namespace

// The bus and its address are shared by the whole suite, because the process-wide system bus
// connection takes its address once. The listener belongs to the single test.
class LogindSessionTest : public NotifyWindowTest {
protected:
    static void SetUpTestSuite()
    {
        daemon_ = new QProcess;
        // With --nofork the daemon remains the process that is killed at the end, and
        // --print-address=1 writes its address to standard output, where it is read below.
        daemon_->start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
        if (!daemon_->waitForStarted(5000))
            return;
        // Output may arrive in pieces, so this waits for a whole line. It gives up when nothing
        // more comes within 5 seconds or the process ends; the address can then be empty, which
        // SetUp reports.
        while (!daemon_->canReadLine() && daemon_->waitForReadyRead(5000)) { }
        address_ = QString::fromLatin1(daemon_->readLine()).trimmed();
        // Read when the process first reaches the system bus.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toLatin1());
        // This connection stands in for logind; the intruder is any other client of the bus.
        logindOwned_ = logind().registerService(kLogindName);
    }
    static void TearDownTestSuite()
    {
        // Qt holds named connections until they are released by name, so both go before the daemon
        // is stopped.
        QDBusConnection::disconnectFromBus(kLogindConnection);
        QDBusConnection::disconnectFromBus(kIntruderConnection);
        daemon_->kill();
        daemon_->waitForFinished(5000);
        delete daemon_;
        daemon_ = nullptr;
    }

    void SetUp() override
    {
        NotifyWindowTest::SetUp();
        ASSERT_FALSE(address_.isEmpty()) << "dbus-daemon did not start";
        ASSERT_TRUE(logindOwned_) << "the test could not own " << kLogindName.toStdString();
        // Set again for each test, because one of them removes the variable.
        qputenv("XDG_SESSION_ID", "7");
    }

    // A window listening through its own logind listener, with Timer1 running.
    std::unique_ptr<TZARN_START> listeningWindow()
    {
        // All services are the fakes except the session source, which is the real listener. It is
        // a fixture member and so outlives the window that a test holds as a local variable.
        platform::Services s = fake.services();
        s.session = &listener_;
        auto w = std::make_unique<TZARN_START>(s);
        TZARN_START::setText(w->startdir, start.string());
        const bool registered = w->RegisterSessionEvents();
        w->state().sessionnotifyregistered = registered;
        EXPECT_TRUE(registered);
        // A round trip on the listener's connection: its subscriptions are in place after it.
        QDBusConnection::systemBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
        w->Timer1->start();
        return w;
    }

    // Calling this again returns the same connection, so signals sent through it keep their order.
    static QDBusConnection logind() { return QDBusConnection::connectToBus(address_, kLogindConnection); }
    static QDBusConnection intruder() { return QDBusConnection::connectToBus(address_, kIntruderConnection); }

    // A failed assertion here only leaves this helper; the calling test goes on. A successful send
    // means the message was queued, not that the listener has received it.
    static void send(QDBusConnection bus, const QString& path, const QString& interface, const QString& name,
        const QVariantList& args = {})
    {
        QDBusMessage m = QDBusMessage::createSignal(path, interface, name);
        m.setArguments(args);
        ASSERT_TRUE(bus.send(m));
    }
    static void sendSession(QDBusConnection bus, const QString& path, const char* name)
    {
        send(bus, path, QStringLiteral("org.freedesktop.login1.Session"), QLatin1String(name));
    }
    // True announces that sleep is about to start and ends up as the AN line; false follows on
    // waking and gives the AUS line.
    static void sendSleep(QDBusConnection bus, bool start)
    {
        send(bus, QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
            QStringLiteral("PrepareForSleep"), { start });
    }
    // Once the bus has answered a call of the connection, it has routed that connection's earlier
    // signals: a signal sent after this reaches the listener after them.
    static void flush(QDBusConnection bus)
    {
        // Reading the value blocks until the reply is there, and that reply is what makes the
        // ordering hold.
        ASSERT_TRUE(bus.interface()->isServiceRegistered(kLogindName).value());
    }
    std::string log() const { return testutil::readFile(start / "memory.log"); }
    // Each log line ends in CRLF and so holds one newline character. Tests wait on this count
    // because signals arrive asynchronously.
    bool logHasLines(int n) const
    {
        const std::string text = log();
        return std::count(text.begin(), text.end(), '\n') >= n;
    }

    static inline QProcess* daemon_ = nullptr;
    static inline QString address_;
    static inline bool logindOwned_ = false;
    // Each test gets a new fixture object and with it a listener of its own.
    platform::LogindSessionEvents listener_;
};

TEST_F(LogindSessionTest, OwnSessionLockAndUnlockDriveTheTimersSleepAndResumeGoToTheLog)
{
    // The log has to exist beforehand, since lines are appended only to an existing file.
    writeStartFile("memory.log", "");
    auto w = listeningWindow();

    sendSession(logind(), kOwnSession, "Lock");
    // The wait runs the event loop, which is what lets the bus signal reach the window; a plain
    // sleep would never deliver it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Timer1->isActive(); }, 5000));
    EXPECT_FALSE(w->Timer2->isActive());

    // Another user's session, then a signal that shows the first has been delivered.
    sendSession(logind(), kOtherSession, "Unlock");
    sendSleep(logind(), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return logHasLines(1); }, 5000));
    // Had the other session's Unlock been accepted, it would have restarted this timer before the
    // log line appeared.
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_NE(log().find(" STROMSPARMODUS - AN\r\n"), std::string::npos) << log();

    sendSession(logind(), kOwnSession, "Unlock");
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->Timer1->isActive(); }, 5000));
    // The test itself started only Timer1, so a running Timer2 shows that Unlock starts both.
    EXPECT_TRUE(w->Timer2->isActive());

    sendSleep(logind(), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return logHasLines(2); }, 5000));
    EXPECT_NE(log().find(" STROMSPARMODUS - AUS\r\n"), std::string::npos) << log();
    EXPECT_TRUE(boxes.shown.empty());
}

// With no own session to compare against, the listener filters nothing out, so even a Lock of
// session 8 stops the timers.
TEST_F(LogindSessionTest, WithoutAKnownOwnSessionEverySessionCounts)
{
    qunsetenv("XDG_SESSION_ID"); // and the stand-in for logind does not know the session
    auto w = listeningWindow();
    sendSession(logind(), kOtherSession, "Lock");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->Timer1->isActive(); }, 5000));
}

TEST_F(LogindSessionTest, SignalsFromAClientThatDoesNotOwnLogindsNameAreIgnored)
{
    writeStartFile("memory.log", "");
    auto w = listeningWindow();

    sendSession(intruder(), kOwnSession, "Lock");
    sendSleep(intruder(), true);
    // The bus keeps order per sender only. Without this step logind's signal could overtake the
    // forged ones, and the checks below would pass too early.
    flush(intruder());
    sendSleep(logind(), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return logHasLines(1); }, 5000));
    // The genuine signal is a resume, so an AN line could come only from the intruder's forged
    // sleep.
    EXPECT_EQ(log().find(" STROMSPARMODUS - AN\r\n"), std::string::npos) << log();
    EXPECT_NE(log().find(" STROMSPARMODUS - AUS\r\n"), std::string::npos) << log();
    EXPECT_TRUE(w->Timer1->isActive());

    // Locked by logind, a forged Unlock leaves the timers stopped.
    sendSession(logind(), kOwnSession, "Lock");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Timer1->isActive(); }, 5000));
    sendSession(intruder(), kOwnSession, "Unlock");
    flush(intruder());
    // This genuine signal marks the point by which the forged Unlock would have taken effect; its
    // log line is the second.
    sendSleep(logind(), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return logHasLines(2); }, 5000));
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_FALSE(w->Timer2->isActive());
    EXPECT_TRUE(boxes.shown.empty());
}

// Letters and digits stay, except a digit in first place; other characters become an underscore
// and two lowercase hex digits. In "12" only the '1' (0x31) is escaped, giving "_312", and '-'
// (0x2d) becomes "_2d". An empty id yields a single underscore, because a path element may not be
// empty.
TEST(LogindSessionPath, SessionIdsAreEscapedAsLogindDoes)
{
    struct Case {
        const char* id;
        const char* element;
    };
    const Case cases[]
        = { { "7", "_37" }, { "12", "_312" }, { "c2", "c2" }, { "a-b", "a_2db" }, { "", "_" } };
    for (const Case& c : cases)
        EXPECT_EQ(platform::LogindSessionEvents::pathElement(QLatin1String(c.id)), QLatin1String(c.element))
            << c.id;
}
