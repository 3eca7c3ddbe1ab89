// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher window with a game folder of a few mods, a start folder whose servers.ini points
// the browser at loopback only, and the project's stand-in master with its stand-in servers.
#pragma once

#include "fake_services.h"
#include "launcher/browser/ui/tservers.h"
#include "launcher/tzarn_start.h"
#include "platform/http.h"
#include "platform/paths.h"
#include "platform/udp.h"
#include "test_utils.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace testutil {

// zarn-master-standin for one test; ends with the object.
class MasterStandin {
public:
    explicit MasterStandin(const std::vector<std::string>& arguments)
    {
        QStringList args;
        for (const std::string& a : arguments)
            args << QString::fromStdString(a);
        process_.setProgram(QStringLiteral(ZARN_BIN_DIR "/zarn-master-standin"));
        process_.setArguments(QStringList { QStringLiteral("--lifetime"), QStringLiteral("120") } + args);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(5000))
            throw std::runtime_error("the stand-in master did not start");
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(5000))
                throw std::runtime_error("the stand-in master is not listening");
        const QByteArray line = process_.readLine();
        if (!line.startsWith("listening"))
            throw std::runtime_error("the stand-in master said: " + line.toStdString());
    }
    ~MasterStandin()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }

private:
    QProcess process_;
};

// Runs the event loop until done() holds or ms have passed.
inline bool waitFor(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(2);
    }
    return true;
}

} // namespace testutil

class BrowserWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        start = root.path() / "start";
        prefix = root.path() / "prefix";
        game = prefix / "drive_c" / "Games" / "OFP";
        fs::create_directories(start / "txt" / "cfg");
        for (const char* mod : { "@ECP/addons", "@CSLA/dta", "Res/addons" })
            fs::create_directories(game / mod);
        for (const auto& icon : fs::directory_iterator(fs::path(ZARN_SOURCE_DIR) / "data" / "txt"))
            if (icon.path().extension() == ".ico")
                fs::copy_file(icon.path(), start / "txt" / icon.path().filename());
        previousDir = fs::current_path();
        fs::current_path(start);
        registry.set(platform::Hive::LocalMachine, "Software\\Codemasters\\Operation Flashpoint", "MAIN",
            "C:\\Games\\OFP");
        // Nothing but loopback, whatever a test forgets to set.
        settings("masterServer=\nserverListUrl=\n");

        platform::Services s = fake.services();
        s.udp = &udp;
        s.http = &http;
        w = std::make_unique<TZARN_START>(s);
        TZARN_START::setText(w->startdir, start.string());
        w->state().windowsfolder = (prefix / "drive_c" / "windows").string();
        w->state().beepfrequency = "1000";
        w->state().beepduration = "3000";
        w->connectRestoreWaitMs = 0;
        w->pcspeaker->setChecked(false);
        w->suchen(); // the mod list: @CSLA, @ECP
    }
    void TearDown() override
    {
        w.reset();
        std::filesystem::current_path(previousDir);
    }

    void settings(const std::string& ini) { testutil::writeFile(start / "txt" / "cfg" / "servers.ini", ini); }
    TServers& open()
    {
        w->findServersClick();
        return *w->servers;
    }
    // Opens the window and waits for its scan to end.
    TServers& scanned()
    {
        TServers& s = open();
        EXPECT_TRUE(testutil::waitFor([&] { return !s.scan().running(); })) << "the scan did not end";
        return s;
    }
    static std::string status(const TServers& s) { return s.statusLine->text().toStdString(); }
    // The table row of the server at address, or -1.
    static int shownIndex(const TServers& s, const std::string& address)
    {
        for (int r = 0; r < s.shownRows(); ++r)
            if (s.shownRow(r)->address.text() == address)
                return r;
        return -1;
    }

    testutil::TempDir root;
    std::filesystem::path start;
    std::filesystem::path prefix;
    std::filesystem::path game;
    std::filesystem::path previousDir;
    // Every service a fake but UDP and HTTP, which talk to the stand-ins on loopback.
    fakes::FakeServices fake { root.path() / "prefix" };
    std::unique_ptr<platform::PathResolver>& paths = fake.paths;
    fakes::FakeRegistry& registry = fake.registry;
    fakes::FakeMessageBoxes& boxes = fake.boxes;
    fakes::FakePrograms& programs = fake.programs;
    fakes::FakeGameProbe& probe = fake.probe;
    fakes::FakeSound& sound = fake.sound;
    fakes::FakeDesktopText& osd = fake.osd;
    platform::PosixUdpExchange udp;
    platform::CurlHttpClient http;
    std::unique_ptr<TZARN_START> w;
};
