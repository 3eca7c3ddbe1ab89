// SPDX-License-Identifier: GPL-3.0-or-later
// Every caption of the windows is whole in the font the package depends on: each control's
// text, measured in that font, fits the room the style leaves it at the control's fixed size.
#include "launcher/favourites/ui/favourites_window.h"
#include "launcher/missiongen/ui/tmissioncreate.h"
#include "missionsearch/tform1.h"
#include "platform/gui/windowlook.h"
#include "platform/paths.h"
#include "updater/tform1.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A text that does not fit: where, what, how wide it is and how much room it has.
std::vector<std::string> cutTexts(QWidget* window)
{
    // One entry is collected for each measurement that fails, so a caption too wide and too high
    // gives two. The list stays empty when the whole window fits.
    std::vector<std::string> cut;
    // Adds an entry only when the need is larger than the room, so a text of 40 px in 40 px of
    // room counts as whole. The object names of window and control lead the entry, which is what
    // finds the control from a failure message.
    auto report = [&](QWidget* w, const QString& text, int need, int room, const char* what) {
        if (need > room)
            cut.push_back(window->objectName().toStdString() + "." + w->objectName().toStdString() + " \""
                + text.toStdString() + "\": " + what + " " + std::to_string(need) + " px in "
                + std::to_string(room) + " px");
    };
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (QWidget* w : controls) {
        // isVisibleTo asks whether the control would show if the window were shown. Controls
        // hidden in the present layout are skipped, so a test has to switch the layout and measure
        // again to reach them.
        if (!w->isVisibleTo(window))
            continue;
        // The control's own font is measured, since a control can carry a font other than the
        // application's.
        const QFontMetrics fm(w->font());
        QStyle* style = w->style();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->text().isEmpty())
                continue;
            // The style needs an option that describes this button. initFrom fills in the general
            // widget state such as the rectangle, and the text and the icon have to be copied
            // separately.
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.text = b->text();
            opt.icon = b->icon();
            opt.iconSize = b->iconSize();
            // The kind of button decides which rectangle holds the caption. A check box or radio
            // button loses the width of its indicator, so measuring it as a push button would give
            // it too much room. A default push button carries its flag because a style may draw it
            // differently.
            QStyle::SubElement contents = QStyle::SE_PushButtonContents;
            if (qobject_cast<QCheckBox*>(b))
                contents = QStyle::SE_CheckBoxContents;
            else if (qobject_cast<QRadioButton*>(b))
                contents = QStyle::SE_RadioButtonContents;
            else if (auto* push = qobject_cast<QPushButton*>(b); push && push->isDefault())
                opt.features |= QStyleOptionButton::DefaultButton;
            const QRect room = style->subElementRect(contents, &opt, b);
            report(b, b->text(), fm.horizontalAdvance(b->text()), room.width(), "width");
            report(b, b->text(), fm.height(), room.height(), "height");
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            // A wrapping label breaks its text to the width it has, so the advance of the unbroken
            // text says nothing about a cut.
            if (l->text().isEmpty() || l->wordWrap())
                continue;
            // contentsRect leaves out the frame but not the label's margin, which is taken off all
            // four sides here.
            const QRect room = l->contentsRect().marginsRemoved(
                QMargins(l->margin(), l->margin(), l->margin(), l->margin()));
            // The width is checked for each line on its own, the height for all of them together:
            // "a\nb" holds one line feed and so needs twice the font height.
            for (const QString& line : l->text().split(QLatin1Char('\n')))
                report(l, line, fm.horizontalAdvance(line), room.width(), "width");
            report(l, l->text(), fm.height() * int(l->text().count(QLatin1Char('\n')) + 1), room.height(),
                "height");
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            QStyleOptionGroupBox opt;
            opt.initFrom(g);
            opt.text = g->title();
            opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            // The style places the title inside the box, so the right edge of that rectangle, not
            // the bare text width, is compared with the width of the box.
            const QRect label = style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
            report(g, g->title(), label.right(), g->width(), "right edge");
        }
    }
    return cut;
}

// Puts a line feed and two blanks before each entry, so the list starts on a line of its own below
// the words "cut captions:". An empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& l : lines)
        all += "\n  " + l;
    return all;
}

class FontFit : public LauncherWindowTest {
protected:
    // Runs once before the tests of the suite. The face is looked for first, because Qt silently
    // takes another one for a missing family and the widths would then be those of the wrong font.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(QFontDatabase::families().contains(kFamily))
            << kFamily.toStdString()
            << " is not installed (Debian package fonts-liberation2, see scripts/setup.sh), "
               "or fontconfig does not find it";
        platform::useWindowLook();
    }
    static inline const QString kFamily = QStringLiteral("Liberation Sans");

    // Shows the window and lets the pending events run before measuring, so that sizes and fonts
    // changed on showing have settled. A failure does not end the test, so the next window or
    // layout is still measured.
    void expectWhole(QWidget& window)
    {
        window.show();
        QApplication::processEvents();
        const std::vector<std::string> cut = cutTexts(&window);
        EXPECT_TRUE(cut.empty()) << "cut captions:" << joined(cut);
    }
};

TEST_F(FontFit, TheWindowsUseTheInstalledFace)
{
    // QFontInfo describes the font that was really matched, while QFont would only repeat the
    // family asked for.
    const QFontInfo f(QApplication::font());
    EXPECT_EQ(f.family(), kFamily);
    EXPECT_EQ(f.pixelSize(), 10);
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
}

TEST_F(FontFit, MainWindowInBothLayoutsAndEveryCaption)
{
    // The mods and the tray icon are set up before started() gives the window, which is then
    // measured as it opens and again after the two clicks.
    addMod("@CSLA");
    addMod("@ECP");
    addTrayIcon();
    auto w = started();
    expectWhole(*w);
    w->shutdown->click(); // the local play button's other caption
    w->Button21->click(); // the expanded layout
    expectWhole(*w);
    // Shows that the first click did change the caption. Without this the second measurement could
    // have seen the old text again.
    EXPECT_EQ(w->Button1->text(), QStringLiteral("Start single player"));
}

// The threshold box covers the words "player(s)" of the join box's caption, leaving "join if"
// before it and "on" between it and "refresh", in both layouts.
TEST_F(FontFit, JoinCaptionShowsAroundTheThresholdBox)
{
    auto w = started();
    w->show();
    // The click at the end of the first pass switches the layout for the second one.
    for (int layout = 0; layout < 2; ++layout) {
        QCheckBox* box = w->autojoin;
        QStyleOptionButton opt;
        opt.initFrom(box);
        opt.text = box->text();
        // The left edge of the caption, in the same coordinates as the x() of the neighbouring
        // controls: the position of the check box plus the offset of its text behind the
        // indicator.
        const int x = box->x() + box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box).left();
        const QFontMetrics fm(box->font());
        // The measurements below use beginnings of this caption, so they mean something only while
        // the text is exactly this one.
        ASSERT_EQ(box->text(), QStringLiteral("join if  player(s) on"));
        EXPECT_LE(x + fm.horizontalAdvance(QStringLiteral("join if")), w->SpinEdit1->x());
        // The measured part ends with a blank, so it ends where "on" begins. QRect::right() is the
        // last column inside the rectangle: a box at 60 that is 30 wide has right() 89, and "on"
        // may start at 90.
        EXPECT_GE(x + fm.horizontalAdvance(QStringLiteral("join if  player(s) ")),
            w->SpinEdit1->geometry().right() + 1);
        EXPECT_LE(x + fm.horizontalAdvance(box->text()), w->Button10->x());
        w->Button21->click();
    }
}

TEST_F(FontFit, MissionGeneratorAndFavourites)
{
    auto w = started();
    // The secondary windows are made by this call, so it comes before they are used. The assertion
    // then ends the test before a null pointer is dereferenced.
    w->createSecondaryWindows();
    ASSERT_NE(w->MissionCreate, nullptr);
    expectWhole(*w->MissionCreate);
    expectWhole(w->favouritesWindow());
}

TEST_F(FontFit, Trovel)
{
    TForm1 form(trovelServices(fake.services()));
    expectWhole(form);
}

TEST_F(FontFit, Updater)
{
    // The callback ignores its number: the form is only shown and measured here.
    updater::TForm1 form(updater::updaterServices(fake.services(), start.string(), [](int) {}), std::nullopt);
    expectWhole(form);
}

} // namespace
