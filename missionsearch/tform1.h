// SPDX-License-Identifier: GPL-3.0-or-later
// The window of Trovel: a search box over the game's two multiplayer mission folders.
#pragma once

#include "platform/services.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace platform {
class MessageBoxes;
class PathResolver;
class ProgramStarter;
class Registry;
} // namespace platform

struct TrovelServices {
    const platform::Registry& registry;
    const platform::PathResolver& paths;
    platform::ProgramStarter& programs;
    platform::MessageBoxes& messages;
    std::function<std::filesystem::path()> desktopFolder; // empty: platform::desktopFolder
};

// Trovel's part of the platform services.
inline TrovelServices trovelServices(const platform::Services& s)
{
    return { *s.registry, *s.paths, *s.programs, *s.messages, {} };
}

class TForm1 : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 216;
    static constexpr int kClientHeight = 469;

    explicit TForm1(TrovelServices services, QWidget* parent = nullptr);

    // Operations, each run as the event loop would run it (failures become the error report).
    void FormCreate();
    void Button1Click(); // reads gamefolder
    void Edit1KeyUp();
    void ListBox2DblClick();
    void ListBox1DblClick();
    void copy1Click();
    void copy2Click();

    const std::string& gamefolder() const { return gamefolder_; }

    QLabel* Label1;
    QLineEdit* Edit1;
    QLabel* Label2;
    QListWidget* ListBox2; // MPMissions
    QLabel* Label3;
    QListWidget* ListBox1; // MPMissionsCache
    QLabel* Label4; // "Legend"
    QLabel* Label5; // the legend's lines
    QPushButton* Button1; // hidden
    QMenu* PopupMenu1;
    QAction* copy1;
    QMenu* PopupMenu2;
    QAction* copy2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill(
        QListWidget* box, std::vector<std::string>& names, const char* subfolder, const std::string& text);
    void copySelected(QListWidget* box, const std::vector<std::string>& names, const char* subfolder);
    template <class F> void run(F&& operation);

    TrovelServices services_;
    std::string gamefolder_;
    // The native names behind the list entries, so a copy uses the exact bytes on disk.
    std::vector<std::string> names2_;
    std::vector<std::string> names1_;
};
