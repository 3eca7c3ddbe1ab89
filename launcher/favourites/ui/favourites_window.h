// SPDX-License-Identifier: GPL-3.0-or-later
// The favourite-missions window: the known maps in a combo box, the favourites in a list with a
// pop-up menu, and the buttons that save or just close.
#pragma once

#include <QWidget>

#include <filesystem>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
namespace platform {
class MessageBoxes;
}

class Tmselect : public QWidget {
    Q_OBJECT

public:
    explicit Tmselect(platform::MessageBoxes& messages, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr; // count of known maps
    QComboBox* ComboBox1 = nullptr; // known maps; its text is the favourite choice
    QListWidget* mselected = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* delete1 = nullptr;
    QAction* clearlist1 = nullptr;
    QPushButton* selectedok = nullptr;
    QPushButton* Button4 = nullptr;

    // The map box gets these entries and shows the first (nothing when there is none).
    void setKnownMaps(const std::vector<std::string>& maps);
    // Replaces the favourites by the file's non-empty lines; the file is also where "OK" saves.
    void loadFavourites(const std::filesystem::path& file);
    void addFavourite(const std::string& map);
    std::vector<std::string> favourites() const;
    std::string choice() const;

    // ---- actions ----
    void ComboBox1Select(); // an entry picked, or Enter in its text
    void delete1Click();
    void clearlist1Click();
    void selectedokClick();
    void Button4Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void entry(void (Tmselect::*action)());

    platform::MessageBoxes& messages_;
    std::filesystem::path file_;
};
