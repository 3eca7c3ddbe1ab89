// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher's start-up: the start folder and its folders, the server settings and their code
// page, the updater's handover, the changelog, the options and the version check, then the first
// refresh and the tray icon; and its end: "Close", the close box and the window's destruction.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;
class QTimer;
class QWidget;

namespace platform {
class AfterFirstSight;
class EventEntry;
class ValueField;
struct Services;
} // namespace platform

namespace launcher {

struct LauncherState;

// The window's, not a feature's: it sets the values every feature reads and runs their first
// steps, which it reaches through Needs.

class ProgramRun {
public:
    // The window's fields the start-up fills, under the window's names.
    struct Fields {
        platform::ValueField* startdir = nullptr;
        platform::ValueField* mods = nullptr;
        platform::ValueField* path = nullptr;
        QComboBox* ComboBox1 = nullptr;
        platform::ValueField* Image2 = nullptr;
        QAbstractButton* client = nullptr;
        // Timer1, Timer3 and Timer4 start once the start-up has run (refresh, tray clock, window
        // place); all stop at the end.
        QTimer* Timer1 = nullptr;
        QTimer* Timer2 = nullptr;
        QTimer* Timer3 = nullptr;
        QTimer* Timer4 = nullptr;
        QTimer* Timer5 = nullptr;
    };
    // The steps of the other features the start-up and the end run, under the window's names.
    struct Needs {
        std::function<bool()> registerSessionEvents;
        std::function<void()> unregisterSessionEvents;
        std::function<void(int, int)> setClientSize;
        // The game install for these settings (servers.ini's path), before suchen.
        std::function<void(const std::filesystem::path&)> findInstall;
        std::function<void()> suchen;
        std::function<void()> fillGameBox; // the game programs of the install
        std::function<void()> showGameBoxHint; // once the options have set the box's text
        std::function<void()> orderTabs; // once the start-up has set what shows
        std::function<void()> umwandeln;
        std::function<void()> Laden;
        std::function<void()> Button7Click; // the saved marks
        std::function<void()> Button2Click; // the ticked mods into the arguments
        std::function<void()> Button6Click; // the server list
        // The first refresh, returning at once; the function runs once its reply (or time-out)
        // came and its steps ran.
        std::function<void(std::function<void()>)> refreshInBackground;
        std::function<void()> Button19Click; // the tray icon
        std::function<void()> Speichern;
        std::function<void()> RemoveTrayIcon;
        std::function<void(bool)> hideWindows; // the secondary windows, and the main one if asked
        std::function<void()> announceEnd; // the program's end, to whoever listens
        std::function<void()> startCommunity; // the buddies' lists and the background scan, last
    };

    ProgramRun(QWidget* window, const platform::Services& services, platform::EventEntry& events,
        launcher::LauncherState& state, Needs needs);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    void setFields(const Fields& fields) { fields_ = fields; }

    void FormCreate(); // the start-up sequence; runs as an event-loop entry point
    // Set before FormCreate when the window is shown right after it (the program's own start):
    // the steps that nothing on screen needs (the session's events, adding the tray icon) then
    // run, in their order, right after the window's first paint instead of delaying it (or once
    // it is hidden or minimized without one).
    void afterFirstPaint() { deferSteps_ = true; }
    void FormDestroy();
    void BeendenClick(); // "Close": the options saved, then the end
    // Removes the tray icon, hides the window and ends the event loop.
    void endProgram();
    // The close box: the options are not saved on this path.
    void closed();
    bool ended() const { return ended_; }

private:
    void startUp();
    // Runs step now, or queues it until the first paint where afterFirstPaint() asked for that.
    void unseen(std::function<void()> step);
    void runUnseen();
    void versionCheck(bool& endStartUp);
    std::string startDir() const;
    std::filesystem::path native(const std::string& windowsPath) const;

    QWidget* window_;
    const platform::Services& services_;
    platform::EventEntry& events_;
    launcher::LauncherState& state_;
    Needs needs_;
    Fields fields_;
    bool ended_ = false;
    bool deferSteps_ = false;
    bool seen_ = false;
    std::vector<std::function<void()>> unseen_;
    std::unique_ptr<platform::AfterFirstSight> firstSight_;
};

} // namespace launcher
