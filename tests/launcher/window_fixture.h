// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher window in a temporary start folder, with a Wine prefix whose drive C holds the
// game folder, and fakes for message boxes, program starts, the game probe and HTTP.
#pragma once

#include "fake_gameprobe.h"
#include "fake_messageboxes.h"
#include "fake_programs.h"
#include "fake_osd.h"
#include "fake_registry.h"
#include "fake_sound.h"
#include "launcher/tzarn_start.h"
#include "platform/http.h"
#include "platform/paths.h"
#include "platform/udp.h"
#include "test_utils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Answers every request with a set body, or fails; records the URLs.
class ScriptedHttp : public platform::HttpClient {
public:
    platform::HttpResponse get(const std::string& url, const platform::HttpOptions& options,
                               const std::function<bool(std::uint64_t, std::uint64_t)>& = {}) override;
    std::vector<std::string> urls;
    platform::HttpOptions lastOptions;
    std::string body = "4.0.5.3\n";
    bool fail = false;
};

// The watched server never answers; nothing leaves the machine.
class SilentUdp : public platform::UdpExchange {
public:
    std::string exchange(const std::string& host, int port, const std::string& request, int) override
    {
        sent.push_back(host + ":" + std::to_string(port) + " " + request);
        return {};
    }
    std::vector<std::string> sent;
};

class LauncherWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<TZARN_START> makeWindow();
    // A window whose start-up has run.
    std::unique_ptr<TZARN_START> started();

    // A mod folder of the game folder holding the subfolder sub.
    void addMod(const std::string& name, const std::string& sub = "addons");
    void writeStartFile(const std::string& relative, const std::string& bytes);
    bool startFileExists(const std::string& relative) const;
    // The tray picture the start-up's last steps load.
    void addTrayIcon();
    void setUpdateAddress(const std::string& url, const std::string& extra = {});

    testutil::TempDir root;
    std::filesystem::path start;
    std::filesystem::path prefix;
    std::filesystem::path game;
    std::filesystem::path previousDir;

    fakes::FakeRegistry registry;
    fakes::FakeMessageBoxes boxes;
    fakes::FakePrograms programs;
    fakes::FakeGameProbe probe;
    ScriptedHttp http;
    SilentUdp udp;
    fakes::FakeSound sound;
    fakes::FakeDesktopText osd;
    std::unique_ptr<platform::PathResolver> paths;
    platform::HttpClient* httpClient = &http;
    platform::Registry* registryService = &registry;
    platform::ProgramStarter* starter = &programs;
};

inline constexpr char kGameKey[] = "Software\\Codemasters\\Operation Flashpoint";
