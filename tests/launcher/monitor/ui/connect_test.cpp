// SPDX-License-Identifier: GPL-3.0-or-later
// Connect, its refusals and its start condition; the game start itself through a fake wine.
#include "monitor_window.h"

#include "platform/process.h"
#include "recording_wine.h"

namespace {

class ConnectTest : public MonitorWindowTest {
protected:
    // A server that answered, a prepared join: Connect's own conditions decide.
    void answered()
    {
        w->state().missionstate = "Waiting";
        w->state().serveranswered = 1;
        w->state().joinprepared = 1;
        preset(w->shutdown, false);
    }
};

TEST_F(ConnectTest, NotRespondingShowsOnlyTheMessage)
{
    answered();
    w->state().missionstate = "Notresponding";
    TZARN_START::setText(w->ComboBox1, "FlashpointResistance.exe");
    w->Button11Click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("NO CONNECTION"));
    EXPECT_EQ(boxes.shown[0].text.toStdString(),
        "1. Ceck you internet connectinon\r\n"
        "2. if server is not availble anymore\r\n"
        "   click on the [x] behind the IP to delete the server\r\n"
        "3. Check if you selected the game\r\n"
        "   OperationFlashpoint.exe/FlashpointResistance.exe\r\n"
        "   in the dropdownbox in the middle\r\n"
        "4. Check if the number behind join if\r\n"
        "   is lower than players on server");
    EXPECT_EQ(boxes.shown[0].flags, unsigned(platform::MB_OK));
    EXPECT_FALSE(boxes.shown[0].hadOwner);
    EXPECT_TRUE(programs.starts.empty());
    EXPECT_EQ(probe.checks, 0) << "nothing else ran";
    EXPECT_FALSE(std::filesystem::exists(start / "txt" / "cfg" / "options.cfg")) << "nothing saved";
}

TEST_F(ConnectTest, StartCondition)
{
    // The rows separate the conditions: FlashpointResistance.exe starts even with aloneflag 1,
    // OperationFlashpoint.exe needs it to be 0, and a running favourite starts whatever the box
    // holds. An empty box is given the text "Select game" in both of its rows, with or without a
    // start.
    struct Case {
        const char* game;
        std::uint8_t alone;
        std::uint8_t favourite;
        const char* started; // empty: no start
    } cases[] = {
        { "FlashpointResistance.exe", 1, 0, "C:\\Games\\OFP\\FlashpointResistance.exe" },
        { "OperationFlashpoint.exe", 1, 0, "" },
        { "OperationFlashpoint.exe", 0, 0, "C:\\Games\\OFP\\OperationFlashpoint.exe" },
        { "", 1, 1, "C:\\Games\\OFP\\Select game" },
        { "", 0, 0, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.game) + " alone " + std::to_string(c.alone) + " favourite "
            + std::to_string(c.favourite));
        programs.starts.clear();
        // Needed in every round, since a start sets serveranswered back to 0 and the next row
        // would then be refused for the wrong reason.
        answered();
        w->state().aloneflag = c.alone;
        w->state().favouritemaprunning = c.favourite;
        TZARN_START::setText(w->ComboBox1, c.game);
        w->Button11Click();
        if (*c.started) {
            ASSERT_EQ(programs.starts.size(), 1u);
            EXPECT_EQ(programs.starts[0].file, c.started);
            EXPECT_EQ(programs.starts[0].params, TZARN_START::text(w->modstring));
            EXPECT_EQ(programs.starts[0].dir, "C:\\Games\\OFP");
            EXPECT_EQ(programs.starts[0].show, platform::SW_SHOWNORMAL);
            EXPECT_EQ(w->state().serveranswered, 0);
            EXPECT_TRUE(w->windowState() & Qt::WindowMinimized);
        } else {
            EXPECT_TRUE(programs.starts.empty());
            EXPECT_EQ(w->state().serveranswered, 1);
        }
        if (!*c.game) {
            EXPECT_EQ(TZARN_START::text(w->ComboBox1), "Select game");
        }
        EXPECT_TRUE(boxes.shown.empty()) << "refusals are silent";
        // Undoes the minimising, so that the next row's check cannot pass on what an earlier start
        // left behind.
        w->setWindowState(Qt::WindowNoState);
    }
}

TEST_F(ConnectTest, SilentRefusals)
{
    TZARN_START::setText(w->ComboBox1, "FlashpointResistance.exe");
    answered();
    w->state().onlineenabled = 0;
    w->Button11Click();
    // The offline refusal comes first: the check for a running game is not even made.
    EXPECT_EQ(probe.checks, 0);

    // The state is put back and online is allowed again, so that the running game is the only
    // thing left to refuse.
    answered();
    w->state().onlineenabled = 1;
    probe.running = true;
    w->Button11Click();
    EXPECT_EQ(w->state().gamerunning, "1");

    probe.running = false;
    w->state().serveranswered = 0;
    w->Button11Click();
    EXPECT_TRUE(programs.starts.empty());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(std::filesystem::exists(start / "txt" / "cfg" / "options.cfg")) << "stopped before saving";
}

TEST_F(ConnectTest, SecondConnectAfterOneReplyDoesNothing)
{
    answered();
    TZARN_START::setText(w->ComboBox1, "FlashpointResistance.exe");
    w->Button11Click();
    // The first call used up the reply, so the second is refused although nothing else has
    // changed.
    w->Button11Click();
    EXPECT_EQ(programs.starts.size(), 1u);
}

TEST_F(ConnectTest, UnpreparedConnectPreparesTheJoinFirst)
{
    answered();
    // Without a prepared join Connect has to do that work itself; localplay starts at 1 so that
    // its change to 0 can be seen.
    w->state().joinprepared = 0;
    w->state().localplay = 1;
    TZARN_START::setText(w->serverip, "127.0.1.40");
    TZARN_START::setText(w->ComboBox1, "FlashpointResistance.exe");
    // The client box's own handler refreshes: let that refresh find the server.
    testutil::StatusResponder server(QStringLiteral("127.0.1.40"), { QStringLiteral("state=2") });
    w->Button11Click();
    EXPECT_EQ(w->state().localplay, 0);
    EXPECT_TRUE(w->client->isChecked());
    ASSERT_EQ(programs.starts.size(), 1u);
    // The parameters must name the watched address: the preparation has to rebuild them before the
    // game is started, not after.
    EXPECT_NE(programs.starts[0].params.find("-connect=127.0.1.40"), std::string::npos)
        << programs.starts[0].params;
}

TEST_F(ConnectTest, ShutdownEndsTheLauncher)
{
    answered();
    // Has to come after answered(), which turns shutdown off.
    preset(w->shutdown, true);
    TZARN_START::setText(w->ComboBox1, "FlashpointResistance.exe");
    w->Button11Click();
    EXPECT_EQ(programs.starts.size(), 1u);
    EXPECT_TRUE(w->ended());
}

// The real program starter with a stand-in `wine` on PATH: what the game would be started with.
TEST_F(ConnectTest, GameStartsThroughWine)
{
    namespace fs = std::filesystem;
    const testutil::RecordingWine wine(root.path());
    // The length is given because the text contains a NUL byte, at which a conversion from a plain
    // literal would stop.
    testutil::writeFile(prefix / "drive_c" / "Games" / "OFP" / "FlashpointResistance.exe",
        std::string("MZ\x90\0", 4) + "fake");

    platform::LinuxProgramStarter starter(*paths);
    platform::Services s = w->services();
    // The services are handed over when a window is constructed, so the starter is exchanged in a
    // copy and a new window is built from it. That window knows nothing of what SetUp entered,
    // hence the folders and the waiting time are set again.
    s.programs = &starter;
    w = std::make_unique<TZARN_START>(s);
    TZARN_START::setText(w->startdir, start.string());
    TZARN_START::setText(w->path, "C:\\Games\\OFP");
    w->connectRestoreWaitMs = 0;
    answered();
    TZARN_START::setText(w->ComboBox1, "FlashpointResistance.exe");
    TZARN_START::setText(w->modstring, "-connect=127.0.1.41 -port=2302 -nosplash");
    w->Button11Click();

    const fs::path folder = prefix / "drive_c" / "Games" / "OFP";
    // The recording lists the working folder first, then the program by its Linux path, then the
    // parameters, split at the spaces into one argument each.
    EXPECT_EQ(wine.startedWith(),
        (std::vector<std::string> { folder.string(), (folder / "FlashpointResistance.exe").string(),
            "-connect=127.0.1.41", "-port=2302", "-nosplash" }));
}

} // namespace
