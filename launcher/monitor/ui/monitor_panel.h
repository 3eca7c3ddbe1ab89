// SPDX-License-Identifier: GPL-3.0-or-later
// Watching one server: the status refresh with its labels, player list, mission state and
// alarms, the server selection, Connect, auto-join and the refresh timer.
#pragma once

#include "platform/backgroundcall.h"
#include "platform/gui/valuefield.h"

#include <QObject>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRect;
class QSpinBox;
class QTextEdit;
class QTimer;
class QWidget;

namespace launcher {
struct GameStartState;
struct OptionsState;
} // namespace launcher
namespace monitor {
struct MonitorState;
}
namespace notify {
struct NotifyState;
}
namespace platform {
class EventEntry;
struct Services;
} // namespace platform

namespace launcher::monitor {

// The window's fields the watching shows the server in or reads, under the window's names.
struct MonitorFields {
    QLabel* Label2 = nullptr; // players
    QLabel* Label3 = nullptr; // mission
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr; // host
    QLabel* Label8 = nullptr; // state
    QLabel* Label10 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* mapname = nullptr;
    QLabel* Image3 = nullptr; // the map preview's picture
    platform::ValueField* path = nullptr;
    platform::ValueField* modstring = nullptr;
    QListWidget* CheckListBox1 = nullptr;
    QCheckBox* autojoin = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QCheckBox* client = nullptr;
    QComboBox* serverip = nullptr;
    QCheckBox* OSD = nullptr;
    QCheckBox* pcspeaker = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QCheckBox* shutdown = nullptr;
    QCheckBox* pcspeakeron = nullptr;
    QTextEdit* playernames = nullptr;
    platform::ValueField* Port = nullptr;
    platform::ValueField* serverquery = nullptr;
    platform::ValueField* Button16 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QListWidget* ListBox2 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
};

class MonitorPanel : public QObject, public MonitorFields {
public:
    // What the watching needs from the rest of the launcher.
    struct Needs {
        std::function<std::string()> startDir;
        std::function<bool()> ended; // whether the program has ended
        std::function<void(QAbstractButton*, bool)> setBox; // runs the box's action on a change
        std::function<void(int, bool)> setMark; // a mod-list mark, running nothing
        std::function<std::vector<std::string>()> modNames;
        std::function<void()> selectMods; // the ticked mods into the argument fields
        std::function<void()> argumentsAnew;
        std::function<void()> checkGameRunning;
        std::function<void()> saveOptions;
        std::function<void(const std::string&, const std::string&)> startGame;
        std::function<void()> endProgram;
        std::function<void()> minimize;
        std::function<void()> changeTrayIcon;
        std::function<void()> updatePreview;
        std::function<void()> updatePreviewOnSelect;
    };
    // The launcher's values the watching reads and writes, kept with its program-wide values.
    struct Values {
        ::monitor::MonitorState& watched;
        launcher::GameStartState& start;
        launcher::OptionsState& sound; // the alarm's wave and beeps
        ::notify::NotifyState& clock; // the tray tip's minute clock
        const std::string& windowsfolder;
    };

    MonitorPanel(QWidget* window, const platform::Services& services, platform::EventEntry& events,
        Values values, Needs needs);
    void setFields(const MonitorFields& fields) { static_cast<MonitorFields&>(*this) = fields; }
    QTimer* refreshTimer() const { return refresh_; }

    // The controls, each made on form at the place the window's layout gives, with their actions.
    // A label of the watched server's status, by its name: Label2 … Label16, mapname, servername.
    QLabel* buildLabel(QWidget* form, const char* name, const QRect& place);
    // A box by its name: autojoin, OSD, pcspeaker.
    QCheckBox* buildBox(QWidget* form, const char* name, const QRect& place);
    QSpinBox* buildThreshold(QWidget* form, const QRect& place); // SpinEdit1
    QPushButton* buildConnectButton(QWidget* form, const QRect& place); // Button11
    QPushButton* buildRefreshButton(QWidget* form, const QRect& place); // Button10
    // Button16: its caption carries the listed-player count.
    platform::ValueField* joinCaption() { return &joinCaption_; }
    QTextEdit* buildPlayerNames(QWidget* form, const QRect& place);
    platform::ValueField* queryField() { return &queryField_; } // serverquery
    // The status details right of the client area: ListBox1, ListBox2, Memo2 and Edit1.
    QListWidget* buildDetailList(QWidget* form, const char* name, const QRect& place);
    QPlainTextEdit* buildReplyLog(QWidget* form, const QRect& place); // Memo2
    QLineEdit* buildDetailField(QWidget* form, const QRect& place); // Edit1

    // The refresh. Its exchange runs on a helper thread while the event loop goes on; the steps
    // after the reply run once it is there. Button10Click returns when they have run, so what
    // follows it in an operation sees the new state; asked while an exchange is in flight, it
    // waits for that one instead of starting another, so one reply never runs the steps twice.
    void Button10Click();
    // A refresh that returns at once: its steps run when the reply or the time-out comes, then
    // andThen (at once when offline), unless the steps failed or the program ended.
    void refreshInBackground(std::function<void()> andThen = {});
    // Waits, with events handled, until the refresh in flight (if any) has run its steps.
    void awaitRefresh();
    bool refreshInFlight() const { return inFlight_; }
    void Button11Click(); // Connect
    void Button16Click(); // prepares the join
    void serveripSelect();
    void autojoinClick();
    void TryAutoJoin();
    void Timer1Timer();
    // The on-screen text at its fixed place; events are handled for the two seconds it shows.
    void ShowOsdText(const std::string& text);

    // The favourite-missions window's part in joining: whether it is open, its chosen mission
    // and the saved favourites. Unset, the window counts as closed and the lists as empty.
    std::function<bool()> favouritesVisible;
    std::function<std::string()> favouriteChoice;
    std::function<std::vector<std::string>()> favouriteMissions;
    // Connect's pause after bringing the window back, before the options are saved.
    int connectRestoreWaitMs = 500;

    // For the steps of a refresh and a join.
    ::monitor::MonitorState& state() { return state_; }
    launcher::OptionsState& sound() { return values_.sound; }
    ::notify::NotifyState& clock() { return values_.clock; }
    const std::string& windowsFolder() const { return values_.windowsfolder; }
    const platform::Services& services() const { return services_; }
    std::string startDir() const { return needs_.startDir(); }
    std::filesystem::path native(const std::string& windowsPath) const;
    bool ended() const { return needs_.ended(); }
    void setBox(QAbstractButton* box, bool on) { needs_.setBox(box, on); }
    void setMark(int row, bool ticked) { needs_.setMark(row, ticked); }
    std::vector<std::string> modNames() const { return needs_.modNames(); }
    void changetrayiconClick() { needs_.changeTrayIcon(); }

private:
    platform::ValueField joinCaption_ { QStringLiteral("first start connect") };
    platform::ValueField queryField_ { QStringLiteral("\\status\\") };
    // What the helper thread brings back from one exchange.
    struct ExchangeOutcome {
        std::string reply;
        bool failed = false; // a network failure: the server shows as not responding
        std::exception_ptr error; // anything else, for the error report
    };
    // Starts a refresh; false when offline, whose few steps then ran at once.
    bool beginRefresh();
    void finishRefresh(unsigned id, const std::string& serverLine, const ExchangeOutcome& outcome);
    void reportFailure(const std::exception_ptr& error);
    void replySteps(const std::string& serverLine, const ExchangeOutcome& outcome);
    void waitFor(unsigned id);

    QWidget* owner_;
    const platform::Services& services_;
    platform::EventEntry& events_;
    Values values_;
    ::monitor::MonitorState& state_;
    Needs needs_;
    QTimer* refresh_ = nullptr;

    platform::BackgroundCall exchanges_ { this, platform::BackgroundCall::AtEnd::Join };
    bool inFlight_ = false;
    unsigned started_ = 0; // refreshes started, and the last one whose steps have run
    unsigned finished_ = 0;
    std::vector<unsigned> waiting_; // the refreshes waited for, innermost last
    unsigned failedId_ = 0; // a failure of a waited-for refresh, for its waiter to raise
    std::exception_ptr failure_;
    std::function<void()> andThen_; // what follows the refresh in flight, started in background
};

} // namespace launcher::monitor
