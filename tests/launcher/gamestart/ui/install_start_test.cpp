// SPDX-License-Identifier: GPL-3.0-or-later
// The game install through the real start-up: the game box, the caption, what each runner is
// asked to start for local play, Connect, auto-join and the dedicated server, the stuck cases
// and the choice among several installs.
#include "../../install/fake_home.h"
#include "recording_wine.h"
#include "window_fixture.h"

#include <QSignalBlocker>

#include <algorithm>

#include <cstdlib>

namespace fs = std::filesystem;
using namespace fakehome;

namespace {

// A PATH that holds only the given folder, for the length of a test.
class OnlyOnPath {
public:
    explicit OnlyOnPath(const fs::path& folder)
        : old_(testutil::getEnv("PATH"))
    {
        setenv("PATH", folder.c_str(), 1);
    }
    ~OnlyOnPath() { testutil::restoreEnv("PATH", old_); }
    OnlyOnPath(const OnlyOnPath&) = delete;
    OnlyOnPath& operator=(const OnlyOnPath&) = delete;

private:
    std::optional<std::string> old_;
};

std::string regValue(const std::string& key, const std::string& name, const std::string& value)
{
    return regFile(key, name, value);
}

class InstallStartTest : public LauncherWindowTest {
protected:
    void SetUp() override
    {
        LauncherWindowTest::SetUp();
        home = root.path() / "home";
        fs::create_directories(start / "txt" / "cfg");
        writeStartFile("no.update", "");
        addTrayIcon();
    }

    fs::path steamRoot() const { return home / ".local/share/Steam"; }
    // A recording stand-in for another program than wine (steam, flatpak).
    static testutil::RecorderOptions named(const std::string& program)
    {
        testutil::RecorderOptions o;
        o.name = program;
        return o;
    }
    fs::path flatpakRoot() const { return home / ".var/app/com.valvesoftware.Steam/.local/share/Steam"; }

    // Cold War Assault in the plain prefix (the 1.99 key), its player in user.reg.
    fs::path plainPrefixGame()
    {
        testutil::writeFile(prefix / "system.reg",
            regValue("Software\\Bohemia Interactive Studio\\ColdWarAssault", "MAIN", "C:\\CWA"));
        testutil::writeFile(prefix / "user.reg",
            regValue("Software\\Bohemia Interactive Studio\\ColdWarAssault", "Player Name", "Wined"));
        const fs::path cwa = prefix / "drive_c" / "CWA";
        program(cwa / "ColdWarAssault.exe");
        program(cwa / "OFPR_Server.exe");
        return cwa;
    }

    // Steam maps the game to a Proton of the player's own, whose script is tool/proton.
    void mapProton(const fs::path& root)
    {
        testutil::writeFile(root / "config/config.vdf",
            "\"InstallConfigStore\"\n{\n\"Software\"\n{\n\"Valve\"\n{\n\"Steam\"\n{\n\"CompatToolMapping\"\n{\n"
            "\"65790\"\n{\n\"name\" \"GE-Proton9\"\n}\n}\n}\n}\n}\n}\n");
        proton = root / "compatibilitytools.d/GE-Proton9";
        testutil::writeFile(
            proton / "toolmanifest.vdf", "\"manifest\"\n{\n\"commandline\" \"/proton %verb%\"\n}\n");
        testutil::writeFile(proton / "proton", "#!/bin/sh\n");
    }

    std::string title(const TZARN_START& w) const { return w.windowTitle().toStdString(); }
    static std::vector<std::string> boxItems(const TZARN_START& w)
    {
        std::vector<std::string> out;
        for (int i = 0; i < w.ComboBox1->count(); ++i)
            out.push_back(w.ComboBox1->itemText(i).toStdString());
        return out;
    }
    // A server that answered and a prepared join, as Connect finds them after a refresh.
    static void answered(TZARN_START& w, const std::string& server)
    {
        TZARN_START::setText(w.serverip, server);
        w.state().missionstate = "Waiting";
        w.state().serveranswered = 1;
        w.state().joinprepared = 1;
        w.state().localplay = 0;
        w.connectRestoreWaitMs = 0;
        const QSignalBlocker quiet(w.client);
        w.client->setChecked(true);
        const QSignalBlocker quietToo(w.shutdown);
        w.shutdown->setChecked(false);
        w.umwandeln();
    }
    static std::vector<std::string> env(const platform::LaunchPlan& plan)
    {
        std::vector<std::string> out;
        for (const auto& [name, value] : plan.environment)
            out.push_back(name + "=" + value);
        return out;
    }

    // The library that holds a Steam game folder (library/steamapps/common/<dir>).
    static fs::path steamLibraryOf(const fs::path& game)
    {
        return game.parent_path().parent_path().parent_path();
    }

    fs::path home;
    fs::path proton;
};

TEST_F(InstallStartTest, EachKindOfInstallFillsTheGameBoxAndTheCaptionAndStartsLocalPlayThroughItsRunner)
{
    testutil::TempDir tools;
    testutil::RecordingWine steam(tools.path(), named("steam"));
    testutil::RecordingWine flatpak(tools.path(), named("flatpak"));

    struct Case {
        const char* what;
        std::function<fs::path()> layOut; // the game folder
        const char* runner; // gameRunner=
        std::vector<std::string> box;
        const char* player;
        std::function<std::vector<std::string>(const fs::path& game)> argv; // empty: through wine
        std::vector<std::string> environment;
    } cases[] = {
        { "plain prefix, 1.99 key", [this] { return plainPrefixGame(); }, "steam", { "ColdWarAssault.exe" },
            "Wined", {}, {} },
        { "Steam, native root",
            [this] {
                return steamGame(
                    steamRoot(), "ARMA Cold War Assault", "ColdWarAssault.exe", false, "Steamer");
            },
            "steam", { "ColdWarAssault.exe" }, "Steamer",
            [&](const fs::path&) {
                return std::vector<std::string> { steam.program().string(), "-applaunch", "65790" };
            },
            {} },
        { "Steam in Flatpak, 2.01",
            [this] {
                return steamGame(flatpakRoot(), "ARMA Cold War Assault", "ArmAResistance.exe", false, "Flat");
            },
            "steam", { "ArmAResistance.exe" }, "Flat",
            [&](const fs::path&) {
                return std::vector<std::string> { flatpak.program().string(), "run",
                    "com.valvesoftware.Steam", "-applaunch", "65790" };
            },
            {} },
        { "Steam with gameRunner=proton",
            [this] {
                const fs::path game
                    = steamGame(steamRoot(), "ARMA Cold War Assault", "ColdWarAssault.exe", false, "Prot");
                program(game / "OperationFlashpoint.exe");
                mapProton(steamRoot());
                return game;
            },
            "proton", { "OperationFlashpoint.exe", "ColdWarAssault.exe" }, "Prot",
            [this](const fs::path& game) {
                return std::vector<std::string> { (proton / "proton").string(), "run",
                    (game / "OperationFlashpoint.exe").string() };
            },
            { "STEAM_COMPAT_DATA_PATH=" + (steamRoot() / "steamapps/compatdata/65790").string(),
                "STEAM_COMPAT_CLIENT_INSTALL_PATH=" + steamRoot().string(), "SteamAppId=65790",
                "SteamGameId=65790" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home);
        fs::remove(prefix / "system.reg");
        fs::remove(prefix / "user.reg");
        fs::create_directories(home);
        programs.starts.clear();
        programs.plans.clear();
        boxes.shown.clear();
        const fs::path game = c.layOut();
        writeStartFile(
            "txt/cfg/servers.ini", std::string("masterServer=\r\ngameRunner=") + c.runner + "\r\n");

        auto w = started();
        EXPECT_TRUE(boxes.errors().empty()) << boxes.errors().front().toStdString();
        EXPECT_EQ(boxItems(*w), c.box);
        EXPECT_EQ(title(*w), std::string("Zarn-Start v4.0.5.3b - ") + c.player);
        // The running-game check looks into the install's prefix (a Steam install's Proton prefix).
        EXPECT_EQ(probe.prefix, c.argv ? steamLibraryOf(game) / "steamapps/compatdata/65790/pfx" : prefix);

        const QSignalBlocker quiet(w->shutdown);
        w->shutdown->setChecked(false);
        w->ComboBox1->setCurrentIndex(0);
        w->ComboBox1Change(0);
        w->window->setChecked(true);
        w->Button1Click();
        if (!c.argv) {
            ASSERT_EQ(programs.starts.size(), 1u);
            EXPECT_EQ(programs.starts[0].file, (game / c.box[0]).string());
            EXPECT_EQ(programs.starts[0].dir, game.string());
            EXPECT_EQ(programs.starts[0].params, " -window");
            EXPECT_TRUE(programs.plans.empty());
        } else {
            ASSERT_EQ(programs.plans.size(), 1u);
            std::vector<std::string> argv = c.argv(game);
            argv.push_back("-window");
            EXPECT_EQ(programs.plans[0].argv, argv);
            EXPECT_EQ(programs.plans[0].workdir, game);
            EXPECT_EQ(env(programs.plans[0]), c.environment);
            EXPECT_TRUE(programs.starts.empty());
        }
    }
}

TEST_F(InstallStartTest, ConnectAutoJoinAndTheDedicatedServerOfASteamInstallGoThroughSteamAndItsProton)
{
    testutil::TempDir tools;
    testutil::RecordingWine steam(tools.path(), named("steam"));
    const fs::path game = steamGame(steamRoot(), "Cold War Assault");
    program(game / "ofpr_server.exe"); // the case the folder has on disk is kept
    mapProton(steamRoot());
    writeStartFile("txt/cfg/servers.ini", "masterServer=\r\n");
    auto w = started();
    ASSERT_EQ(boxItems(*w), std::vector<std::string> { "ColdWarAssault.exe" });
    w->ComboBox1->setCurrentIndex(0);
    w->ComboBox1Change(0);

    answered(*w, "127.0.0.10");
    w->Button11Click();
    ASSERT_EQ(programs.plans.size(), 1u);
    const std::vector<std::string> joined { steam.program().string(), "-applaunch", "65790",
        "-connect=127.0.0.10", "-port=2302" };
    EXPECT_EQ(programs.plans[0].argv, joined);
    EXPECT_EQ(programs.plans[0].workdir, game);

    // Auto-join: nobody else's favourite, not alone.
    answered(*w, "127.0.0.10");
    w->state().aloneflag = 0;
    w->TryAutoJoin();
    ASSERT_EQ(programs.plans.size(), 2u);
    EXPECT_EQ(programs.plans[1].argv, joined);

    // The dedicated server: Steam cannot start it, the game's Proton does.
    {
        const QSignalBlocker quiet(w->Server);
        w->Server->setChecked(true);
    }
    w->Button1Click();
    ASSERT_EQ(programs.plans.size(), 3u);
    const std::vector<std::string> server { (proton / "proton").string(), "run",
        (game / "ofpr_server.exe").string(), "-config=zarn_config.cfg", "-port=2302" };
    EXPECT_EQ(programs.plans[2].argv, server);
    EXPECT_EQ(programs.plans[2].workdir, game);
    EXPECT_EQ(env(programs.plans[2]).front(),
        "STEAM_COMPAT_DATA_PATH=" + (steamRoot() / "steamapps/compatdata/65790").string());
    EXPECT_TRUE(programs.starts.empty());
    EXPECT_TRUE(boxes.errors().empty());
}

TEST_F(InstallStartTest, StuckCasesSayWhatToDo)
{
    testutil::TempDir empty;
    OnlyOnPath noSteam(empty.path());
    struct Case {
        const char* what;
        std::function<void()> layOut;
        const char* runner;
        bool play; // the message comes with "Play locally"
        std::vector<std::string> said;
    } cases[] = {
        { "no install anywhere", [] {}, "steam", false,
            { "No game found. The launcher looked in:", ".local/share/Steam", "gameFolder=" } },
        { "Proton prefix not made yet, Steam runner",
            [this] { steamGame(steamRoot(), "ARMA Cold War Assault", "ColdWarAssault.exe", true); }, "steam",
            false, { "does not exist yet: start the game once from Steam, so that Steam makes its prefix" } },
        { "Proton prefix not made yet, Proton runner",
            [this] { steamGame(steamRoot(), "ARMA Cold War Assault", "ColdWarAssault.exe", true); }, "proton",
            false, { "start the game once from Steam, so that Steam makes its prefix" } },
        { "a list file that does not parse",
            [this] {
                steamGame(steamRoot());
                testutil::writeFile(
                    flatpakRoot() / "config/libraryfolders.vdf", "\"libraryfolders\"\n{\n\"0\"\n{\n");
            },
            "steam", false,
            { (flatpakRoot() / "config/libraryfolders.vdf").string(), "line", "still used" } },
        { "steam not on PATH", [this] { steamGame(steamRoot()); }, "steam", true,
            { "steam is not on PATH", "gameRunner=proton" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home);
        fs::create_directories(home);
        boxes.shown.clear();
        programs.plans.clear();
        registry.remove(platform::Hive::LocalMachine, kGameKey, "MAIN");
        c.layOut();
        writeStartFile(
            "txt/cfg/servers.ini", std::string("masterServer=\r\ngameRunner=") + c.runner + "\r\n");
        auto w = started();
        if (c.play) {
            EXPECT_TRUE(boxes.errors().empty());
            const QSignalBlocker quiet(w->shutdown);
            w->shutdown->setChecked(false);
            w->ComboBox1->setCurrentIndex(0);
            w->ComboBox1Change(0);
            w->Button1Click();
        }
        ASSERT_EQ(boxes.errors().size(), 1u);
        const std::string said = boxes.errors()[0].toStdString();
        for (const std::string& part : c.said)
            EXPECT_NE(said.find(part), std::string::npos) << part << " in: " << said;
        EXPECT_TRUE(programs.plans.empty());
    }
}

TEST_F(InstallStartTest, SeveralInstallsAreChosenOnceAndTheOptionsAndMarksStay)
{
    testutil::TempDir tools;
    testutil::RecordingWine steam(tools.path(), named("steam"));
    const fs::path plain = plainPrefixGame();
    const fs::path steamed = steamGame(steamRoot());
    for (const fs::path& g : { plain, steamed }) {
        fs::create_directories(g / "@alpha/addons");
        fs::create_directories(g / "@beta/addons");
    }
    writeStartFile("txt/cfg/servers.ini", "masterServer=\r\n");
    writeStartFile("txt/cfg/addons.txt", "0\r\n1\r\n");

    // The box lists both; the second line is picked.
    boxes.setNextChoice(1);
    auto w = started();
    const auto asked = [this] {
        return std::count_if(boxes.shown.begin(), boxes.shown.end(),
            [](const fakes::ShownBox& b) { return b.kind == fakes::ShownBox::Choice; });
    };
    ASSERT_EQ(asked(), 1);
    EXPECT_EQ(boxes.shown.back().caption, QStringLiteral("Which game?"));
    std::vector<std::string> offered;
    for (const QString& line : boxes.shown.back().items)
        offered.push_back(line.toStdString());
    ASSERT_EQ(offered.size(), 2u);
    for (const std::string& line : offered) // what, where, how it starts
        EXPECT_TRUE(line.find(steamed.string()) != std::string::npos
                ? line.starts_with("ColdWarAssault.exe in ")
                    && line.ends_with("(steam, starts through steam)")
                : line.starts_with("ColdWarAssault.exe in ")
                    && line.ends_with("(wine prefix, starts through wine)"))
            << line;
    const bool steamSecond = offered[1].find(steamed.string()) != std::string::npos;
    const fs::path picked = steamSecond ? steamed : plain;
    EXPECT_NE(offered[0].find(steamSecond ? plain.string() : steamed.string()), std::string::npos);
    EXPECT_NE(testutil::readFile(start / "txt/cfg/servers.ini").find("game="), std::string::npos);
    EXPECT_EQ(TZARN_START::text(w->path), picked.string());
    ASSERT_EQ(w->CheckListBox1->count(), 2);
    EXPECT_TRUE(w->mark(1));
    {
        const QSignalBlocker quiet(w->window);
        w->window->setChecked(true);
    }
    w->Speichern();
    w.reset();

    // The kept choice asks nothing; the other install is chosen by naming it.
    auto again = started();
    EXPECT_EQ(asked(), 1);
    EXPECT_TRUE(again->window->isChecked());
    EXPECT_TRUE(again->mark(1));
    const fs::path other = steamSecond ? plain : steamed;
    const std::string kind = steamSecond ? "wine-prefix:" : "steam:";
    writeStartFile("txt/cfg/servers.ini", "masterServer=\r\ngame=" + kind + other.string() + "\r\n");
    again.reset();
    auto switched = started();
    EXPECT_EQ(asked(), 1);
    EXPECT_TRUE(switched->window->isChecked()) << "options stay across the switch";
    EXPECT_TRUE(switched->mark(1)) << "marks stay across the switch";
    EXPECT_FALSE(switched->mark(0));
    switched->Speichern();
    EXPECT_EQ(TZARN_START::text(switched->path), other.string());
    int lines = 0;
    for (char ch : testutil::readFile(start / "txt/cfg/options.cfg"))
        lines += ch == '\n';
    EXPECT_EQ(lines, 25);
}

} // namespace
