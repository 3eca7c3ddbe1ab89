// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher window set up for the watched-server operations: a temporary start folder and
// Wine prefix, every other service as a fake (FakeServices), and the real UDP exchange against
// status responders on loopback addresses.
#pragma once

#include "fake_services.h"
#include "launcher/tzarn_start.h"
#include "monitor_responder.h"
#include "platform/paths.h"
#include "platform/udp.h"
#include "test_utils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

class MonitorWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        start = root.path() / "start";
        prefix = root.path() / "prefix";
        fs::create_directories(start / "txt" / "cfg");
        fs::create_directories(prefix / "drive_c" / "Games" / "OFP");
        fs::create_directories(prefix / "drive_c" / "windows" / "media");
        // The tray icon pictures that every refresh shows, as the shipped start folder has them.
        for (const auto& icon : fs::directory_iterator(fs::path(ZARN_SOURCE_DIR) / "data" / "txt"))
            if (icon.path().extension() == ".ico")
                fs::copy_file(icon.path(), start / "txt" / icon.path().filename());
        previousDir = fs::current_path();
        fs::current_path(start);
        registry.set(platform::Hive::LocalMachine, "Software\\Codemasters\\Operation Flashpoint", "MAIN",
            "C:\\Games\\OFP");

        platform::Services s = fake.services();
        s.udp = &udp;
        s.http = httpClient;
        w = std::make_unique<TZARN_START>(s);
        // What the start-up would have put there.
        TZARN_START::setText(w->startdir, start.string());
        TZARN_START::setText(w->path, "C:\\Games\\OFP");
        w->state().windowsfolder = (prefix / "drive_c" / "windows").string();
        w->state().beepfrequency = "1000";
        w->state().beepduration = "3000";
        w->connectRestoreWaitMs = 0;
    }
    void TearDown() override
    {
        w.reset();
        std::filesystem::current_path(previousDir);
    }

    void watch(const std::string& host) { TZARN_START::setText(w->serverip, host); }
    // Sets a box without running its click action, as a state the window is already in.
    static void preset(QCheckBox* box, bool on)
    {
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    }
    void addNotifyWave() { testutil::writeFile(notifyWave(), "RIFF"); }
    std::filesystem::path notifyWave() const
    {
        return prefix / "drive_c" / "windows" / "media" / "notify.wav";
    }

    static std::string label(const QLabel* l) { return TZARN_START::text(l); }
    std::vector<std::string> playerLines() const
    {
        const QStringList lines = w->playernames->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        std::vector<std::string> out;
        for (const QString& l : lines)
            out.push_back(l.toStdString());
        return out;
    }

    testutil::TempDir root;
    std::filesystem::path start;
    std::filesystem::path prefix;
    std::filesystem::path previousDir;
    fakes::FakeServices fake { root.path() / "prefix" };
    std::unique_ptr<platform::PathResolver>& paths = fake.paths;
    fakes::FakeRegistry& registry = fake.registry;
    fakes::FakeMessageBoxes& boxes = fake.boxes;
    fakes::FakePrograms& programs = fake.programs;
    fakes::FakeGameProbe& probe = fake.probe;
    fakes::FakeSound& sound = fake.sound;
    fakes::FakeDesktopText& osd = fake.osd;
    // The HTTP client the window gets; a fake unless a test hands in a real one.
    platform::HttpClient* httpClient = &fake.http;
    // The real exchange, against responders on loopback.
    platform::PosixUdpExchange udp;
    std::unique_ptr<TZARN_START> w;
};
