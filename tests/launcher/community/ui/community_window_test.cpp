// SPDX-License-Identifier: GPL-3.0-or-later
// The community features through the real windows after a real start-up: servers of the test's
// own whose players change between scans, favourites that no list names, the desktop's
// notifications (a fake service on a private bus) and the launcher's own alarms.
#include "../../browser/ui/browser_fixture.h"
#include "launcher/community/ui/buddies_window.h"
#include "launcher/community/ui/community_panel.h"
#include "notification_server.h"
#include "platform/dbus_notifications.h"
#include "scripted_servers.h"

#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testutil::ScriptedServers;

// Every test runs in a process of its own, side by side with the others: each serves on
// addresses of its own, 127.0.N.1 to .3.
int network()
{
    static const char* const tests[]
        = { "WithoutADesktopServiceAnAppearanceShowsOnceOnScreenInTheTipAndAsSound",
              "MuteFromTheTrayMenuDropsAlarmsUntilUnmuted",
              "TheSessionLockStopsTheBackgroundScanAndTheUnlockScansAtOnce", "NothingWatchedSendsNothing",
              "FavouritesArePinnedAskedUnlistedAndMarkedWithTheStar",
              "TheBuddiesWindowKeepsBuddiesAndFilterAlarmsThatRingOncePerMatch",
              "TheNoticeNamesBuddyAndServerAndItsWatchAndJoinDoWhatTheButtonsDo",
              "AServiceThatRefusesOrHangsFallsBackToTheLaunchersOwnAlarm" };
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (std::size_t i = 0; i < std::size(tests); ++i)
        if (name == tests[i])
            return 171 + static_cast<int>(i);
    ADD_FAILURE() << "no addresses for " << name;
    return 170;
}

std::string address(int host) { return "127.0." + std::to_string(network()) + "." + std::to_string(host); }

class CommunityWindowTest : public LauncherWindowTest {
protected:
    const std::string kA = address(1);
    const std::string kB = address(2);
    const std::string kC = address(3);

    void SetUp() override
    {
        LauncherWindowTest::SetUp();
        addTrayIcon();
        udpService = &realUdp;
        httpClient = &curl;
        settings("masterServer=\nserverListUrl=\n");
        // Two favourites that no list names: the only servers any scan asks.
        writeStartFile("txt/cfg/favservers.txt", kA + ":2303 Fav A\r\n" + kB + ":2303\r\n");
        writeStartFile("txt/cfg/buddies.txt", "Alpha\r\n*ramir\r\n");
        servers.set(kA, ScriptedServers::server("Evening Coop", "Coop Ambush", { "Alpha", "Zed" }));
        servers.set(kB, ScriptedServers::server("Night CTI", "CTI Everon", { "Zed" }));
    }
    void TearDown() override
    {
        w.reset();
        LauncherWindowTest::TearDown();
    }

    void settings(const std::string& ini) { writeStartFile("txt/cfg/servers.ini", ini); }
    community::BackgroundScan& bg() { return w->community().backgroundScan(); }
    // Starts the launcher; the background scan's first scan runs at once.
    void startLauncher()
    {
        // The on-screen text is ticked before the start: the first scan may end while the start-up
        // waits for the watched server's first reply.
        w = makeWindow();
        w->OSD->setChecked(true);
        // The watched server is one of this test's addresses where nothing answers: the start
        // address, 127.0.0.1, may be another test's server, whose replies the on-screen text
        // would show among the alarms.
        w->serverip->setEditText(QString::fromStdString(address(9)));
        w->FormCreate();
        settle(*w);
        ASSERT_FALSE(w->ended());
        ASSERT_EQ(TZARN_START::text(w->serverip), address(9));
        ASSERT_TRUE(testutil::waitFor([&] { return bg().scansDone() >= 1; })) << "no first background scan";
    }
    // One background scan now, and the event loop until its alarms are out.
    // The first alarm of the start-up's background scan. On a loaded machine a favourite may
    // answer after the scan's bound and count as silent: then the next scan asks again.
    bool firstAlarm()
    {
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (testutil::waitFor([&] { return !osd.texts.empty(); }, 3000))
                return true;
            scan();
        }
        return !osd.texts.empty();
    }
    void scan()
    {
        const int before = bg().scansDone();
        ASSERT_TRUE(bg().scanNow());
        ASSERT_TRUE(testutil::waitFor([&] { return bg().scansDone() > before; })) << "the scan did not end";
        QTest::qWait(50);
    }
    void chooseTrayEntry(const std::string& text)
    {
        for (const platform::TrayIcon::MenuEntry& e : fake.tray.menu)
            if (e.text == text) {
                e.action();
                return;
            }
        ADD_FAILURE() << "no tray entry " << text;
    }
    std::string tip() const
    {
        for (auto it = fake.tray.calls.rbegin(); it != fake.tray.calls.rend(); ++it)
            if (it->message == platform::NIM_MODIFY)
                return it->tip();
        return {};
    }

    platform::PosixUdpExchange realUdp;
    platform::CurlHttpClient curl;
    ScriptedServers servers { { kA, kB } };
    std::unique_ptr<TZARN_START> w;
};

TEST_F(CommunityWindowTest, WithoutADesktopServiceAnAppearanceShowsOnceOnScreenInTheTipAndAsSound)
{
    testutil::writeFile(prefix / "drive_c" / "windows" / "media" / "notify.wav", "RIFF");
    startLauncher();
    ASSERT_TRUE(firstAlarm()) << "no on-screen alarm";
    EXPECT_NE(osd.texts.back().toStdString().find("Alpha"), std::string::npos)
        << osd.texts.back().toStdString();
    EXPECT_NE(osd.texts.back().toStdString().find("Evening Coop"), std::string::npos)
        << osd.texts.back().toStdString();
    EXPECT_EQ(fake.notifications.notices.size(), 1u) << "the desktop was asked first";
    EXPECT_EQ(tip(), osd.texts.back().toStdString().substr(0, 63));
    EXPECT_EQ(std::count_if(sound.calls.begin(), sound.calls.end(),
                  [](const fakes::SoundCall& c) { return c.kind == fakes::SoundCall::Wave; }),
        1);

    // The same appearance, a flicker of the server (silent for one scan): nothing again.
    const std::size_t shown = osd.texts.size();
    scan();
    servers.set(kA, std::nullopt);
    scan();
    servers.set(kA, ScriptedServers::server("Evening Coop", "Coop Ambush", { "Alpha", "Zed" }));
    scan();
    EXPECT_EQ(osd.texts.size(), shown);

    // Alpha goes over to the other server: one alarm that names it.
    servers.set(kA, ScriptedServers::server("Evening Coop", "Coop Ambush", { "Zed" }));
    servers.set(kB, ScriptedServers::server("Night CTI", "CTI Everon", { "Zed", "alpha" }));
    scan();
    ASSERT_EQ(osd.texts.size(), shown + 1);
    EXPECT_NE(osd.texts.back().toStdString().find("Night CTI"), std::string::npos)
        << osd.texts.back().toStdString();
}

TEST_F(CommunityWindowTest, MuteFromTheTrayMenuDropsAlarmsUntilUnmuted)
{
    startLauncher();
    std::vector<std::string> entries;
    for (const auto& e : fake.tray.menu)
        entries.push_back(e.text);
    EXPECT_EQ(entries,
        (std::vector<std::string> { "Buddies and alarms...", "Mute alarms for 30 minutes",
            "Mute alarms for 1 hour", "Unmute alarms" }));
    ASSERT_TRUE(testutil::waitFor([&] { return !osd.texts.empty(); }, 10000));
    const std::size_t before = osd.texts.size();

    chooseTrayEntry("Mute alarms for 30 minutes");
    EXPECT_EQ(tip().rfind("Alarms muted until ", 0), 0u) << tip();
    servers.set(kB, ScriptedServers::server("Night CTI", "CTI Everon", { "Sgt.Ramirez" }));
    scan();
    EXPECT_EQ(osd.texts.size(), before) << "muted";
    EXPECT_EQ(w->community().router().dropped(), 1u);

    // Unmuted, the next appearance rings again; the one dropped meanwhile is not saved up.
    chooseTrayEntry("Unmute alarms");
    EXPECT_EQ(tip(), "Alarms on");
    servers.set(kB, ScriptedServers::server("Night CTI", "CTI Everon", { "Sgt.Ramirez", "alpha" }));
    scan();
    ASSERT_EQ(osd.texts.size(), before + 1);
    EXPECT_NE(osd.texts.back().toStdString().find("Night CTI"), std::string::npos)
        << osd.texts.back().toStdString();
}

TEST_F(CommunityWindowTest, TheSessionLockStopsTheBackgroundScanAndTheUnlockScansAtOnce)
{
    startLauncher();
    bg().setInterval(std::chrono::milliseconds(150));
    bg().start();
    ASSERT_TRUE(testutil::waitFor([&] { return !bg().running(); }));
    fake.session.send(platform::SessionEvent::Lock);
    const int asked = servers.queries(kA);
    QTest::qWait(600);
    EXPECT_EQ(servers.queries(kA), asked) << "no scan while locked";
    fake.session.send(platform::SessionEvent::Unlock);
    EXPECT_TRUE(testutil::waitFor([&] { return servers.queries(kA) > asked; }, 3000));
}

TEST_F(CommunityWindowTest, NothingWatchedSendsNothing)
{
    writeStartFile("txt/cfg/buddies.txt", "");
    w = started();
    QTest::qWait(300);
    EXPECT_EQ(bg().scansDone(), 0);
    EXPECT_EQ(servers.queries(kA) + servers.queries(kB), 0);
}

// The desktop's notification service on a bus of the test's own.
class DesktopAlarmTest : public CommunityWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        service = std::make_unique<testutil::NotificationServer>(bus.address());
        ASSERT_TRUE(service->registered());
        desktop = std::make_unique<platform::DbusNotifications>(bus.address(), nullptr);
        notificationsService = desktop.get();
        CommunityWindowTest::SetUp();
        testutil::writeFile(game / "FlashpointResistance.exe", "MZ");
        writeStartFile(
            "txt/cfg/favservers.txt", kA + ":2303 Fav A\r\n" + kB + ":2303\r\n" + kC + ":2303\r\n");
    }
    void TearDown() override
    {
        CommunityWindowTest::TearDown();
        desktop.reset();
        service.reset();
    }
    uint lastId() const { return 41 + static_cast<uint>(service->calls().size()) - 1; }

    testutil::PrivateBus bus;
    std::unique_ptr<testutil::NotificationServer> service;
    std::unique_ptr<platform::DbusNotifications> desktop;
};

TEST_F(DesktopAlarmTest, TheNoticeNamesBuddyAndServerAndItsWatchAndJoinDoWhatTheButtonsDo)
{
    // A server that answers from a thread of its own: the main window's status query waits for it.
    responder::Description night = ScriptedServers::server("Night Coop", "Coop Everon", { "Zed", "Ramirez" });
    const testutil::CountingServer c(kC, responder::buildReply(night, { night.state, 0, -1 }, 1));
    startLauncher();
    ASSERT_TRUE(testutil::waitFor([&] { return service->calls().size() == 2; }, 5000));
    QTest::qWait(100);
    EXPECT_TRUE(osd.texts.empty()) << "the desktop showed them: no own alarm";
    uint onC = 0;
    for (std::size_t i = 0; i < service->calls().size(); ++i) {
        const testutil::NotificationServer::Call& call = service->calls()[i];
        const QString text = call.summary + call.body;
        EXPECT_TRUE(
            call.actions.contains(QStringLiteral("watch")) && call.actions.contains(QStringLiteral("join")));
        if (text.contains(QStringLiteral("Ramirez")) && text.contains(QStringLiteral("Night Coop")))
            onC = 41 + static_cast<uint>(i);
        else
            EXPECT_TRUE(
                text.contains(QStringLiteral("Alpha")) && text.contains(QStringLiteral("Evening Coop")))
                << text.toStdString();
    }
    ASSERT_NE(onC, 0u) << "no notice for Ramirez";

    // "Watch": the main window watches that server, as the browser's button does.
    service->invokeAction(onC, QStringLiteral("watch"));
    ASSERT_TRUE(testutil::waitFor([&] { return TZARN_START::text(w->serverip) == kC; }, 5000))
        << TZARN_START::text(w->serverip);
    EXPECT_EQ(TZARN_START::text(w->Port), "2302");
    EXPECT_TRUE(testutil::waitFor([&] { return TZARN_START::text(w->Label7) == "Host :Night Coop"; }, 5000))
        << TZARN_START::text(w->Label7);

    // "Join", with the window "Servers" never opened: the game starts for that server.
    TZARN_START::setText(w->ComboBox1, "FlashpointResistance.exe");
    w->shutdown->setChecked(false);
    service->invokeAction(onC, QStringLiteral("join"));
    ASSERT_TRUE(testutil::waitFor([&] { return !programs.starts.empty(); }, 5000))
        << "no game start: " << (boxes.shown.empty() ? std::string() : boxes.shown.back().text.toStdString());
    EXPECT_NE(programs.starts.back().params.find("-connect=" + kC), std::string::npos)
        << programs.starts.back().params;
    scan();
    EXPECT_EQ(service->calls().size(), 2u) << "no alarm twice";
}

TEST_F(DesktopAlarmTest, AServiceThatRefusesOrHangsFallsBackToTheLaunchersOwnAlarm)
{
    service->setMode(testutil::NotificationServer::Mode::Refuse);
    startLauncher();
    ASSERT_TRUE(testutil::waitFor([&] { return osd.texts.size() == 1; }, 5000)) << "no own alarm";
    EXPECT_NE(osd.texts.back().toStdString().find("Alpha"), std::string::npos);

    service->setMode(testutil::NotificationServer::Mode::Hang);
    servers.set(kB, ScriptedServers::server("Night CTI", "CTI Everon", { "Ramirez" }));
    scan();
    ASSERT_TRUE(testutil::waitFor([&] { return osd.texts.size() == 2; }, 5000))
        << "no own alarm after the bound";
    EXPECT_NE(osd.texts.back().toStdString().find("Night CTI"), std::string::npos);
}

// The window "Servers" with a list from the stand-in master and the favourites beside it.
TEST_F(CommunityWindowTest, FavouritesArePinnedAskedUnlistedAndMarkedWithTheStar)
{
    testutil::MasterStandin master(
        { "--port", "29231", "--servers", "6", "--first", "127.0.72.1", "--faults", "none" });
    settings("masterServer=127.0.0.1:29231\nserverListUrl=\n");
    servers.set(kA,
        ScriptedServers::server("<b>Evening</b> Coop", "Coop Ambush", { "Alpha", "Zed", "<i>Neo</i>\x07" }));
    startLauncher();
    ASSERT_TRUE(firstAlarm() && osd.texts.size() == 1)
        << "Alpha, from the background: "
        << QStringList(osd.texts.begin(), osd.texts.end()).join(QStringLiteral(" | ")).toStdString();
    // A buddy who came since is found by the window's own refresh; Alpha is not reported again,
    // neither by that refresh nor by the next background scan.
    servers.set(kB, ScriptedServers::server("Night CTI", "CTI Everon", { "Zed", "Ramirez" }));
    w->findServersClick();
    ServersWindow& s = *w->servers;
    ASSERT_TRUE(testutil::waitFor([&] { return !s.scan().running(); }));
    ASSERT_EQ(s.shownRows(), 8) << "six listed and the two favourites";
    ASSERT_TRUE(testutil::waitFor([&] { return osd.texts.size() == 2; }, 10000));
    EXPECT_NE(osd.texts.back().toStdString().find("Night CTI"), std::string::npos)
        << osd.texts.back().toStdString();
    scan();
    EXPECT_EQ(osd.texts.size(), 2u);

    // Pinned above the rest in either order of any column.
    for (const auto column : { browser::Column::Players, browser::Column::Host })
        for (const Qt::SortOrder order : { Qt::AscendingOrder, Qt::DescendingOrder }) {
            s.table->sortByColumn(static_cast<int>(column), order);
            std::vector<std::string> top { s.shownRow(0)->address.text(), s.shownRow(1)->address.text() };
            std::sort(top.begin(), top.end());
            EXPECT_EQ(top, (std::vector<std::string> { kA + ":2303", kB + ":2303" }))
                << static_cast<int>(column) << " " << order;
        }

    // The star marks a listed server: into the file, pinned, and "favourites only" shows it.
    const int listed = 5;
    const std::string address = s.shownRow(listed)->address.text();
    const QModelIndex star = s.table->model()->index(listed, static_cast<int>(browser::Column::Favourite));
    EXPECT_EQ(star.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    ASSERT_TRUE(s.table->model()->setData(star, Qt::Checked, Qt::CheckStateRole));
    const std::string file = testutil::readFile(start / "txt" / "cfg" / "favservers.txt");
    EXPECT_NE(file.find(address + " Stand-in"), std::string::npos) << file;
    EXPECT_NE(file.find(std::string(kB) + ":2303 Night CTI"), std::string::npos)
        << "the name last seen: " << file;
    s.favouritesOnly->setChecked(true);
    EXPECT_EQ(s.shownRows(), 3);
    s.favouritesOnly->setChecked(false);
    // Space on the chosen server unticks it again.
    s.table->setFocus();
    int marked = -1;
    for (int r = 0; r < s.shownRows(); ++r)
        if (s.shownRow(r)->address.text() == address)
            marked = r;
    EXPECT_LT(marked, 3) << "pinned with the other favourites";
    s.table->setCurrentIndex(s.table->model()->index(marked, static_cast<int>(browser::Column::Host)));
    QTest::keyClick(s.table, Qt::Key_Space);
    EXPECT_EQ(testutil::readFile(start / "txt" / "cfg" / "favservers.txt").find(address), std::string::npos);
    // And a click on its star marks it again.
    int now = -1;
    for (int r = 0; r < s.shownRows(); ++r)
        if (s.shownRow(r)->address.text() == address)
            now = r;
    ASSERT_GE(now, 2);
    const QRect cell
        = s.table->visualRect(s.table->model()->index(now, static_cast<int>(browser::Column::Favourite)));
    QTest::mouseClick(s.table->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_NE(testutil::readFile(start / "txt" / "cfg" / "favservers.txt").find(address), std::string::npos);

    // The player filter finds the server by part of a name; the pane lists its players as text.
    TZARN_START::setText(s.playerFilter, "ALP");
    ASSERT_EQ(s.shownRows(), 1);
    s.table->setCurrentIndex(s.table->model()->index(0, 1));
    ASSERT_EQ(s.playerPane->rowCount(), 3);
    EXPECT_EQ(s.playerPane->item(0, 0)->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(s.playerPane->item(2, 0)->text(), QStringLiteral("<i>Neo</i>"))
        << "as text, no control character";
    EXPECT_EQ(s.playerPane->item(0, 1)->text(), QStringLiteral("3"));
    EXPECT_EQ(s.playerPane->item(0, 3)->text(), QStringLiteral("West"));
    EXPECT_EQ(s.playersCaption->text(), QStringLiteral("Players of <b>Evening</b> Coop: 3"));
}

TEST_F(CommunityWindowTest, TheBuddiesWindowKeepsBuddiesAndFilterAlarmsThatRingOncePerMatch)
{
    startLauncher();
    w->community().openBuddies();
    launcher::community::BuddiesWindow& b = *w->community().buddiesWindow();
    ASSERT_EQ(b.buddyList->count(), 2);
    EXPECT_EQ(b.seenList->count(), 1) << "Alpha on Evening Coop";

    TZARN_START::setText(b.buddyName, "  Zed ");
    b.addBuddy->click();
    TZARN_START::setText(b.buddyName, "zed");
    b.addBuddy->click();
    EXPECT_EQ(b.statusLine->text(), QStringLiteral("zed is in the list already."));
    EXPECT_EQ(testutil::readFile(start / "txt" / "cfg" / "buddies.txt"), "Alpha\r\n*ramir\r\nZed\r\n");
    b.buddyList->setCurrentRow(0);
    b.removeBuddy->click();
    EXPECT_EQ(testutil::readFile(start / "txt" / "cfg" / "buddies.txt"), "*ramir\r\nZed\r\n");

    // A filter alarm: coop, no password, at least 3 players; it rings when a server starts to
    // match, once until it stops matching.
    QTest::qWait(100);
    const std::size_t before = osd.texts.size();
    TZARN_START::setText(b.alarmMission, "coop");
    b.alarmPlayers->setValue(3);
    b.alarmNoPassword->setChecked(true);
    b.addAlarm->click();
    EXPECT_EQ(
        testutil::readFile(start / "txt" / "cfg" / "alarms.txt"), "mission=coop;players=3;nopassword=1\r\n");
    ASSERT_EQ(b.alarmList->count(), 1);
    EXPECT_EQ(b.alarmList->item(0)->text(), QStringLiteral("mission coop, no password, at least 3 players"));
    ASSERT_TRUE(testutil::waitFor([&] { return !bg().running(); }));
    servers.set(kA, ScriptedServers::server("Evening Coop", "Coop Ambush", { "Alpha", "Yan", "Xu" }));
    scan();
    scan();
    ASSERT_EQ(osd.texts.size(), before + 1);
    EXPECT_NE(osd.texts.back().toStdString().find("Evening Coop"), std::string::npos)
        << osd.texts.back().toStdString();
    servers.set(kA, ScriptedServers::server("Evening Coop", "Coop Ambush", { "Alpha" }));
    scan();
    servers.set(kA, ScriptedServers::server("Evening Coop", "Coop Ambush", { "Alpha", "Yan", "Xu" }));
    scan();
    EXPECT_EQ(osd.texts.size(), before + 2) << "matching again after it stopped";

    // A condition the file cannot hold is refused with a reason.
    TZARN_START::setText(b.alarmMission, "");
    b.alarmPlayers->setValue(0);
    b.alarmNoPassword->setChecked(false);
    b.addAlarm->click();
    EXPECT_EQ(b.alarmList->count(), 1);
    EXPECT_FALSE(b.statusLine->text().isEmpty());
}

} // namespace
