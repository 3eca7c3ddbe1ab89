// SPDX-License-Identifier: GPL-3.0-or-later
// "Find servers": the button that opens the window "Servers" (made on first use) and refreshes
// it, and what the window's picks do in the main window.
#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRect;
class QWidget;
class ServersWindow;

namespace browser {
struct ScanSettings;
struct ConnectFacts;
struct ServerAddress;
struct ServerRow;
} // namespace browser
namespace platform {
class EventEntry;
class ValueField;
struct Services;
} // namespace platform

namespace launcher::browser {

class BrowserOpener : public QObject {
public:
    // What a pick needs from the rest of the launcher.
    struct Needs {
        std::function<std::string()> startDir;
        std::function<bool()> ended; // whether the program has ended
        QComboBox* serverBox = nullptr; // a picked server is entered there, as typed
        platform::ValueField* portField = nullptr;
        std::function<void()> refreshWatched; // watch the entered server
        std::function<void()> pickEntered; // as picking it from the server box's list
        std::function<std::vector<std::string>()> modNames;
        std::function<std::vector<bool>()> marks;
        std::function<void(int, bool)> setMark;
        std::function<void()> marksChanged; // as the player's own ticks
        std::function<void()> modsAnew; // the mods and arguments for a server without a mod file
        std::function<void()> join; // Connect
        // The game start: the game box, the folder and program values, the mod list.
        QComboBox* gameBox = nullptr;
        platform::ValueField* gameFolder = nullptr;
        platform::ValueField* gameProgram = nullptr;
        QListWidget* modList = nullptr;
        std::function<void(int)> gameChosen; // as a pick in the game box
        std::function<void()> typedIntoServerBox; // as a key typed there: list file, labels, command line
        std::function<void()> checkRunning; // whether the game runs already
        std::function<::browser::ConnectFacts()> connectFacts; // what Connect decides by
        // The server the last status reply answered for and the name it gave; empty texts when
        // it gave none.
        std::function<std::pair<std::string, std::string>()> lastReply;
        // Why the game program (a path text in the game folder) would not start through the
        // install's runner; empty when it would. Unset: as the platform's wine start sees it.
        std::function<std::string(const std::string&)> startProblem;
    };
    // What the window "Servers" needs of the player's community.
    struct CommunityNeeds {
        // The favourite servers: marks of the star column, and the servers every refresh asks.
        std::function<bool(const ::browser::ServerAddress&)> isFavourite;
        std::function<void(const ::browser::ServerRow&, bool)> setFavourite;
        std::function<std::vector<::browser::ServerAddress>(std::vector<::browser::ServerAddress>)>
            withFavourites;
        // The window's refresh begins and ends (its rows for the buddies and filter alarms).
        std::function<void()> scanStarting;
        std::function<void(const std::vector<::browser::ServerRow>&)> scanFinished;
        std::function<void()> openBuddies;
    };

    BrowserOpener(QWidget* window, const platform::Services& services, platform::EventEntry& events);
    void setNeeds(Needs needs) { needs_ = std::move(needs); }
    void setCommunityNeeds(CommunityNeeds needs) { community_ = std::move(needs); }

    QPushButton* buildButton(QWidget* form, const QRect& place);
    ServersWindow*& window() { return window_; }

    void open(); // "Find servers"

    // Names the server box's addresses; made when the box is handed over.
    void nameServerBox();

    // What the window's "Watch" and "Join" do, also when the window is closed (an alarm's
    // actions).
    void watchServer(const ::browser::ServerRow& row);
    void joinServer(const ::browser::ServerRow& row);

    // What every refresh asks, read afresh (an edit of servers.ini or the server list counts
    // from the next refresh on): the list settings, the player's own servers, the game folder's
    // mod folders.
    ::browser::ScanSettings scanSettings() const;
    std::vector<::browser::ServerAddress> ownServers() const;
    std::vector<std::string> gameModFolders() const;

private:
    void refuse(const std::string& why);
    std::filesystem::path gameFolder() const;
    bool gameReady();
    void addNewModFolders();
    void enterServer(const ::browser::ServerRow& row);
    void say(const std::string& text); // in the window's status line, when it is there
    QWidget* boxParent() const;

    QWidget* owner_;
    const platform::Services& services_;
    platform::EventEntry& events_;
    Needs needs_;
    CommunityNeeds community_;
    ServersWindow* window_ = nullptr;
};

} // namespace launcher::browser
