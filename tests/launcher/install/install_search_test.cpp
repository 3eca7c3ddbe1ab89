// SPDX-License-Identifier: GPL-3.0-or-later
#include "fake_home.h"
#include "launcher/install/gameinstall.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace fakehome;
using install::GameInstall;
using install::InstallKind;

namespace {

struct Home {
    testutil::TempDir tmp;
    fs::path home() const { return tmp.path() / "home/p"; }
    fs::path wine() const { return home() / ".wine"; }
    install::SearchPlaces places(std::string gameFolder = {}) const
    {
        return { home(), wine(), std::move(gameFolder), tmp.path() / "start" };
    }
    install::SearchResult search(std::string gameFolder = {}) const
    {
        return install::findGameInstalls(places(std::move(gameFolder)));
    }
};

std::vector<std::string> names(const GameInstall& g)
{
    std::vector<std::string> out;
    for (const auto& p : g.programs)
        out.push_back(p.name);
    return out;
}

} // namespace

TEST(InstallSearch, PlainPrefixWithEachReleaseKey)
{
    struct Case {
        const char* name;
        std::string key;
        std::string value;
        std::string exe;
        std::string userKey; // where that release keeps the player name
    };
    const Case cases[] = {
        { "1.96", "Software\\Codemasters\\Operation Flashpoint", "MAIN", "FlashpointResistance.exe",
            "Software\\Codemasters\\Operation Flashpoint" },
        { "1.96 in a 64-bit prefix", "Software\\Wow6432Node\\Codemasters\\Operation Flashpoint", "MAIN",
            "OperationFlashpoint.exe", "Software\\Codemasters\\Operation Flashpoint" },
        { "1.99", "Software\\Bohemia Interactive Studio\\ColdWarAssault", "MAIN", "ColdWarAssault.exe",
            "Software\\Bohemia Interactive Studio\\ColdWarAssault" },
        { "2.01 below Wow6432Node", "Software\\Wow6432Node\\Bohemia Interactive Studio\\ColdWarAssault",
            "MAIN", "ArmAResistance.exe", "Software\\Bohemia Interactive Studio\\ColdWarAssault" },
        { "Steam for Windows", "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Steam App 65790",
            "InstallLocation", "ColdWarAssault.exe", "Software\\Bohemia Interactive Studio\\ColdWarAssault" },
    };
    for (const Case& c : cases) {
        Home h;
        const fs::path game = h.wine() / "drive_c/Games/CWA";
        program(game / c.exe);
        testutil::writeFile(h.wine() / "system.reg", regFile(c.key, c.value, "C:\\Games\\CWA"));
        testutil::writeFile(h.wine() / "user.reg", regFile(c.userKey, "Player Name", "Jana"));

        const install::SearchResult r = h.search();
        ASSERT_EQ(r.installs.size(), 1u) << c.name;
        const GameInstall& g = r.installs[0];
        EXPECT_TRUE(g.usable()) << c.name << ": " << g.refusal;
        EXPECT_EQ(g.kind, InstallKind::WinePrefix) << c.name;
        EXPECT_EQ(g.folder, game) << c.name;
        EXPECT_EQ(names(g), std::vector<std::string> { c.exe }) << c.name;
        EXPECT_EQ(g.prefix, h.wine()) << c.name;
        EXPECT_EQ(g.runner, install::Runner::Wine) << c.name;
        EXPECT_EQ(g.playerName, "Jana") << c.name;
        EXPECT_EQ(install::chooseInstall(r, ""), 0) << c.name;
    }
}

TEST(InstallSearch, LetterCaseOfThePrefixAndProgramsIsKeptFromDisk)
{
    Home h;
    // The registry says "users", the disk has "Users"; the program is in capitals.
    const fs::path game = h.wine() / "drive_c/Users/Player/Games/OFP";
    program(game / "COLDWARASSAULT.EXE");
    program(game / "flashpointresistance.exe");
    testutil::writeFile(h.wine() / "system.reg",
        regFile("Software\\Bohemia Interactive Studio\\ColdWarAssault", "MAIN",
            "c:\\users\\player\\games\\ofp\\"));

    const install::SearchResult r = h.search();
    ASSERT_EQ(r.installs.size(), 1u);
    const GameInstall& g = r.installs[0];
    ASSERT_TRUE(g.usable()) << g.refusal;
    EXPECT_EQ(g.folder, game);
    EXPECT_EQ(names(g), (std::vector<std::string> { "FlashpointResistance.exe", "ColdWarAssault.exe" }));
    EXPECT_EQ(g.programs[1].file, game / "COLDWARASSAULT.EXE");
}

TEST(InstallSearch, BadRegistryValuesGiveRefusedCandidates)
{
    struct Case {
        const char* name;
        std::string value;
        std::string refusal;
    };
    const Case cases[] = {
        { "dot dot", "C:\\Games\\..\\..\\etc",
            "The registry names C:\\Games\\..\\..\\etc, a folder with \"..\" in it." },
        { "missing drive", "Q:\\Games\\CWA",
            "The registry names Q:\\Games\\CWA, on a drive Q: that the Wine prefix " },
        { "no drive", "\\Games\\CWA", "The registry names \\Games\\CWA, which is no full Windows path." },
        { "missing folder", "C:\\Games\\Gone", "The registry names C:\\Games\\Gone, and " },
        { "no game program", "C:\\Games\\Empty", "holds no game program (FlashpointResistance.exe, " },
    };
    for (const Case& c : cases) {
        Home h;
        fs::create_directories(h.wine() / "drive_c/Games/Empty");
        testutil::writeFile(
            h.wine() / "system.reg", regFile("Software\\Codemasters\\Operation Flashpoint", "MAIN", c.value));
        const install::SearchResult r = h.search();
        ASSERT_EQ(r.installs.size(), 1u) << c.name;
        EXPECT_FALSE(r.installs[0].usable()) << c.name;
        EXPECT_NE(r.installs[0].refusal.find(c.refusal), std::string::npos)
            << c.name << ": " << r.installs[0].refusal;
        EXPECT_EQ(install::chooseInstall(r, ""), -1) << c.name;
        EXPECT_NE(install::noInstallMessage(r).find("Refused: " + r.installs[0].refusal), std::string::npos)
            << c.name;
    }
}

TEST(InstallSearch, SteamRootsAndTwoLibrariesGiveOneCandidateEach)
{
    Home h;
    const fs::path root = h.home() / ".local/share/Steam";
    const fs::path second = h.tmp.path() / "games/SteamLibrary";
    fs::create_directories(root / "steamapps");
    const fs::path game = steamGame(second, "ARMA Cold War Assault", "ColdWarAssault.exe", false, "Pavel");
    // Both list files name the second library, in their two forms, and ~/.steam/steam is a link
    // to the root: still one candidate.
    libraryFolders(root, libraryEntry(0, root) + libraryEntry(1, second));
    testutil::writeFile(root / "steamapps/libraryfolders.vdf",
        "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1\"\n\t\"1\"\t\t\"" + second.string()
            + "\"\n}\n");
    fs::create_directories(h.home() / ".steam");
    fs::create_directory_symlink(root, h.home() / ".steam/steam");

    const install::SearchResult r = h.search();
    ASSERT_EQ(r.installs.size(), 1u);
    const GameInstall& g = r.installs[0];
    ASSERT_TRUE(g.usable()) << g.refusal;
    EXPECT_EQ(g.kind, InstallKind::Steam);
    EXPECT_EQ(g.folder, game);
    EXPECT_EQ(g.library, second);
    EXPECT_EQ(g.prefix, second / "steamapps/compatdata/65790/pfx");
    EXPECT_EQ(g.runner, install::Runner::Steam);
    EXPECT_EQ(g.playerName, "Pavel");
    EXPECT_TRUE(g.notice.empty());
    EXPECT_TRUE(r.problems.empty());
}

TEST(InstallSearch, FlatpakAndSnapRootsAreTheirOwnKinds)
{
    Home h;
    const fs::path flatpak = h.home() / ".var/app/com.valvesoftware.Steam/.local/share/Steam";
    const fs::path snap = h.home() / "snap/steam/common/.local/share/Steam";
    steamGame(flatpak, "ARMA Cold War Assault");
    steamGame(snap, "CWA", "ArmAResistance.exe");

    const install::SearchResult r = h.search();
    ASSERT_EQ(r.installs.size(), 2u);
    EXPECT_EQ(r.installs[0].kind, InstallKind::SteamFlatpak);
    EXPECT_EQ(r.installs[0].steamKind, InstallKind::SteamFlatpak);
    EXPECT_EQ(r.installs[0].steamRoot, flatpak);
    EXPECT_EQ(r.installs[1].kind, InstallKind::SteamSnap);
    EXPECT_EQ(names(r.installs[1]), std::vector<std::string> { "ArmAResistance.exe" });
    EXPECT_EQ(install::usableCount(r), 2);

    // The choice kept in servers.ini picks the second; a stale one falls back to the first.
    EXPECT_EQ(install::chooseInstall(r, r.installs[1].key()), 1);
    EXPECT_EQ(install::chooseInstall(r, "steam:/gone"), 0);
    EXPECT_NE(r.installs[1].describe().find("ArmAResistance.exe in " + r.installs[1].folder.string()),
        std::string::npos);
}

TEST(InstallSearch, MissingProtonPrefixIsSaid)
{
    Home h;
    steamGame(h.home() / ".local/share/Steam", "ARMA Cold War Assault", "ColdWarAssault.exe", true);
    const install::SearchResult r = h.search();
    ASSERT_EQ(r.installs.size(), 1u);
    EXPECT_TRUE(r.installs[0].usable());
    EXPECT_EQ(r.installs[0].notice,
        "The Proton prefix " + (h.home() / ".local/share/Steam/steamapps/compatdata/65790/pfx").string()
            + " does not exist yet: start the game once from Steam, so that Steam makes its prefix.");
}

TEST(InstallSearch, BadSteamFilesAreRefusedAndTheRestIsStillUsed)
{
    Home h;
    const fs::path root = h.home() / ".local/share/Steam";
    const fs::path outside = h.tmp.path() / "elsewhere";
    program(outside / "ColdWarAssault.exe");
    // A broken library list: said with its path and line; the root's own library is still read.
    fs::create_directories(root / "config");
    testutil::writeFile(
        root / "config/libraryfolders.vdf", "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\" \"/x\n");
    const fs::path game = steamGame(root);

    // Libraries that escape: an installdir with "..", a folder that links outside the library,
    // a broken manifest; and a library that is a loop of links.
    const fs::path dotdot = h.tmp.path() / "lib-dotdot";
    steamGame(dotdot, "../../elsewhere");
    const fs::path linked = h.tmp.path() / "lib-link";
    testutil::writeFile(
        linked / "steamapps/appmanifest_65790.acf", "\"AppState\" { \"installdir\" \"CWA\" }");
    fs::create_directories(linked / "steamapps/common");
    fs::create_directory_symlink(outside, linked / "steamapps/common/CWA");
    const fs::path broken = h.tmp.path() / "lib-broken";
    testutil::writeFile(
        broken / "steamapps/appmanifest_65790.acf", "\"AppState\"\n{\n\"installdir\" \"CWA\"\n");
    const fs::path loop = h.tmp.path() / "lib-loop";
    fs::create_symlink(loop, loop);
    const fs::path flatpak = h.home() / ".var/app/com.valvesoftware.Steam/.local/share/Steam";
    libraryFolders(flatpak,
        libraryEntry(0, dotdot) + libraryEntry(1, linked) + libraryEntry(2, broken) + libraryEntry(3, loop)
            + libraryEntry(4, h.tmp.path() / "gone"));

    const install::SearchResult r = h.search();
    ASSERT_EQ(r.installs.size(), 4u);
    EXPECT_TRUE(r.installs[0].usable());
    EXPECT_EQ(r.installs[0].folder, game);
    EXPECT_EQ(r.installs[1].refusal,
        (dotdot / "steamapps/appmanifest_65790.acf").string()
            + " names a folder outside the library (../../elsewhere).");
    EXPECT_NE(r.installs[2].refusal.find("leads outside the library"), std::string::npos)
        << r.installs[2].refusal;
    EXPECT_EQ(r.installs[3].refusal,
        (broken / "steamapps/appmanifest_65790.acf").string()
            + ", line 4: the file ends inside the block opened on line 2. The other Steam folders are still used.");
    ASSERT_FALSE(r.problems.empty());
    EXPECT_EQ(r.problems[0],
        (root / "config/libraryfolders.vdf").string()
            + ", line 5: a quoted text is not closed. The other Steam folders are still used.");
    EXPECT_EQ(install::chooseInstall(r, ""), 0);

    const std::string message = install::noInstallMessage(r);
    EXPECT_NE(message.find(loop.string() + " (Steam library, "), std::string::npos) << message;
}

TEST(InstallSearch, NamedFolderWinsAndNothingFoundSaysWhereItLooked)
{
    Home h;
    const fs::path mine = h.tmp.path() / "start/CWA";
    program(mine / "ColdWarAssault.exe");
    const fs::path steamFolder = steamGame(h.home() / ".local/share/Steam");

    install::SearchResult r = h.search("CWA"); // relative to the start folder
    ASSERT_EQ(r.installs.size(), 2u);
    EXPECT_EQ(r.installs[0].kind, InstallKind::Named);
    EXPECT_EQ(r.installs[0].folder, mine);
    EXPECT_EQ(r.installs[0].runner, install::Runner::Wine);
    EXPECT_EQ(install::chooseInstall(r, r.installs[1].key()), 0);

    // A named Steam folder starts as that Steam install does.
    r = h.search(steamFolder.string());
    ASSERT_EQ(r.installs.size(), 1u);
    EXPECT_EQ(r.installs[0].kind, InstallKind::Named);
    EXPECT_EQ(r.installs[0].runner, install::Runner::Steam);
    EXPECT_EQ(r.installs[0].prefix, h.home() / ".local/share/Steam/steamapps/compatdata/65790/pfx");

    r = h.search("~/nothing");
    EXPECT_EQ(r.installs[0].refusal,
        "The folder " + (h.home() / "nothing").string()
            + " that gameFolder= in txt\\cfg\\servers.ini names does not exist.");
    EXPECT_EQ(install::chooseInstall(r, ""), 0); // its reason is shown, no other install is used

    Home empty;
    const install::SearchResult none = empty.search();
    EXPECT_TRUE(none.installs.empty());
    EXPECT_EQ(install::chooseInstall(none, ""), -1);
    const std::string message = install::noInstallMessage(none);
    EXPECT_EQ(message.rfind("No game found. The launcher looked in:\n", 0), 0u);
    for (const char* place : { "/.wine (Wine prefix, missing)", "/.steam/steam (steam, missing)",
             "/.local/share/Steam (steam, missing)", "/.steam/debian-installation (steam, missing)",
             "/.var/app/com.valvesoftware.Steam/.local/share/Steam (steam-flatpak, missing)",
             "/snap/steam/common/.local/share/Steam (steam-snap, missing)", "gameFolder=/path/to/the/game" })
        EXPECT_NE(message.find(place), std::string::npos) << place;
}

TEST(InstallSearch, RunnerFollowsTheSettingOnlyForSteamInstalls)
{
    GameInstall wine;
    GameInstall steam;
    steam.runner = install::Runner::Steam;
    EXPECT_EQ(install::runnerFor(wine, "proton"), install::Runner::Wine);
    EXPECT_EQ(install::runnerFor(steam, ""), install::Runner::Steam);
    EXPECT_EQ(install::runnerFor(steam, "Proton"), install::Runner::Proton);
    EXPECT_EQ(install::runnerFor(steam, "wine"), install::Runner::Wine);
    EXPECT_EQ(install::runnerFor(steam, "lutris"), install::Runner::Steam);
}

TEST(GamePrograms, LaterReleasesCountAsTheGameWithTheAddOn)
{
    struct Case {
        const char* name;
        bool game;
        bool resistance;
    };
    for (const Case& c : { Case { "FlashpointResistance.exe", true, true },
             Case { "coldwarassault.EXE", true, true }, Case { "ArmAResistance.exe", true, true },
             Case { "OperationFlashpoint.exe", true, false }, Case { "OFPR_Server.exe", false, false },
             Case { "Select game", false, false }, Case { "ColdWarAssault", false, false } }) {
        EXPECT_EQ(install::isGameProgram(c.name), c.game) << c.name;
        EXPECT_EQ(install::isResistanceGame(c.name), c.resistance) << c.name;
    }
    EXPECT_EQ(install::gameProgramName("ARMARESISTANCE.exe"), "ArmAResistance.exe");
}

TEST(GamePrograms, ServerAndSettingsProgramsOfTheFolderOrWhatTheControlSays)
{
    const testutil::TempDir tmp;
    const fs::path game = tmp.path() / "CWA";
    fs::create_directories(game);
    EXPECT_FALSE(install::findServerProgram(game));
    EXPECT_FALSE(install::findSettingsProgram(game));
    EXPECT_EQ(install::noServerProgramMessage(game),
        "The game folder " + game.string()
            + " holds no dedicated server (OFPR_Server.exe): install the server of your game's release there.");
    EXPECT_NE(install::noSettingsProgramMessage(game).find("holds no settings program"), std::string::npos);

    program(game / "ofpr_server.exe");
    program(game / "opflashpreferences.exe");
    program(game / "ColdWarAssaultPreferences.exe");
    const auto server = install::findServerProgram(game);
    ASSERT_TRUE(server);
    EXPECT_EQ(server->name, "OFPR_Server.exe");
    EXPECT_EQ(server->file, game / "ofpr_server.exe");
    const auto settings = install::findSettingsProgram(game);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->file, game / "opflashpreferences.exe"); // the retail name comes first
}

TEST(GamePrograms, OfCaseVariantsTheFirstByByteOrderAndNoFolder)
{
    const testutil::TempDir tmp;
    const fs::path game = tmp.path() / "OFP";
    program(game / "flashpointresistance.exe");
    program(game / "FLASHPOINTRESISTANCE.exe");
    fs::create_directories(game / "operationflashpoint.exe"); // a folder is no program
    program(game / "ArmAResistance.exe");
    const std::vector<install::FoundProgram> found = install::findGamePrograms(game);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, "FlashpointResistance.exe");
    EXPECT_EQ(found[0].file, game / "FLASHPOINTRESISTANCE.exe");
    EXPECT_EQ(found[1].file, game / "ArmAResistance.exe");
    EXPECT_EQ(install::findEntry(game, "OPERATIONFLASHPOINT.EXE"), game / "operationflashpoint.exe");
    EXPECT_FALSE(install::findEntry(tmp.path() / "none", "x.exe"));
}
