// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher's main window: its controls (mainwindow_controls.h), the program-wide values
// (launcherstate.h) and the operations' names as forwards. Each feature's panel lives in that
// feature's folder below launcher/, named in the groups below, and builds its own controls at the
// places the window gives; the window places them (tzarn_start.cpp), switches the layout
// (layout_actions.cpp) and starts up and ends through program_run.h.
//
// Conventions every operation follows:
// - Operations are plain methods; one operation runs another by calling it, nested.
//   A failure throws (platform/errors.h) and ends every operation up to the event boundary.
// - Event-loop entry points (clicks, keys, timers) run through entry(), which shows a failure
//   in the default error report.
// - Check boxes run their click action on every change of state (toggled). Code that changes a
//   box inside an operation calls setBox(box, on) (platform::EventEntry): a failure of the box's
//   action then ends the calling operation too.
// - Marks of the mod list set from code run nothing: use setMark().
// - Texts of fields are UTF-8: text(w) / setText(w, text).
#pragma once

#include "launcher/browser/ui/browser_opener.h"
#include "launcher/community/ui/community_panel.h"
#include "launcher/favourites/ui/favourites_panel.h"
#include "launcher/gamestart/ui/gamestart_panel.h"
#include "launcher/launcherstate.h"
#include "launcher/mainwindow_controls.h"
#include "launcher/mappreview/ui/mappreview_panel.h"
#include "launcher/monitor/ui/monitor_panel.h"
#include "launcher/notify/ui/session_watch.h"
#include "launcher/notify/ui/tray_presence.h"
#include "launcher/options/ui/options_panel.h"
#include "launcher/program_run.h"
#include "launcher/shoutbox/ui/shoutbox_panel.h"
#include "platform/gui/evententry.h"
#include "platform/gui/valuefield.h"
#include "platform/gui/widgettext.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "platform/session.h"

#include <QMainWindow>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QAbstractButton;
class QListWidgetItem;
class QScrollArea;
class Tmselect;
class ServersWindow;

class TZARN_START : public QMainWindow, public launcher::MainWindowControls, public platform::EventEntry {
    Q_OBJECT

    // Before the parts: making them sends the window events that read it.
    // First, so that the forwards below can be bound to the parts.
    platform::Services services_;
    launcher::LauncherState state_;
    launcher::shoutbox::ShoutboxPanel shoutboxPanel_;
    launcher::mappreview::MapPreviewPanel mapPreviewPanel_;
    launcher::favourites::FavouritesPanel favouritesPanel_;
    launcher::notify::TrayPresence trayPresence_;
    launcher::notify::SessionWatch sessionWatch_;
    launcher::options::OptionsPanel optionsPanel_;
    launcher::browser::BrowserOpener browserOpener_;
    launcher::gamestart::GameStartPanel gameStartPanel_;
    launcher::monitor::MonitorPanel monitorPanel_;
    launcher::community::CommunityPanel communityPanel_;
    launcher::ProgramRun programRun_;

public:
    // The check box "window" is meant wherever the window's code says window, not QWidget::window().
    using launcher::MainWindowControls::window;

    explicit TZARN_START(const platform::Services& services, QWidget* parent = nullptr);
    ~TZARN_START() override;
    TZARN_START(const TZARN_START&) = delete;
    TZARN_START& operator=(const TZARN_START&) = delete;
    TZARN_START(TZARN_START&&) = delete;
    TZARN_START& operator=(TZARN_START&&) = delete;

    launcher::LauncherState& state() { return state_; }
    const launcher::LauncherState& state() const { return state_; }
    const platform::Services& services() const { return services_; }

    // ---- start and end (program_run.h), layout (tzarn_start.cpp, layout_actions.cpp) ----
    void FormCreate() { programRun_.FormCreate(); } // runs as an event-loop entry point
    // Before FormCreate when the window shows right after it: what nothing on screen needs waits
    // for the first paint (program_run.h).
    void afterFirstPaint() { programRun_.afterFirstPaint(); }
    // The mission generator's window, made when it is first opened: building it at start would
    // delay the first sight of the launcher.
    void createSecondaryWindows();
    void BeendenClick() { programRun_.BeendenClick(); }
    void FormDestroy() { programRun_.FormDestroy(); }
    bool ended() const { return programRun_.ended(); }
    void endProgram() { programRun_.endProgram(); }
    // The application's minimize: the launcher hides to the tray.
    void minimizeApplication();
    void Button21Click();
    void Button8Click();
    void Button24Click();

    // ---- game install, mod folders, argument string and game start (gamestart/ui/gamestart_panel.h) ----
    void findInstall(const std::filesystem::path& serverFile)
    {
        gameStartPanel_.findInstall(state_.servers, serverFile);
    }
    void fillGameBox() { gameStartPanel_.fillGameBox(); }
    void showGameBoxHint() { gameStartPanel_.showGameBoxHint(); }
    void suchen() { gameStartPanel_.suchen(); }
    void Button7Click() { gameStartPanel_.loadMarks(); }
    void Button2Click() { gameStartPanel_.selectMods(); }
    void clientClick() { gameStartPanel_.clientClick(); }
    void CheckListBox1ClickCheck(QListWidgetItem* /*item*/) { gameStartPanel_.marksChanged(); }
    void CheckListBox1Click() { gameStartPanel_.modListClick(); }
    void CheckListBox1DblClick() { gameStartPanel_.openModFolder(); }
    void umwandeln() { gameStartPanel_.umwandeln(); }
    void ServerClick() { gameStartPanel_.ServerClick(); }
    void ResistanceClick() { gameStartPanel_.ResistanceClick(); }
    void shutdownClick() { gameStartPanel_.shutdownClick(); }
    void ComboBox1Change(int index) { gameStartPanel_.gamePicked(index); }
    void Button1Click() { gameStartPanel_.playLocally(); }
    void Button3Click() { gameStartPanel_.setup(); }
    void Button12Click() { gameStartPanel_.checkGameRunning(); }
    void startGame(const std::string& file, const std::string& params)
    {
        gameStartPanel_.startGame(file, params);
    }

    // ---- options file, sound settings, server list (options/ui/options_panel.h) ----
    void Speichern() { optionsPanel_.save(); }
    void Laden() { optionsPanel_.load(); }
    void Button6Click() { optionsPanel_.loadServerList(); }
    void Button5Click() { optionsPanel_.deleteServer(); }
    void serveripKeyPress(char& key) { optionsPanel_.serverKeyPress(key); }
    void Timer4Timer() { optionsPanel_.restorePlace(); }

    // ---- watching the server (monitor/ui/monitor_panel.h) ----
    void Button10Click() { monitorPanel_.Button10Click(); }
    void refreshInBackground(std::function<void()> andThen = {})
    {
        monitorPanel_.refreshInBackground(std::move(andThen));
    }
    bool refreshInFlight() const { return monitorPanel_.refreshInFlight(); }
    void Button11Click() { monitorPanel_.Button11Click(); }
    void Button16Click() { monitorPanel_.Button16Click(); }
    void serveripSelect() { monitorPanel_.serveripSelect(); }
    void autojoinClick() { monitorPanel_.autojoinClick(); }
    void TryAutoJoin() { monitorPanel_.TryAutoJoin(); }
    void Timer1Timer() { monitorPanel_.Timer1Timer(); }
    void ShowOsdText(const std::string& text) { monitorPanel_.ShowOsdText(text); }
    std::function<bool()>& favouritesVisible;
    std::function<std::string()>& favouriteChoice;
    std::function<std::vector<std::string>()>& favouriteMissions;
    int& connectRestoreWaitMs;

    // ---- tray icon, session and power events (notify/ui/tray_presence.h, session_watch.h) ----
    void changetrayiconClick() { trayPresence_.changeIcon(); }
    void Button18Click() { trayPresence_.changeIcon(); }
    void Button19Click() { trayPresence_.addIcon(); }
    void RemoveTrayIcon() { trayPresence_.removeIcon(); }
    void AppMinimize() { trayPresence_.minimized(); }
    void Timer3Timer() { trayPresence_.tickClock(); }
    void TrayIconMessage(std::uint32_t lParam) { trayPresence_.message(lParam); }
    bool RegisterSessionEvents() { return sessionWatch_.registerEvents(); }
    void UnregisterSessionEvents() { sessionWatch_.unregisterEvents(); }
    void SessionMessage(platform::SessionEvent event) { sessionWatch_.message(event); }

    // ---- map preview (mappreview/ui/mappreview_panel.h) ----
    void UpdateMapPreview() { mapPreviewPanel_.update(); }
    void UpdateMapPreviewOnSelect() { mapPreviewPanel_.updateOnSelect(); }
    void mapnameDblClick() { mapPreviewPanel_.missionNameDblClick(); }
    void Image3DblClick() { mapPreviewPanel_.pictureDblClick(); }

    // ---- favourite missions (favourites/ui/favourites_panel.h) ----
    void Timer2Timer() { favouritesPanel_.armTick(); }
    void Button14Click() { favouritesPanel_.openWindow(); }
    void Button15Click() { favouritesPanel_.armNow(); }
    void Addtofavorites1Click() { favouritesPanel_.addRunningMission(); }
    Tmselect*& mselect;
    Tmselect& favouritesWindow() { return favouritesPanel_.favouritesWindow(); }

    // ---- shoutbox (shoutbox/ui/shoutbox_panel.h) ----
    void Button23Click() { favouritesPanel_.openWindow(); }
    void Timer5Timer() { shoutboxPanel_.reloadBoard(); }
    void shoutboxtextKeyPress(char& key) { shoutboxPanel_.messageKeyPress(key); }
    long& shoutboxReloadTimeoutMs;
    long& shoutboxSendTimeoutMs;

    // ---- server browser (browser/ui/browser_opener.h) ----
    void findServersClick() { browserOpener_.open(); }
    ServersWindow*& servers;

    // ---- favourite servers, buddies, filter alarms (community/ui/community_panel.h) ----
    launcher::community::CommunityPanel& community() { return communityPanel_; }

    // ---- helpers for every feature ----
    // Runs an event-loop entry point under the default error report; setBox comes with it.
    void entry(const std::function<void()>& operation) override;
    void setMark(int row, bool ticked) { gameStartPanel_.setMark(row, ticked); }
    bool mark(int row) const { return gameStartPanel_.mark(row); }
    std::vector<std::string> modNames() const { return gameStartPanel_.modNames(); }
    static std::string text(const QLabel* w) { return platform::text(w); }
    static std::string text(const QLineEdit* w) { return platform::text(w); }
    static std::string text(const QComboBox* w) { return platform::text(w); }
    static std::string text(const QAbstractButton* w) { return platform::text(w); }
    static std::string text(const platform::ValueField* w) { return platform::text(w); }
    static void setText(QLabel* w, const std::string& bytes) { platform::setText(w, bytes); }
    static void setText(QLineEdit* w, const std::string& bytes) { platform::setText(w, bytes); }
    static void setText(QComboBox* w, const std::string& bytes) { platform::setText(w, bytes); }
    static void setText(QAbstractButton* w, const std::string& bytes) { platform::setText(w, bytes); }
    static void setText(platform::ValueField* w, const std::string& bytes) { platform::setText(w, bytes); }
    std::string startDir() const { return text(startdir); }
    // Client area of the form (420 wide; 251 collapsed, 420 expanded).
    int clientWidth() const { return clientWidth_; }
    int clientHeight() const { return clientHeight_; }
    void setClientSize(int width, int height);
    // Native path of a Windows-style path text (both separators, letter case ignored).
    std::filesystem::path native(const std::string& windowsPath) const
    {
        return services_.paths->resolve(windowsPath);
    }

Q_SIGNALS:
    void programEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The window's own: controls, start-up, layout, the box and mark rules.
    void buildControls();
    void connectControls();
    void composeCommunity();
    void placeLayout(int base, int missionButtonTop);
    void orderTabs(); // the Tab order of the current layout

    // The window's own values (mainwindow_controls.h); the features keep theirs.
    platform::ValueField startdirValue_ { QStringLiteral("startdir") };
    platform::ValueField pathValue_ { QStringLiteral("path") };
    platform::ValueField playernameValue_ { QStringLiteral("playername") };
    QScrollArea* scroll_ = nullptr;
    QWidget* form_ = nullptr;
    int clientWidth_ = 420;
    int clientHeight_ = 251;
};
