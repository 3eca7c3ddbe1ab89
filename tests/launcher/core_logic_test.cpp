// SPDX-License-Identifier: GPL-3.0-or-later
#include "fake_locales.h"
#include "fake_registry.h"
#include "platform/errors.h"
#include "settings/serversettings.h"
#include "settings/startup.h"
#include "test_utils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace launcher;

TEST(StartupTexts, ChangelogLinesEndWithLineFeedThenCarriageReturn)
{
    EXPECT_EQ(changelogText({ "A", "B" }), "A\n\rB\n\r");
    EXPECT_EQ(changelogText({}), "");
}

TEST(StartupTexts, VersionPrompt)
{
    struct Case {
        std::string body;
        std::optional<std::string> prompt;
    };
    const Case cases[] = {
        { "4.0.5.3\n", std::nullopt }, { "4.0.6.0\n", "v4.0.6.0 available\n\rStart the updater?" },
        { "4.0.5.3", "v4.0.5. available\n\rStart the updater?" },
        { "4.0.5.3\r\n", "v4.0.5.3\r available\n\rStart the updater?" },
        { "", "v available\n\rStart the updater?" },
        { "4.0.5.3\n\n", "v4.0.5.3\n available\n\rStart the updater?" },
        { "4.1 ž", "v4.1  available\n\rStart the updater?" }, // the last character is two bytes of UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(newVersionPrompt(c.body, "4.0.5.3"), c.prompt) << c.body;
}

TEST(StartupTexts, OnlyHttpsAddressesAreRequested)
{
    EXPECT_FALSE(versionUrl("").has_value());
    EXPECT_EQ(versionUrl("https://u.example/zarn/"), "https://u.example/zarn/version.txt");
    EXPECT_TRUE(isHttpsUrl("HTTPS://127.0.0.1:1/version.txt"));
    EXPECT_FALSE(isHttpsUrl("http://127.0.0.1/version.txt"));
    EXPECT_FALSE(isHttpsUrl("file:///etc/passwd"));
    EXPECT_FALSE(isHttpsUrl("https://"));
}

TEST(ServerSettingsFile, GameInstallSettings)
{
    EXPECT_EQ(parseServerSettings("").gameRunner, "steam");
    const ServerSettings s
        = parseServerSettings("Game = steam:/home/p/Steam/steamapps/common/ARMA Cold War Assault\r\n"
                              "gameFolder=/home/p/Games/My CWA \n"
                              "GameRunner=Proton\n");
    EXPECT_EQ(s.game, "steam:/home/p/Steam/steamapps/common/ARMA Cold War Assault");
    EXPECT_EQ(s.gameFolder, "/home/p/Games/My CWA");
    EXPECT_EQ(s.gameRunner, "proton");
    EXPECT_EQ(parseServerSettings("gameRunner=lutris\n").gameRunner, "steam");
}

TEST(ServerSettingsFile, SettingOneKeyKeepsEveryOtherLine)
{
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        { "empty", "", "game=steam:/g\n" },
        { "added, line ends kept", "# mine\r\nmasterServer=\r\n",
            "# mine\r\nmasterServer=\r\ngame=steam:/g\r\n" },
        { "no final line end", "codePage=1250", "codePage=1250\ngame=steam:/g\n" },
        { "replaced in place", "a=1\r\n GAME = wine:/old \r\nb=2\r\n", "a=1\r\ngame=steam:/g\r\nb=2\r\n" },
        { "later duplicates dropped", "game=x\n# game=comment\ngame=y\n", "game=steam:/g\n# game=comment\n" },
    };
    for (const Case& c : cases) {
        const std::string after = withServerSetting(c.before, "game", "steam:/g");
        EXPECT_EQ(after, c.after) << c.name;
        EXPECT_EQ(parseServerSettings(after).game, "steam:/g") << c.name;
    }
}

// Keeping one setting never costs the others: a file that stands there but cannot be read
// (no regular file, no access) is left as it is and the write is refused.
TEST(ServerSettingsFile, AnUnreadableFileIsNotReplacedByOneSetting)
{
    testutil::TempDir dir;
    const std::filesystem::path folder = dir.path() / "servers.ini";
    std::filesystem::create_directory(folder);
    EXPECT_THROW(writeServerSetting(folder, "game", "steam:/g"), platform::IoError);
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    const std::filesystem::path fifo = dir.path() / "fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(writeServerSetting(fifo, "game", "steam:/g"), platform::IoError);
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);

    const std::filesystem::path fresh = dir.path() / "fresh.ini";
    writeServerSetting(fresh, "game", "steam:/g");
    EXPECT_EQ(testutil::readFile(fresh), "game=steam:/g\n");
}

TEST(ServerSettingsFile, ReadsKeysAndKeepsDefaults)
{
    const ServerSettings s = parseServerSettings("# update server\r\n"
                                                 "  UpdateBaseUrl = https://u.example/zarn/ \r\n"
                                                 "updateCaFile=txt\\cfg\\ca.pem\n"
                                                 "updateTimeoutMs=2500\n"
                                                 "shoutboxFileUrl=https://s.example/box.txt\n"
                                                 "CodePage = 1250\n"
                                                 "no equals sign here\n");
    EXPECT_EQ(s.updateBaseUrl, "https://u.example/zarn/");
    EXPECT_EQ(s.updateCaFile, "txt\\cfg\\ca.pem");
    EXPECT_EQ(s.updateTimeoutMs, 2500);
    EXPECT_EQ(s.shoutboxFileUrl, "https://s.example/box.txt");
    EXPECT_EQ(s.shoutboxPostUrl, "");
    EXPECT_EQ(parseServerSettings("updateTimeoutMs=soon\n").updateTimeoutMs, 10000);
    EXPECT_EQ(s.codePage, 1250);
    EXPECT_EQ(parseServerSettings("codePage=cp1251\n").codePage, std::nullopt);
    EXPECT_EQ(parseServerSettings("codePage=\n").codePage, std::nullopt);

    // The server browser's sources: the community's master by default, off when empty; the
    // master's time bound never above 10 s.
    EXPECT_EQ(s.masterServer, "master.ofpisnotdead.com:28900");
    EXPECT_EQ(s.serverListUrl, "https://master.ofpisnotdead.com/servers.txt");
    const ServerSettings off = parseServerSettings("masterServer=\nserverListUrl=\nmasterTimeoutMs=60000\n"
                                                   "masterEnctype=0\n");
    EXPECT_EQ(off.masterServer, "");
    EXPECT_EQ(off.serverListUrl, "");
    EXPECT_EQ(off.masterTimeoutMs, 10000);
    EXPECT_EQ(off.masterEnctype, 0);
    const ServerSettings local
        = parseServerSettings("MasterServer=127.0.0.1:28900\nmasterTimeoutMs=300\nmasterEnctype=2\n");
    EXPECT_EQ(local.masterServer, "127.0.0.1:28900");
    EXPECT_EQ(local.masterTimeoutMs, 300);
    EXPECT_EQ(local.masterEnctype, 3);

    testutil::TempDir dir;
    EXPECT_EQ(readServerSettings(dir.path() / "missing.ini").updateBaseUrl, "");
    // A FIFO in its place is not waited on: the programs start with the defaults.
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.ini").c_str(), 0600), 0);
    EXPECT_EQ(readServerSettings(dir.path() / "fifo.ini").masterServer, "master.ofpisnotdead.com:28900");
}

TEST(ServerSettings, TheCodePageReportSaysWhereTheCodePageComesFromAndHowWineIsStarted)
{
    testutil::TempDir dir;
    const auto ini = dir.path() / "servers.ini";
    fakes::FakeRegistry registry;
    registry.set(
        platform::Hive::LocalMachine, "System\\CurrentControlSet\\Control\\Nls\\Codepage", "ACP", "1252");
    const fakes::FakeLocales czech({ { "LANG", "cs_CZ.UTF-8" } }, { "cs_CZ.UTF-8", "ru_RU.UTF-8" });

    EXPECT_EQ(codePageReport(czech, registry, ini),
        "1250 (from the locale cs_CZ.UTF-8)\n"
        "The Wine prefix noted 1252 at its last run; Wine writes that anew from the locale of each run.\n");

    testutil::writeFile(ini, "codePage=1251\r\n");
    EXPECT_EQ(codePageReport(czech, registry, ini),
        "1251 (from codePage= in txt\\cfg\\servers.ini)\nWine programs start with LC_CTYPE=ru_RU.UTF-8\n"
        "The Wine prefix noted 1252 at its last run; Wine writes that anew from the locale of each run.\n");

    testutil::writeFile(ini, "codePage=1257\r\n");
    const std::string none = codePageReport(czech, registry, ini);
    EXPECT_NE(none.find("No locale of this system makes Wine use the code page 1257"), std::string::npos)
        << none;
}
