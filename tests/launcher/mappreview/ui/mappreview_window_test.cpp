// SPDX-License-Identifier: GPL-3.0-or-later
// The map preview of the watched server's mission: picture, label colour, the missing list and
// the double clicks that open the picture.
#include "codepage_guard.h"
#include "window_fixture.h"

#include "launcher/monitor/status_query.h"

#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QTest>

namespace {

// Puts a mission name into the status fields, runs the window's update or double click handlers
// and reads back label colour, picture, caption and missing list. Test pictures are one-colour
// JPEG files in a temporary start folder, so the colour tells which file was loaded. The label
// turns green when a picture file is found and maroon when none is. The window remembers the last
// mission with a file in previewmapname and does not load that one again, so the order of the
// refresh calls matters within a test.
const QColor kGreen(0, 128, 0);
const QColor kMaroon(128, 0, 0);

class MapPreviewTest : public LauncherWindowTest {
protected:
    void SetUp() override
    {
        LauncherWindowTest::SetUp();
        // The folder is spelled "Briefings" while the launcher asks for "briefings", so the tests
        // also need the lookup to ignore letter case.
        std::filesystem::create_directories(start / "txt" / "Briefings");
        w = makeWindow();
        TZARN_START::setText(w->startdir, start.string());
    }
    void TearDown() override
    {
        // The window goes before the base fixture takes down what it was built on.
        w.reset();
        LauncherWindowTest::TearDown();
    }
    // A picture in one colour, so a test can tell which file the preview shows.
    void picture(const std::string& file, const QColor& c, const std::string& folder = "txt/Briefings")
    {
        std::filesystem::create_directories(start / folder);
        QImage img(32, 24, QImage::Format_RGB32);
        img.fill(c);
        // A failed ASSERT leaves only this helper; the calling test runs on but is marked as
        // failed.
        ASSERT_TRUE(img.save(QString::fromStdString((start / folder / file).string()), "JPG"));
    }
    // Sets the name only. Nothing is redrawn until one of the update handlers runs.
    void mission(const std::string& name) { w->state().statusfields[monitor::field::mission] = name; }
    void refresh(const std::string& name)
    {
        mission(name);
        w->entry([this] { w->UpdateMapPreview(); });
    }
    QColor shown() const
    {
        const QPixmap pm = w->Image3->pixmap();
        // Reads the pixel in the middle. Without a picture the result is an invalid colour, which
        // near() turns down.
        return pm.isNull() ? QColor() : pm.toImage().pixelColor(pm.width() / 2, pm.height() / 2);
    }
    // JPEG is lossy, so each channel may be off by up to 23: 232 passes for 255, 231 does not. The
    // validity check is needed because an invalid colour reads as black and could match a dark
    // one.
    static bool near(const QColor& a, const QColor& b)
    {
        return a.isValid() && std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24
            && std::abs(a.blue() - b.blue()) < 24;
    }
    QColor labelColour() const { return w->mapname->palette().color(QPalette::WindowText); }
    QString caption() const
    {
        // A caption label that does not exist and one with no text both give an empty string.
        auto* l = w->Panel1->findChild<QLabel*>(QStringLiteral("Panel1Caption"));
        return l ? l->text() : QString();
    }
    std::string missing() const
    {
        return startFileExists("missing.txt") ? testutil::readFile(start / "missing.txt")
                                              : std::string("<none>");
    }

    std::unique_ptr<TZARN_START> w;
};

TEST_F(MapPreviewTest, RefreshShowsAPictureOnceAndListsMissionsWithoutOne)
{
    picture("Alpha.jpg", Qt::red);
    refresh("Alpha");
    EXPECT_EQ(TZARN_START::text(w->mapname), "Alpha");
    EXPECT_EQ(labelColour(), kGreen);
    EXPECT_TRUE(near(shown(), Qt::red));
    EXPECT_EQ(caption(), QStringLiteral("Doubleclick to view"));
    EXPECT_EQ(w->state().previewmapname, "Alpha");

    // The file on disk changes from red to blue, so a second load would show.
    picture("Alpha.jpg", Qt::blue);
    refresh("Alpha");
    EXPECT_TRUE(near(shown(), Qt::red)) << "the same mission does not load its picture again";
    EXPECT_EQ(labelColour(), kGreen);

    refresh("Beta");
    EXPECT_EQ(labelColour(), kMaroon);
    EXPECT_TRUE(w->Image3->pixmap().isNull());
    // Clearing the remembered name is what lets "Alpha" load again further down.
    EXPECT_EQ(w->state().previewmapname, "");
    EXPECT_EQ(missing(), "Beta\r\n");
    refresh("Beta");
    refresh(""); // no reply: ".jpg" is looked for
    // A mission without a picture is not remembered, so each refresh lists it again: "Beta" twice,
    // then an empty line for the empty name.
    EXPECT_EQ(missing(), "Beta\r\nBeta\r\n\r\n");

    refresh("Alpha");
    EXPECT_TRUE(near(shown(), Qt::blue)) << "a mission shown anew loads its picture";

    picture("Übung.jpg", Qt::green); // the status fields hold the reply as UTF-8, as names on disk are
    refresh("Übung");
    EXPECT_EQ(labelColour(), kGreen);
    EXPECT_TRUE(near(shown(), Qt::green));
    EXPECT_TRUE(boxes.shown.empty());

    // missing.txt is 8-bit text of the code page
    testutil::CodePageGuard centralEuropean(1250);
    refresh("Łódź");
    // In code page 1250 the four letters are A3, F3, the plain "d" and 9F. The literal is split
    // after \xF3 because "d" is a hex digit and would be read as part of the escape.
    EXPECT_EQ(missing(),
        "Beta\r\nBeta\r\n\r\n\xA3\xF3"
        "d\x9F\r\n");
}

TEST_F(MapPreviewTest, PictureThatDoesNotLoadKeepsThePreviousOneAndIsNotTriedAgain)
{
    picture("Alpha.jpg", Qt::red);
    writeStartFile("txt/Briefings/Broken.jpg", "not a picture");
    refresh("Alpha");
    refresh("Broken");
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(near(shown(), Qt::red));
    EXPECT_EQ(labelColour(), kGreen);
    // The name is remembered because the file was found, even though it could not be decoded. That
    // is why the good blue picture written next is not loaded and red stays.
    EXPECT_EQ(w->state().previewmapname, "Broken");
    picture("Broken.jpg", Qt::blue);
    refresh("Broken");
    EXPECT_TRUE(near(shown(), Qt::red));
    EXPECT_EQ(missing(), "<none>");
}

// A server names its mission; such names must never reach a file outside the briefings folder.
TEST_F(MapPreviewTest, MissionNamesWithPathsOrForbiddenCharactersNameNoPicture)
{
    // These files lie just where a name taken as a path would lead, so an empty preview shows that
    // the name was refused and not that the file was absent.
    picture("secret.jpg", Qt::green, "txt");
    picture("x.jpg", Qt::green, "txt/Briefings/sub");
    picture("CTF: Desert.jpg", Qt::green); // a name the game's file system cannot hold
    picture("Alpha.jpg", Qt::red);
    for (const char* name : { "..\\secret", "../secret", "sub\\x", "sub/x", "CTF: Desert" }) {
        SCOPED_TRACE(name);
        // Loading "Alpha" first puts a picture in the preview, so each bad name has something to
        // clear.
        refresh("Alpha");
        refresh(name);
        EXPECT_EQ(labelColour(), kMaroon);
        EXPECT_TRUE(w->Image3->pixmap().isNull());
        w->entry([this] { w->Image3DblClick(); });
        // The label's handler drops the first colon, so the last name becomes "CTF Desert", which
        // has no file here either.
        w->entry([this] { w->mapnameDblClick(); });
        EXPECT_TRUE(programs.starts.empty());
    }
    // Refused names are listed as they were sent, once per refresh.
    EXPECT_EQ(missing(), "..\\secret\r\n../secret\r\nsub\\x\r\nsub/x\r\nCTF: Desert\r\n");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MapPreviewTest, UnwritableMissingListIsReported)
{
    // A folder of that name makes writing the file fail whatever rights the test runs with.
    std::filesystem::create_directories(start / "missing.txt");
    refresh("Beta");
    EXPECT_EQ(boxes.errors().size(), 1u);
    EXPECT_EQ(labelColour(), kMaroon);
}

TEST_F(MapPreviewTest, SelectionFormListsNothingAndBringsThePictureToTheFront)
{
    picture("alpha.jpg", Qt::red);
    // Hidden beforehand, so that the check further down proves the handler shows it.
    w->Image3->hide();
    mission("Alpha");
    w->entry([this] { w->UpdateMapPreviewOnSelect(); });
    EXPECT_EQ(labelColour(), kGreen);
    EXPECT_TRUE(near(shown(), Qt::red)) << "letter case of the name is ignored";
    EXPECT_EQ(caption(), QString());
    // isVisibleTo() is asked because the window itself is not shown here, and isVisible() would be
    // false for any child.
    EXPECT_TRUE(w->Image3->isVisibleTo(w->Panel1));

    mission("Beta");
    w->Image3->hide();
    w->entry([this] { w->UpdateMapPreviewOnSelect(); });
    EXPECT_EQ(labelColour(), kMaroon);
    EXPECT_TRUE(w->Image3->pixmap().isNull());
    EXPECT_EQ(w->state().previewmapname, "");
    EXPECT_TRUE(w->Image3->isVisibleTo(w->Panel1));
    // "Beta" has no picture, yet this handler leaves the list alone, unlike UpdateMapPreview().
    EXPECT_EQ(missing(), "<none>");
}

TEST_F(MapPreviewTest, DoubleClicksOpenThePictureInTheViewer)
{
    picture("CTF Desert.jpg", Qt::red);
    picture("Alpha.jpg", Qt::red);
    w->show();
    TZARN_START::setText(w->mapname, "CTF: Desert");
    QTest::mouseDClick(w->Image3, Qt::LeftButton);
    // With the colon kept, "CTF: Desert" is a refused name. The label's double click takes the
    // colon out and so finds "CTF Desert.jpg".
    EXPECT_TRUE(programs.starts.empty()) << "the picture's double click keeps the colon";
    QTest::mouseDClick(w->mapname, Qt::LeftButton);
    const std::string briefings = start.string() + "\\txt\\briefings\\";
    ASSERT_EQ(programs.starts.size(), 1u);
    EXPECT_EQ(programs.starts[0],
        (fakes::ProgramStart { "open", briefings + "CTF Desert.jpg", "", "", platform::SW_SHOWNORMAL }));

    TZARN_START::setText(w->mapname, "Alpha");
    QTest::mouseDClick(w->Image3, Qt::LeftButton);
    ASSERT_EQ(programs.starts.size(), 2u);
    EXPECT_EQ(programs.starts[1].file, briefings + "Alpha.jpg");

    TZARN_START::setText(w->mapname, "Gone");
    QTest::mouseDClick(w->Image3, Qt::LeftButton);
    QTest::mouseDClick(w->mapname, Qt::LeftButton);
    EXPECT_EQ(programs.starts.size(), 2u) << "a picture that is not there opens nothing";
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
