// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up's version check against a loopback HTTPS server with a test authority.
#include "https_server.h"
#include "window_fixture.h"

#include <QLabel>

class VersionCheckTest : public LauncherWindowTest {
protected:
    void SetUp() override
    {
        LauncherWindowTest::SetUp();
        addTrayIcon();
        httpClient = &curl;
    }
    void trust(const std::string& ca) { setUpdateAddress(server.baseUrl(), "updateCaFile=" + ca + "\r\n"); }
    // The last steps (first refresh, tray picture, tray icon) ran.
    static bool finished(const TZARN_START& w) { return !w.Image2->pixmap().isNull(); }

    platform::CurlHttpClient curl;
    testutil::HttpsServer server;
};

TEST_F(VersionCheckTest, VersionBodies)
{
    struct Case {
        const char* body;
        const char* prompt; // nullptr: no prompt
    };
    const Case cases[] = {
        { "4.0.5.3\n", nullptr }, { "4.0.6.1\n", "v4.0.6.1 available\n\rStart the updater?" },
        { "4.0.5.3", "v4.0.5. available\n\rStart the updater?" },
        { "4.0.5.3\r\n", "v4.0.5.3\r available\n\rStart the updater?" },
        { "", "v available\n\rStart the updater?" },
        { "4.1 \xE8\n", "v4.1 è available\n\rStart the updater?" }, // 8-bit text of the code page
    };
    trust(server.caFile());
    for (const Case& c : cases) {
        boxes.shown.clear();
        server.setBody("/version.txt", c.body);
        if (c.prompt)
            boxes.setNextAnswer(platform::IDCANCEL);
        auto w = started();
        if (!c.prompt) {
            EXPECT_TRUE(boxes.shown.empty()) << c.body;
        } else {
            ASSERT_EQ(boxes.shown.size(), 1u) << c.body;
            EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("New version!"));
            EXPECT_EQ(boxes.shown[0].text, QString::fromUtf8(c.prompt));
            EXPECT_EQ(boxes.shown[0].flags, platform::MB_OKCANCEL);
        }
        EXPECT_EQ(w->state().onlineenabled, 1) << c.body;
        EXPECT_TRUE(finished(*w)) << c.body;
        EXPECT_FALSE(w->ended());
        EXPECT_EQ(boxes.pendingAnswers(), 0u) << c.body;
    }
    EXPECT_TRUE(programs.starts.empty());
    EXPECT_EQ(server.hits("/version.txt"), 6);
    for (const auto& r : server.requests()) {
        EXPECT_EQ(r.accept, "text/html, */*");
        EXPECT_EQ(r.userAgent, "Mozilla/3.0 (compatible; Indy Library)");
    }
}

TEST_F(VersionCheckTest, AcceptingTheNewVersionStartsTheUpdaterAndEnds)
{
    trust(server.caFile());
    server.setBody("/version.txt", "4.1.0.0\n");
    boxes.setNextAnswer(platform::IDOK);
    auto w = started();
    ASSERT_EQ(programs.starts.size(), 1u);
    EXPECT_EQ(programs.starts[0], (fakes::ProgramStart { "open", "update.exe", "5", start.string(), 1 }));
    EXPECT_TRUE(w->ended());
    EXPECT_FALSE(finished(*w));
    EXPECT_FALSE(w->Timer1->isActive());
}

TEST_F(VersionCheckTest, FailuresEndTheStartUpSilently)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        { "HTTP error status",
            [&] {
                trust(server.caFile());
                server.setBody("/version.txt", "gone", 404);
            } },
        { "untrusted certificate",
            [&] {
                trust(server.otherCaFile());
                server.setBody("/version.txt", "4.0.5.3\n");
            } },
        { "no extra authority",
            [&] {
                setUpdateAddress(server.baseUrl());
                server.setBody("/version.txt", "4.0.5.3\n");
            } },
        { "refused connection",
            [&] { setUpdateAddress("https://127.0.0.1:1/", "updateCaFile=" + server.caFile()); } },
        { "plain http address",
            [&] { setUpdateAddress("http://127.0.0.1:" + std::to_string(server.port()) + "/"); } },
        { "hanging server",
            [&] {
                trust(server.caFile());
                writeStartFile("txt/cfg/servers.ini",
                    "updateBaseUrl=" + server.baseUrl() + "\r\nupdateCaFile=" + server.caFile()
                        + "\r\nupdateTimeoutMs=700\r\n");
                server.setHanging("/version.txt", 5000, "4.0.5.3\n");
            } },
        { "version text without end",
            [&] {
                trust(server.caFile());
                testutil::HttpsRoute endless;
                endless.endless = true;
                server.setRoute("/version.txt", endless);
            } },
    };
    for (const Case& c : cases) {
        boxes.shown.clear();
        c.arrange();
        const std::uint64_t sentBefore = server.generatedBytesSent();
        auto w = started();
        EXPECT_EQ(w->state().onlineenabled, 0) << c.name;
        EXPECT_TRUE(boxes.shown.empty()) << c.name;
        EXPECT_FALSE(finished(*w)) << c.name;
        EXPECT_FALSE(w->ended()) << c.name;
        // The endless text ends at the 1 MiB body bound, not at the 10 s time-out, by which the
        // server would have sent gigabytes. The margin is for what the socket buffers took.
        EXPECT_LE(server.generatedBytesSent() - sentBefore, 64u << 20) << c.name;
    }
}

TEST_F(VersionCheckTest, NoRequestWithoutAnAddressOrWithTheMarkerFile)
{
    server.setBody("/version.txt", "9.9.9.9\n");
    {
        auto w = started();
        EXPECT_EQ(w->state().onlineenabled, 1);
        EXPECT_TRUE(finished(*w));
    }
    trust(server.caFile());
    writeStartFile("no.update", "");
    auto w = started();
    EXPECT_EQ(w->state().onlineenabled, 1);
    EXPECT_TRUE(finished(*w));
    EXPECT_EQ(server.hits("/version.txt"), 0);
    EXPECT_TRUE(boxes.shown.empty());
}
