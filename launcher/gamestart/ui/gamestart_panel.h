// SPDX-License-Identifier: GPL-3.0-or-later
// Starting the game: the mod folders with their marks and the server mod files, the argument
// string, the option boxes' actions, and the starts of the game's programs.
#pragma once

#include "launcher/gamestart/argstring.h"
#include "launcher/install/gameinstall.h"
#include "platform/gui/valuefield.h"

#include <QObject>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRect;
class QWidget;

namespace platform {
class EventEntry;
struct Services;
} // namespace platform
namespace launcher {
struct ServerSettings;
} // namespace launcher

namespace launcher::gamestart {

// The window's fields the game start reads and writes, under the window's names.
struct GameStartFields {
    QCheckBox* nosplash = nullptr;
    QCheckBox* addmod = nullptr;
    QCheckBox* window = nullptr;
    QCheckBox* Server = nullptr;
    QCheckBox* dplay = nullptr;
    QCheckBox* nosound = nullptr;
    QCheckBox* nomap = nullptr;
    QCheckBox* TL = nullptr;
    QCheckBox* client = nullptr;
    QCheckBox* Resistance = nullptr;
    QCheckBox* shutdown = nullptr;
    platform::ValueField* mods = nullptr;
    platform::ValueField* modstring = nullptr;
    platform::ValueField* exefile = nullptr;
    platform::ValueField* cmd = nullptr;
    platform::ValueField* path = nullptr;
    platform::ValueField* playername = nullptr;
    QLabel* anzahl = nullptr;
    platform::ValueField* configfile = nullptr;
    platform::ValueField* Port = nullptr;
    QComboBox* serverip = nullptr;
    QLineEdit* srvpasswd = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QListWidget* CheckListBox1 = nullptr;
};

class GameStartPanel : public QObject, private GameStartFields {
public:
    // What the game start needs from the rest of the launcher.
    struct Needs {
        std::function<std::string()> startDir;
        std::function<void()> saveOptions;
        std::function<void()> refreshWatched; // the watched server anew
        std::function<void()> endProgram;
        std::function<void()> minimize;
        std::function<std::string()> serverHost; // the game's address of the server box's text
    };

    // window: the one whose title names the player; state: the game start's values, kept with
    // the launcher's program-wide values; gameRunning: "1" while the game's window exists.
    GameStartPanel(QWidget* window, const platform::Services& services, platform::EventEntry& events,
        launcher::GameStartState& state, std::string& gameRunning, Needs needs);
    void setFields(const GameStartFields& fields) { static_cast<GameStartFields&>(*this) = fields; }

    // ---- the game install ----
    // Looks for the installs, takes the one servers names (game=, gameFolder=) or asks which when
    // several fit, keeps the pick in servers.ini and says once what keeps the player stuck.
    void findInstall(const launcher::ServerSettings& servers, const std::filesystem::path& serverFile);
    void fillGameBox(); // the game programs the install holds
    const install::GameInstall* install() const;
    // Why Connect and "Play locally" would start nothing with the box's text; empty when they would.
    std::string gameBoxProblem() const;
    void showGameBoxHint(); // that reason as the box's placeholder, tooltip and description

    // The controls, each made on form at the place the window's layout gives, with their actions.
    QLabel* buildModCount(QWidget* form, const QRect& place); // anzahl
    QLabel* buildPasswordCaption(QWidget* form, const QRect& place);
    QListWidget* buildModList(QWidget* form, const QRect& place);
    // One of the option boxes, by its name: window, client, nosound, TL, dplay, nomap, shutdown,
    // Server, Resistance, addmod, nosplash.
    QCheckBox* buildBox(QWidget* form, const char* name, const QRect& place);
    QPushButton* buildPlayButton(QWidget* form, const QRect& place); // "Play locally"
    QPushButton* buildSetupButton(QWidget* form, const QRect& place); // "OFP-Setup"
    QLineEdit* buildPasswordField(QWidget* form, const QRect& place);
    QComboBox* buildGameBox(QWidget* form, const QRect& place);
    // The values that hold the argument string's parts: exefile, mods, modstring, cmd, Port and
    // configfile, read back from fields().
    void buildValueFields();
    const GameStartFields& fields() const { return *this; }

    // The marks of the mod list, set from code without running anything.
    void setMark(int row, bool ticked);
    bool mark(int row) const;
    std::vector<std::string> modNames() const;

    // ---- mod folders ----
    void suchen(); // the game folder of the install (or the registry), and its mod folders listed
    void loadMarks(); // the saved marks of the mod list
    void selectMods(); // the ticked mods into the argument fields
    void clientClick();
    void marksChanged(); // a mark ticked or unticked by the user
    void modListClick();
    void openModFolder(); // a double click on the mod list

    // ---- argument string and starts ----
    void umwandeln();
    void ServerClick();
    void ResistanceClick();
    void shutdownClick();
    void gamePicked(int index);
    void playLocally(); // "Play locally"
    void setup(); // "OFP-Setup"
    void checkGameRunning();

    // Why startGame would not start that program (a path text in the game folder); empty when it would.
    std::string startProblem(const std::string& file) const;
    // A refused start is not reported, except when Wine cannot start the game here.
    void startGame(const std::string& file, const std::string& params);

private:
    // Their first texts are those the argument string starts from.
    platform::ValueField exefileValue_ { QStringLiteral("exefile") };
    platform::ValueField modsValue_ { QStringLiteral("mods") };
    platform::ValueField modstringValue_ { QStringLiteral("modstring") };
    platform::ValueField cmdValue_ { QStringLiteral("cmd") };
    platform::ValueField portValue_ { QStringLiteral("2302") };
    platform::ValueField configfileValue_ { QStringLiteral("zarn_config.cfg") };
    std::filesystem::path native(const std::string& windowsPath) const;
    // Starts a program of the install's folder through its runner; says why when it cannot.
    void startInstalled(const std::filesystem::path& program, const std::string& params);
    void reportStuck(const std::string& message);
    std::string registryGameFolder() const; // MAIN of the 1.96 key, as the registry service reads it

    // A mouse press on a mod-list mark, to tell a click that changed it.
    struct MarkPress {
        QListWidgetItem* item = nullptr;
        bool wasTicked = false;
    };

    QWidget* owner_;
    const platform::Services& services_;
    platform::EventEntry& events_;
    launcher::GameStartState& state_;
    std::string& gameRunning_;
    Needs needs_;
    install::SearchResult found_;
    int chosen_ = -1;
    std::string gameRunner_ = "steam";
    QString gameBoxHint_; // the box's own tooltip
    MarkPress markPress_;
};

} // namespace launcher::gamestart
