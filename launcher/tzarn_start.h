// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher's main window: its controls, the fields it keeps state in, and its operations.
//
// Conventions every operation follows:
// - Operations are plain methods; one operation runs another by calling it, nested.
//   A failure throws (platform/errors.h) and ends every operation up to the event boundary.
// - Event-loop entry points (clicks, keys, timers) run through entry(), which shows a failure
//   in the default error report.
// - Check boxes run their click action on every change of state (toggled). Code that changes a
//   box inside an operation calls setBox(box, on): a failure of the box's action then ends the
//   calling operation too.
// - Marks of the mod list set from code run nothing: use setMark().
// - Texts of fields are bytes (Windows-1252): text(w) / setText(w, bytes).
#pragma once

#include "launcher/launcherstate.h"
#include "platform/services.h"
#include "platform/session.h"

#include <QMainWindow>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTextEdit;
class QTimer;
class TMissionCreate;
class Tmselect;
class TServers;
namespace platform {
class TrayIcon;
}

class TZARN_START : public QMainWindow {
    Q_OBJECT

public:
    explicit TZARN_START(const platform::Services& services, QWidget* parent = nullptr);
    ~TZARN_START() override;

    launcher::LauncherState& state() { return state_; }
    const launcher::LauncherState& state() const { return state_; }
    const platform::Services& services() const { return services_; }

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
    QMenu* PopupMenu1 = nullptr;      // "Add to favorites" on mapname and Label3
    QAction* Addtofavorites1 = nullptr;

    // ---- hidden fields used as variables ----
    QLabel* startdir = nullptr;
    QLabel* path = nullptr;
    QLabel* playername = nullptr;
    QLabel* exefile = nullptr;
    QLabel* mods = nullptr;
    QLabel* modstring = nullptr;
    QLabel* cmd = nullptr;
    QLineEdit* Port = nullptr;
    QComboBox* configfile = nullptr;
    QLineEdit* serverquery = nullptr;
    QCheckBox* Server = nullptr;
    QCheckBox* Resistance = nullptr;
    QCheckBox* addmod = nullptr;
    QCheckBox* nosplash = nullptr;
    QLabel* Image2 = nullptr;         // picture of the tray icon
    QPushButton* Button16 = nullptr;  // its caption carries the listed-player count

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

    // The mission generator window, created hidden by createSecondaryWindows(); null until then.
    QWidget* MissionCreate = nullptr;

    // ---- start, end ----
    void FormCreate(); // the start-up sequence; runs as an event-loop entry point
    void createSecondaryWindows();
    // The same, once the main window has been painted for the first time, so that the hidden
    // windows do not delay the first sight of the launcher.
    void createSecondaryWindowsWhenShown();
    void BeendenClick();
    void FormDestroy();
    bool ended() const { return ended_; }
    // Removes the tray icon, hides the window and ends the event loop.
    void endProgram();
    // The application's minimize: the launcher hides to the tray.
    void minimizeApplication();

    // ---- mod folders ----
    void suchen();
    void Button7Click();
    void Button2Click();
    void clientClick();
    void CheckListBox1ClickCheck(QListWidgetItem* item); // a mark ticked or unticked by the user
    void CheckListBox1Click();
    void CheckListBox1DblClick();

    // ---- argument string and game start ----
    void umwandeln();
    void ServerClick();
    void ResistanceClick();
    void shutdownClick();
    void ComboBox1Change(int index);
    void Button1Click();
    void Button3Click();
    void Button12Click();

    // ---- main window ----
    void Button21Click();
    void Button8Click();
    void Button24Click();

    // --- options --- (launcher/options*.cpp)
    void Speichern();
    void Laden();
    void Button6Click();
    void Button5Click();
    void serveripKeyPress(char& key); // key set to 0: the key is dropped
    void Timer4Timer();
    // --- end options ---

    // --- monitor --- (launcher/monitor/ui/*.cpp)
    void Button10Click();
    void Button11Click();
    void Button16Click();
    void serveripSelect();
    void autojoinClick();
    void TryAutoJoin();
    void Timer1Timer();
    // --- end monitor ---

    // ---- later subsystems: empty until they land ----
    void changetrayiconClick();
    void Button18Click();
    void Button19Click();
    void RemoveTrayIcon();
    void AppMinimize();
    void Timer3Timer();
    bool RegisterSessionEvents();
    void UnregisterSessionEvents();
    void UpdateMapPreview();
    void mapnameDblClick();
    void Image3DblClick();
    void Timer2Timer();
    void Timer5Timer();
    void Button14Click();
    void Button15Click();
    void Button23Click();
    void Addtofavorites1Click();
    void shoutboxtextKeyPress(char& key);

    // ---- helpers for every subsystem ----
    // Runs an event-loop entry point under the default error report.
    void entry(const std::function<void()>& operation);
    // Sets a check box from code; its click action runs when the state changes, and a failure
    // there ends the caller.
    void setBox(QAbstractButton* box, bool on);
    // Sets a mod-list mark from code; runs nothing.
    void setMark(int row, bool ticked);
    bool mark(int row) const;
    std::vector<std::string> modNames() const;
    static std::string text(const QLabel* w);
    static std::string text(const QLineEdit* w);
    static std::string text(const QComboBox* w);
    static std::string text(const QAbstractButton* w);
    static void setText(QLabel* w, const std::string& bytes);
    static void setText(QLineEdit* w, const std::string& bytes);
    static void setText(QComboBox* w, const std::string& bytes);
    static void setText(QAbstractButton* w, const std::string& bytes);
    std::string startDir() const { return text(startdir); }
    // Client area of the form (420 wide; 251 collapsed, 420 expanded).
    int clientWidth() const { return clientWidth_; }
    int clientHeight() const { return clientHeight_; }
    void setClientSize(int width, int height);
    // Native path of a Windows-style path text (both separators, letter case ignored).
    std::filesystem::path native(const std::string& windowsPath) const;

    // --- options members ---
    // --- end options members ---

    // --- monitor members ---
    // The on-screen text at its fixed place; events are handled for the two seconds it shows.
    void ShowOsdText(const std::string& text);
    // The favourite-missions window's part in joining: whether it is open, its chosen mission
    // and the saved favourites. Unset, the window counts as closed and the lists as empty.
    std::function<bool()> favouritesVisible;
    std::function<std::string()> favouriteChoice;
    std::function<std::vector<std::string>()> favouriteMissions;
    // Connect's pause after bringing the window back, before the options are saved.
    int connectRestoreWaitMs = 500;
    // --- end monitor members ---

    // --- notify --- (launcher/notify/ui/*.cpp)
    // The tray icon and the session/power events. Whoever builds the window may hand in its own
    // before FormCreate(); otherwise the window uses the desktop's (QSystemTrayIcon, logind).
    platform::TrayIcon* tray = nullptr;
    platform::SessionEvents* sessionEvents = nullptr;
    // The tray icon's callback; lParam carries the mouse message in its low 16 bits.
    void TrayIconMessage(std::uint32_t lParam);
    // A session or power event: the timers stop or start, the power log gets a line.
    void SessionMessage(platform::SessionEvent event);
    // --- end notify ---

    // --- shoutbox --- (launcher/shoutbox_ops.cpp)
    // Bounds of the board's reload (kept below Timer5's interval) and of sending a message.
    long shoutboxReloadTimeoutMs = 1500;
    long shoutboxSendTimeoutMs = 5000;
    // --- end shoutbox ---

    // --- favourites --- (launcher/favourites_ops.cpp, launcher/mappreview_ops.cpp)
    // The favourite-missions window, made hidden on first use; until then there are no
    // favourites and no favourite choice.
    Tmselect* mselect = nullptr;
    Tmselect& favouritesWindow();
    // The preview update as the server selection runs it: the ".JPG" name, no caption, no line
    // in "missing.txt", and the picture brought to the front.
    void UpdateMapPreviewOnSelect();
    // --- end favourites ---

    // --- browser --- (launcher/browser/ui/browser_ops.cpp)
    // "Find servers" opens the window "Servers" (made on first use) and refreshes it.
    QPushButton* findServers = nullptr;
    TServers* servers = nullptr;
    void findServersClick();
    // --- end browser ---

Q_SIGNALS:
    void programEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void connectControls();
    void startUp();
    void versionCheck(bool& endStartUp);
    // Runs a box's click action; from setBox a failure is kept for the caller.
    void boxAction(QAbstractButton* box, void (TZARN_START::*action)());
    void placeLayout(int base, int missionButtonTop);
    void startGame(const std::string& file, const std::string& params);

    platform::Services services_;
    launcher::LauncherState state_;
    QScrollArea* scroll_ = nullptr;
    QWidget* form_ = nullptr;
    int clientWidth_ = 420;
    int clientHeight_ = 251;
    bool ended_ = false;
    std::vector<QAbstractButton*> settingBoxes_;
    std::exception_ptr boxFailure_;
    QListWidgetItem* pressedItem_ = nullptr;
    bool pressedMark_ = false;
    bool secondaryWhenShown_ = false;
    // --- notify ---
    platform::TrayIcon& trayIcon();
    void hideToTray();
    void restoreFromTray();
    std::shared_ptr<platform::TrayIcon> ownTray_;
    std::shared_ptr<platform::SessionEvents> ownSession_;
    bool trayWired_ = false;
    bool trayAdded_ = false;
    // --- end notify ---
    // --- shoutbox ---
    void showShoutboxEnd();
    bool shoutboxBusy_ = false; // a request of the board runs
    // --- end shoutbox ---
};
