// SPDX-License-Identifier: GPL-3.0-or-later
// The favourite-missions window opened from the launcher, its list and file, and the arming of
// auto-join.
#include "launcher/favourites/ui/favourites_window.h"
#include "window_fixture.h"

#include <QAction>
#include <QSignalBlocker>
#include <QTest>

namespace {

using Names = std::vector<std::string>;

class FavouritesWindowTest : public LauncherWindowTest {
protected:
    void SetUp() override
    {
        LauncherWindowTest::SetUp();
        std::filesystem::create_directories(start / "txt" / "cfg");
        std::filesystem::create_directories(start / "txt" / "Briefings");
        addTrayIcon(); // the auto-join toggle's refresh shows them
        w = makeWindow();
        TZARN_START::setText(w->startdir, start.string());
        TZARN_START::setText(w->path, "C:\\Games\\OFP");
    }
    void TearDown() override
    {
        w.reset();
        LauncherWindowTest::TearDown();
    }
    void picture(const std::string& name) { writeStartFile("txt/Briefings/" + name, "jpeg"); }
    void open()
    {
        w->entry([this] { w->Button14Click(); });
    }
    Tmselect& fav() { return *w->mselect; }
    Names mapBox()
    {
        Names out;
        for (int i = 0; i < fav().ComboBox1->count(); ++i)
            out.push_back(fav().ComboBox1->itemText(i).toStdString());
        return out;
    }
    // Auto-join on, without running its click action.
    void armed()
    {
        const QSignalBlocker quiet(w->autojoin);
        w->autojoin->setChecked(true);
    }
    std::string savedFile() { return testutil::readFile(start / "txt" / "cfg" / "mselected.dat"); }

    std::unique_ptr<TZARN_START> w;
};

TEST_F(FavouritesWindowTest, OpeningListsThePicturesLoadsTheFileAndArmsAutoJoin)
{
    for (const char* f : { "Gamma.jpg", "Alpha.jpg", "Beta.jpg", "readme.txt" })
        picture(f);
    writeStartFile("txt/cfg/mselected.dat", "Beta\r\n\r\nDesert\r\n");
    ASSERT_FALSE(w->autojoin->isChecked());

    open();
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_NE(w->mselect, nullptr);
    EXPECT_TRUE(fav().isVisible());
    EXPECT_EQ(fav().windowTitle(), QStringLiteral("Mission selection"));
    EXPECT_EQ(mapBox(), (Names { "Alpha", "Beta", "Gamma" }));
    EXPECT_EQ(fav().ComboBox1->currentText(), QStringLiteral("Alpha"));
    EXPECT_EQ(fav().Label2->text(), QStringLiteral("3"));
    EXPECT_EQ(fav().favourites(), (Names { "Beta", "Desert" }));
    EXPECT_TRUE(w->autojoin->isChecked());
    EXPECT_EQ(w->SpinEdit1->value(), 1);
    // The auto-join toggle ran: it prepared the join and queried the server.
    EXPECT_EQ(w->state().joinprepared, 1);
    EXPECT_FALSE(udp.sent.empty());
}

TEST_F(FavouritesWindowTest, WithoutPicturesOrFileTheWindowOpensEmpty)
{
    open();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(fav().ComboBox1->count(), 0);
    EXPECT_EQ(fav().ComboBox1->currentText(), QString());
    EXPECT_EQ(fav().Label2->text(), QStringLiteral("0"));
    EXPECT_TRUE(fav().favourites().empty());
}

// Picking from the map box or pressing Enter in it appends; the pop-up menu removes the chosen
// entry or all; OK saves in list order and closes.
TEST_F(FavouritesWindowTest, EditedListIsSavedByOkInListOrder)
{
    picture("Alpha.jpg");
    picture("Beta.jpg");
    open();
    QComboBox* box = fav().ComboBox1;
    QTest::keyClick(box, Qt::Key_Down); // picks Beta
    box->setEditText(QStringLiteral("Typed map"));
    QTest::keyClick(box, Qt::Key_Return);
    box->setEditText(QStringLiteral("Beta"));
    QTest::keyClick(box, Qt::Key_Enter);
    EXPECT_EQ(fav().favourites(), (Names { "Beta", "Typed map", "Beta" }));

    fav().mselected->clearSelection();
    fav().mselected->setCurrentRow(-1);
    fav().delete1->trigger();
    EXPECT_EQ(fav().favourites().size(), 3u) << "nothing chosen, nothing deleted";
    fav().mselected->setCurrentRow(0);
    fav().delete1->trigger();
    EXPECT_EQ(fav().favourites(), (Names { "Typed map", "Beta" }));

    QTest::mouseClick(fav().selectedok, Qt::LeftButton);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(fav().isVisible());
    EXPECT_EQ(savedFile(), "Typed map\r\nBeta\r\n");

    open();
    fav().clearlist1->trigger();
    EXPECT_TRUE(fav().favourites().empty());
    QTest::mouseClick(fav().selectedok, Qt::LeftButton);
    EXPECT_EQ(savedFile(), "");
}

TEST_F(FavouritesWindowTest, AddToFavoritesIsForgottenWhenClosedWithoutSaving)
{
    writeStartFile("txt/cfg/mselected.dat", "Alpha\r\n");
    // The map label as the last refresh left it; auto-join is on already, so opening the window
    // runs no refresh that would set it anew.
    TZARN_START::setText(w->mapname, "Desert");
    armed();
    w->Addtofavorites1->trigger();
    EXPECT_TRUE(fav().isVisible());
    EXPECT_EQ(fav().favourites(), (Names { "Alpha", "Desert" }));

    QTest::mouseClick(fav().Button4, Qt::LeftButton);
    EXPECT_FALSE(fav().isVisible());
    EXPECT_EQ(fav().favourites(), (Names { "Alpha", "Desert" })) << "kept in memory until reopened";
    EXPECT_EQ(savedFile(), "Alpha\r\n");

    QTest::mouseClick(w->Button23, Qt::LeftButton);
    EXPECT_EQ(fav().favourites(), (Names { "Alpha" }));
}

TEST_F(FavouritesWindowTest, FailedSaveIsReportedAndKeepsTheWindowOpen)
{
    open();
    fav().addFavourite("Alpha");
    // A folder where the file belongs: it cannot be written.
    std::filesystem::create_directories(start / "txt" / "cfg" / "mselected.dat");
    QTest::mouseClick(fav().selectedok, Qt::LeftButton);
    EXPECT_EQ(boxes.errors().size(), 1u);
    EXPECT_TRUE(fav().isVisible());
    EXPECT_EQ(fav().favourites(), (Names { "Alpha" }));
}

// What the status timer sees: nothing before the window was first opened, no refresh while it
// is open, and the saved favourites once it is closed.
TEST_F(FavouritesWindowTest, StatusTimerSeesTheFavouritesOnlyOnceOpenedAndClosed)
{
    writeStartFile("txt/cfg/mselected.dat", "Alpha\r\n");
    TZARN_START::setText(w->mapname, "Alpha");
    armed();
    w->Timer1Timer();
    EXPECT_EQ(w->state().favouritemaprunning, 0) << "a restart knows no favourites";

    open();
    w->state().refreshtarget = "OFP";
    udp.sent.clear();
    w->Timer1Timer();
    EXPECT_TRUE(udp.sent.empty()) << "no refresh while the favourites window is open";
    EXPECT_EQ(w->state().favouritemaprunning, 0);

    QTest::mouseClick(fav().Button4, Qt::LeftButton);
    w->state().refreshtarget.clear();
    w->state().onlineenabled = 0; // the join it triggers stops there
    w->Timer1Timer();
    EXPECT_EQ(w->state().favouritemaprunning, 1);
}

TEST_F(FavouritesWindowTest, Timer2ArmsAutoJoinAtItsFirstTickWithAChoiceAndStops)
{
    w->Timer2->start();
    w->Timer2Timer();
    EXPECT_TRUE(w->Timer2->isActive()) << "no favourites window yet: no choice";
    EXPECT_FALSE(w->autojoin->isChecked());

    picture("Alpha.jpg");
    open();
    QTest::mouseClick(fav().Button4, Qt::LeftButton);
    fav().ComboBox1->setEditText(QString());
    w->autojoin->setChecked(false);
    w->Timer2Timer();
    EXPECT_TRUE(w->Timer2->isActive()) << "an empty choice waits";
    EXPECT_FALSE(w->autojoin->isChecked());

    fav().ComboBox1->setEditText(QStringLiteral("Alpha"));
    w->state().joinprepared = 0;
    ASSERT_TRUE(QTest::qWaitFor([this] { return !w->Timer2->isActive(); }, 3000));
    EXPECT_TRUE(w->autojoin->isChecked());
    EXPECT_EQ(w->state().joinprepared, 1) << "the auto-join toggle ran";
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace

TEST_F(FavouritesWindowTest, LeavingTheMapBoxAddsNothingOnlyAPickDoes)
{
    for (const char* f : { "Alpha.jpg", "Beta.jpg" })
        picture(f);
    open();
    QApplication::setActiveWindow(&fav());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fav()));
    QComboBox* box = fav().ComboBox1;
    box->setFocus();
    box->lineEdit()->clear();
    QTest::keyClicks(box, QStringLiteral("Beta"));
    QTest::mouseClick(fav().mselected->viewport(), Qt::LeftButton); // the focus leaves the box
    EXPECT_FALSE(box->hasFocus());
    EXPECT_TRUE(fav().favourites().empty());

    box->activated(1);
    EXPECT_EQ(fav().favourites(), (Names { "Beta" }));
}
