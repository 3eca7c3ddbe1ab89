// SPDX-License-Identifier: GPL-3.0-or-later
// The controls of the launcher's main window, under the names its operations use. The window
// (tzarn_start.h) creates and places them (tzarn_start.cpp); every feature's operations reach
// them through the window.
#pragma once

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTextEdit;
class QTimer;
class QWidget;

namespace platform {
class ValueField;
} // namespace platform

namespace launcher {

struct MainWindowControls {
    // ---- controls, in creation order of the visible layout ----
    QLabel* anzahl = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* mapname = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label16 = nullptr;
    QTextEdit* shoutbox = nullptr;
    QPushButton* Button23 = nullptr;
    QLineEdit* shoutboxtext = nullptr;
    QListWidget* CheckListBox1 = nullptr;
    QCheckBox* autojoin = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QCheckBox* window = nullptr;
    QCheckBox* client = nullptr;
    QCheckBox* nosound = nullptr;
    QCheckBox* TL = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Beenden = nullptr;
    QCheckBox* dplay = nullptr;
    QPushButton* Button3 = nullptr;
    QCheckBox* nomap = nullptr;
    QComboBox* serverip = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button11 = nullptr;
    QCheckBox* OSD = nullptr;
    QCheckBox* pcspeaker = nullptr;
    QPushButton* Button14 = nullptr;
    QLineEdit* srvpasswd = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QCheckBox* shutdown = nullptr;
    QPushButton* Button10 = nullptr;
    QPushButton* Button21 = nullptr;
    QCheckBox* savewindowposition = nullptr;
    QCheckBox* pcspeakeron = nullptr;
    QTextEdit* playernames = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Image3 = nullptr;
    QPushButton* Button8 = nullptr;
    QPushButton* Button24 = nullptr;
    QMenu* PopupMenu1 = nullptr; // "Add to favorites" on mapname and Label3
    QAction* Addtofavorites1 = nullptr;

    // ---- values under the names of controls that were never shown (platform/gui/valuefield.h) ----
    platform::ValueField* startdir = nullptr;
    platform::ValueField* path = nullptr;
    platform::ValueField* playername = nullptr;
    platform::ValueField* exefile = nullptr;
    platform::ValueField* mods = nullptr;
    platform::ValueField* modstring = nullptr;
    platform::ValueField* cmd = nullptr;
    platform::ValueField* Port = nullptr;
    platform::ValueField* configfile = nullptr;
    platform::ValueField* serverquery = nullptr;
    QCheckBox* Server = nullptr;
    QCheckBox* Resistance = nullptr;
    QCheckBox* addmod = nullptr;
    QCheckBox* nosplash = nullptr;
    platform::ValueField* Image2 = nullptr; // picture of the tray icon
    platform::ValueField* Button16 = nullptr; // its caption carries the listed-player count

    // ---- status detail fields right of the client area (reachable by scrolling) ----
    QLabel* Label4 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* servername = nullptr;
    QListWidget* ListBox1 = nullptr;
    QListWidget* ListBox2 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QLineEdit* Edit1 = nullptr;

    QTimer* Timer1 = nullptr; // 10000 ms, status refresh and favourite check
    QTimer* Timer2 = nullptr; // 1000 ms, off at start, favourite arming
    QTimer* Timer3 = nullptr; // 1000 ms, minute clock of the tray tip
    QTimer* Timer4 = nullptr; // 1 ms once, window position
    QTimer* Timer5 = nullptr; // 2000 ms, off at start, shoutbox

    QPushButton* findServers = nullptr; // "Find servers": the server browser

    // The mission generator window, created hidden by createSecondaryWindows(); null until then.
    QWidget* MissionCreate = nullptr;
};

} // namespace launcher
