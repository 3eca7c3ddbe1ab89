// SPDX-License-Identifier: GPL-3.0-or-later
// The mission generator window in a temporary start folder, opened as the launcher opens it.
#pragma once

#include "fake_services.h"
#include "launcher/missiongen/ui/tmissioncreate.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "test_utils.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Gives the window tests their own start and game folders with small text lists, fake services
// that record message boxes, and access to the form's widgets by object name. A test calls open()
// before it uses a widget helper, since those go through the form created there. Input then goes
// in through widgets or synthetic mouse events, and results are read back from the widgets, the
// files and the recorded boxes.
class MissionFormTest : public ::testing::Test {
protected:
    MissionFormTest()
    {
        // The launcher creates the work folder as "txt\Mission"; the generator says "txt\mission".
        fs::create_directories(start() / "txt" / "Mission");
        // The game side must exist beforehand: copying for a player without a missions folder is
        // an error.
        fs::create_directories(missions());
        testutil::writeFile(start() / "txt" / "weapons.txt", "M16\r\nAK74\r\nM21\r\n");
        testutil::writeFile(start() / "txt" / "ammo.txt", "M16\r\nAK74\r\n");
        testutil::writeFile(start() / "txt" / "commands.txt", "hint \"x\"\r\n\r\nexit\r\n");
    }

    // Creates the window and runs the launcher's "New Mission" preparation.
    TMissionCreate& open()
    {
        // A repeated call replaces the window with a fresh one, but the folders and the recorded
        // boxes carry over.
        form = std::make_unique<TMissionCreate>(services);
        form->prepare(start().string(), game().string(), "Player");
        form->resize(1200, 800);
        form->show();
        return *form;
    }

    fs::path start() const { return tmp.path() / "start"; }
    fs::path game() const { return tmp.path() / "game"; }
    fs::path missions() const { return game() / "users" / "Player" / "missions"; }
    fs::path work() const { return start() / "txt" / "Mission"; }

    template <class T> T* get(const char* name) const
    {
        // A wrong name or type is reported, but the null pointer is still returned, since an
        // ASSERT cannot be used in a function that returns a value. Callers that dereference the
        // result at once would then crash.
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPushButton* button(const char* name) const { return get<QPushButton>(name); }
    QLineEdit* edit(const char* name) const { return get<QLineEdit>(name); }
    QComboBox* combo(const char* name) const { return get<QComboBox>(name); }
    QCheckBox* check(const char* name) const { return get<QCheckBox>(name); }
    QListWidget* list(const char* name) const { return get<QListWidget>(name); }
    QAction* action(const char* name) const { return get<QAction>(name); }

    std::string nameBox() const { return edit("Edit1")->text().toStdString(); }
    std::string bufferText() const { return get<QPlainTextEdit>("memo1")->toPlainText().toStdString(); }
    void setBuffer(const char* text) const
    {
        get<QPlainTextEdit>("memo1")->setPlainText(QString::fromLatin1(text));
    }

    std::vector<std::string> entries(const char* listName) const
    {
        std::vector<std::string> out;
        QListWidget* l = list(listName);
        for (int i = 0; i < l->count(); ++i)
            out.push_back(l->item(i)->text().toStdString());
        return out;
    }

    // A double click on a row, as the user does it: the first press selects the row.
    void doubleClickRow(const char* listName, int row) const
    {
        QListWidget* l = list(listName);
        QListWidgetItem* item = l->item(row);
        // Scrolled first because the row's rectangle is relative to the visible area, and a row
        // outside it has no point to click.
        l->scrollToItem(item);
        doubleClickAt(l, l->visualItemRect(item).center());
    }
    // A double click below the last row with nothing selected.
    void doubleClickEmpty(const char* listName) const
    {
        QListWidget* l = list(listName);
        l->clearSelection();
        // Hits empty space only while the rows leave the bottom of the list free.
        doubleClickAt(l, QPoint(5, l->viewport()->height() - 3));
    }
    // The events of a double click, sent straight to the list (the window system's own double
    // click detection would join clicks of consecutive calls).
    static void doubleClickAt(QListWidget* l, QPoint at)
    {
        // Item views take their mouse input through the viewport, so positions are relative to it
        // and not to the list's frame.
        QWidget* v = l->viewport();
        const QPointF local(at);
        const QPointF global(v->mapToGlobal(at));
        for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                 QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease }) {
            // The held buttons exclude the one just released, hence none on a release.
            const bool down = type != QEvent::MouseButtonRelease;
            QMouseEvent event(
                type, local, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(v, &event);
        }
    }
    void doubleClickEntry(const char* listName, const char* text) const
    {
        const auto found = list(listName)->findItems(QString::fromLatin1(text), Qt::MatchExactly);
        // Requires one exact match; a failed assertion leaves just this function, and the calling
        // test goes on.
        ASSERT_EQ(found.size(), 1) << text;
        doubleClickRow(listName, list(listName)->row(found.first()));
    }

    std::vector<QString> errors() const { return boxes.errors(); }

    // The order of these members matters: the fakes are built from the folder and the services
    // from the fakes. Destruction runs backwards, so the window goes first, while what it was
    // given still exists.
    testutil::TempDir tmp;
    fakes::FakeServices fake { tmp.path() / "prefix" };
    fakes::FakeMessageBoxes& boxes = fake.boxes;
    fakes::FakePrograms& programs = fake.programs;
    platform::Services services = fake.services();
    std::unique_ptr<TMissionCreate> form;
};
