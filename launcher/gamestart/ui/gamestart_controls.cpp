// SPDX-License-Identifier: GPL-3.0-or-later
// The game start's controls on the main window and their actions.
#include "launcher/gamestart/ui/gamestart_panel.h"

#include "platform/gui/controls.h"
#include "platform/gui/evententry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <iterator>
#include <stdexcept>
#include <string>

namespace launcher::gamestart {

namespace {

    struct BoxRow {
        const char* name;
        const char* caption;
        const char* hint;
        QCheckBox* GameStartFields::*field;
        void (GameStartPanel::*action)(); // on every change of state; none for some
        bool ticked;
    };

    constexpr BoxRow kBoxes[] = {
        { "window", "-window", "Starts OFP in a windowed mode", &GameStartFields::window,
            &GameStartPanel::umwandeln, false },
        { "client", "client", "if this is on you connect to a server", &GameStartFields::client,
            &GameStartPanel::clientClick, false },
        { "nosound", "-nosound", "Starts OFP without sound", &GameStartFields::nosound,
            &GameStartPanel::umwandeln, false },
        { "TL", "-force TL", "activate TL graphic", &GameStartFields::TL, &GameStartPanel::umwandeln, false },
        { "dplay", "dplay(lan)", "Direct play on/off", &GameStartFields::dplay, nullptr, false },
        { "nomap", "-nomap", "activate alternate memory mapper", &GameStartFields::nomap,
            &GameStartPanel::umwandeln, false },
        { "shutdown", "close after game starts", "closes the game after joining the server/game",
            &GameStartFields::shutdown, &GameStartPanel::shutdownClick, true },
        { "Server", "Server", "if this is on you start a server", &GameStartFields::Server,
            &GameStartPanel::ServerClick, false },
        { "Resistance", "Resistance", nullptr, &GameStartFields::Resistance, &GameStartPanel::ResistanceClick,
            false },
        { "addmod", "@MOD", nullptr, &GameStartFields::addmod, nullptr, false },
        { "nosplash", "-nosplash", nullptr, &GameStartFields::nosplash, &GameStartPanel::umwandeln, false },
    };

    QFont bold(QFont font)
    {
        font.setBold(true);
        return font;
    }

} // namespace

QLabel* GameStartPanel::buildModCount(QWidget* form, const QRect& place)
{
    anzahl = platform::makeLabel(form, "anzahl", "anzahl", place);
    return anzahl;
}

QLabel* GameStartPanel::buildPasswordCaption(QWidget* form, const QRect& place)
{
    return platform::makeLabel(form, "Label12", "Pw:", place);
}

QListWidget* GameStartPanel::buildModList(QWidget* form, const QRect& place)
{
    CheckListBox1 = platform::placed(new QListWidget(form), "CheckListBox1", place);
    CheckListBox1->setToolTip(QStringLiteral("Doubleclick opens mod folder"));
    connect(CheckListBox1, &QListWidget::itemChanged, this,
        [this] { events_.entry([this] { marksChanged(); }); });
    connect(CheckListBox1, &QListWidget::itemPressed, this, [this](QListWidgetItem* item) {
        markPress_.item = item;
        markPress_.wasTicked = item->checkState() == Qt::Checked;
    });
    connect(CheckListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // A click that also changed the mark has run its action already.
        const bool changed
            = item == markPress_.item && (item->checkState() == Qt::Checked) != markPress_.wasTicked;
        markPress_.item = nullptr;
        if (!changed)
            events_.entry([this] { modListClick(); });
    });
    connect(CheckListBox1, &QListWidget::itemDoubleClicked, this,
        [this] { events_.entry([this] { openModFolder(); }); });
    return CheckListBox1;
}

QCheckBox* GameStartPanel::buildBox(QWidget* form, const char* name, const QRect& place)
{
    const auto* row = std::find_if(std::begin(kBoxes), std::end(kBoxes),
        [name](const BoxRow& r) { return std::string(r.name) == name; });
    if (row == std::end(kBoxes))
        throw std::invalid_argument(std::string("no option box ") + name);
    QCheckBox* b = platform::makeBox(form, row->name, row->caption, place, row->hint);
    b->setChecked(row->ticked);
    this->*row->field = b;
    if (const auto action = row->action)
        events_.onToggle(b, [this, action] { (this->*action)(); });
    return b;
}

QPushButton* GameStartPanel::buildPlayButton(QWidget* form, const QRect& place)
{
    Button1 = platform::makeButton(
        form, "Button1", QStringLiteral("Play locally"), place, "Start a sinple player game");
    Button1->setFont(bold(Button1->font()));
    connect(Button1, &QPushButton::clicked, this, [this] { events_.entry([this] { playLocally(); }); });
    return Button1;
}

QPushButton* GameStartPanel::buildSetupButton(QWidget* form, const QRect& place)
{
    auto* b = platform::makeButton(
        form, "Button3", QStringLiteral("OFP-Setup"), place, "Operation Flashpoint Setup");
    connect(b, &QPushButton::clicked, this, [this] { events_.entry([this] { setup(); }); });
    return b;
}

QLineEdit* GameStartPanel::buildPasswordField(QWidget* form, const QRect& place)
{
    srvpasswd = platform::placed(new QLineEdit(form), "srvpasswd", place);
    srvpasswd->setEchoMode(QLineEdit::Password);
    srvpasswd->setToolTip(QStringLiteral("Server password"));
    connect(srvpasswd, &QLineEdit::textChanged, this, [this] { events_.entry([this] { umwandeln(); }); });
    return srvpasswd;
}

QComboBox* GameStartPanel::buildGameBox(QWidget* form, const QRect& place)
{
    ComboBox1 = platform::placed(new QComboBox(form), "ComboBox1", place);
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setToolTip(QStringLiteral("Select the game or you can't start it"));
    ComboBox1->setEditText(QString());
    connect(ComboBox1, &QComboBox::activated, this,
        [this](int i) { events_.entry([this, i] { gamePicked(i); }); });
    connect(ComboBox1, &QComboBox::editTextChanged, this, [this] { showGameBoxHint(); });
    return ComboBox1;
}

void GameStartPanel::buildValueFields()
{
    exefile = &exefileValue_;
    mods = &modsValue_;
    modstring = &modstringValue_;
    cmd = &cmdValue_;
    Port = &portValue_;
    configfile = &configfileValue_;
}

} // namespace launcher::gamestart
