// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls, their places and their wiring; the helpers every operation uses.
#include "launcher/tzarn_start.h"

#include "launcher/browser/join_needs.h"
#include "launcher/browser/ui/servers_window.h"
#include "launcher/favourites/ui/favourites_window.h"
#include "launcher/monitor/mission_state.h"
#include "launcher/monitor/status_query.h"

#include "platform/errors.h"
#include "platform/gui/controls.h"
#include "platform/gui/evententry.h"
#include "platform/gui/eventguard.h"
#include "platform/gui/wholetext.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStringList>
#include <QTextEdit>
#include <QTimer>

#include <utility>

namespace {

// Places beyond the client area for the fields that only hold values.
constexpr int hiddenLeft = 440;

QPushButton* button(QWidget* form, const char* name, const char* caption, int x, int y, int width, int height,
    const char* hint = nullptr)
{
    return platform::makeButton(form, name, QString::fromLatin1(caption), QRect(x, y, width, height), hint);
}

QPixmap banner()
{
    QPixmap pm(257, 33);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 257, 0);
    g.setColorAt(0, QColor(40, 60, 30));
    g.setColorAt(1, QColor(150, 140, 90));
    p.fillRect(pm.rect(), g);
    QFont f(QStringLiteral("Sans Serif"));
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(240, 230, 200));
    p.drawText(
        pm.rect().adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("ZARN-START"));
    return pm;
}

} // namespace

TZARN_START::TZARN_START(const platform::Services& services, QWidget* parent)
    : QMainWindow(parent)
    , services_(services)
    , shoutboxPanel_(this, *services_.http, *this,
          { [this] { return text(playername); }, [this] { return state_.servers.shoutboxFileUrl; },
              [this] { return state_.servers.shoutboxPostUrl; } })
    , mapPreviewPanel_(this, services_, *this, state_,
          { [this] { return startDir(); }, [this] { return state_.statusfields[monitor::field::mission]; } })
    , favouritesPanel_(this, services_, *this,
          { [this] { return startDir(); }, [this] { return text(mapname); },
              [this] { setBox(autojoin, true); }, [this](int players) { SpinEdit1->setValue(players); },
              [this] { return ended(); },
              [this](Tmselect& w) {
                  favouritesVisible = [&w] { return w.isVisible(); };
                  favouriteChoice = [&w] { return w.choice(); };
                  favouriteMissions = [&w] { return w.favourites(); };
              } })
    , trayPresence_(this, services_, *this,
          { state_.missionstate, state_.missionstatecaption, state_.playercount, state_.deadcount }, state_,
          { [this] { return startDir(); }, [this] { Button11Click(); } })
    , sessionWatch_(this, services_, *this, [this] { return startDir(); })
    , optionsPanel_(this, services_, *this, state_,
          { [this] { return startDir(); }, [this](QAbstractButton* b, bool on) { setBox(b, on); },
              [this] { Button21Click(); },
              [this] {
                  Button2Click();
                  state_.localplay = 0;
                  umwandeln();
              },
              [this] { serveripSelect(); } })
    , browserOpener_(this, services_, *this)
    , gameStartPanel_(this, services_, *this, state_, state_.gamerunning,
          { [this] { return startDir(); }, [this] { Speichern(); }, [this] { Button10Click(); },
              [this] { endProgram(); }, [this] { minimizeApplication(); },
              [this] { return monitor::statusTarget(text(serverip)).host; } })
    , monitorPanel_(this, services_, *this, { state_, state_, state_, state_, state_.windowsfolder },
          { [this] { return startDir(); }, [this] { return ended(); },
              [this](QAbstractButton* b, bool on) { setBox(b, on); },
              [this](int row, bool ticked) { setMark(row, ticked); }, [this] { return modNames(); },
              [this] { Button2Click(); }, [this] { umwandeln(); }, [this] { Button12Click(); },
              [this] { Speichern(); },
              [this](const std::string& file, const std::string& params) { startGame(file, params); },
              [this] { endProgram(); }, [this] { minimizeApplication(); }, [this] { changetrayiconClick(); },
              [this] { UpdateMapPreview(); }, [this] { UpdateMapPreviewOnSelect(); } })
    , communityPanel_(this, services_, *this)
    , programRun_(this, services_, *this, state_,
          { [this] { return RegisterSessionEvents(); }, [this] { UnregisterSessionEvents(); },
              [this](int w, int h) { setClientSize(w, h); },
              [this](const std::filesystem::path& serverFile) { findInstall(serverFile); },
              [this] { suchen(); }, [this] { fillGameBox(); }, [this] { showGameBoxHint(); },
              [this] { orderTabs(); }, [this] { umwandeln(); }, [this] { Laden(); },
              [this] { Button7Click(); }, [this] { Button2Click(); }, [this] { Button6Click(); },
              [this](std::function<void()> then) { refreshInBackground(std::move(then)); },
              [this] { Button19Click(); }, [this] { Speichern(); }, [this] { RemoveTrayIcon(); },
              [this](bool mainToo) {
                  if (MissionCreate)
                      MissionCreate->hide();
                  if (mainToo)
                      hide();
              },
              [this] { Q_EMIT programEnded(); }, [this] { community().start(); } })
    , favouritesVisible(monitorPanel_.favouritesVisible)
    , favouriteChoice(monitorPanel_.favouriteChoice)
    , favouriteMissions(monitorPanel_.favouriteMissions)
    , connectRestoreWaitMs(monitorPanel_.connectRestoreWaitMs)
    , mselect(favouritesPanel_.window())
    , shoutboxReloadTimeoutMs(shoutboxPanel_.reloadTimeoutMs)
    , shoutboxSendTimeoutMs(shoutboxPanel_.sendTimeoutMs)
    , servers(browserOpener_.window())
{
    setObjectName(QStringLiteral("ZARN_START"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowCloseButtonHint);
    // The font is the application's (platform::useWindowLook() in main()).

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("formScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setWidgetResizable(false);
    form_ = new QWidget;
    form_->setObjectName(QStringLiteral("form"));
    form_->setFixedSize(700, 440);
    scroll_->setWidget(form_);
    setCentralWidget(scroll_);

    buildControls();
    connectControls();
    composeCommunity();
    setClientSize(420, 251);
    orderTabs();
    move(264, 180);
}

void TZARN_START::buildControls()
{
    QWidget* f = form_;
    // Made in this order, which is the order of the Tab key.
    auto& start = gameStartPanel_;
    auto& watch = monitorPanel_;
    anzahl = start.buildModCount(f, QRect(8, 184, 121, 13));
    Label2 = watch.buildLabel(f, "Label2", QRect(368, 184, 12, 13));
    mapname = watch.buildLabel(f, "mapname", QRect(272, 40, 128, 13));
    Label5 = watch.buildLabel(f, "Label5", QRect(380, 184, 20, 13));
    Label7 = watch.buildLabel(f, "Label7", QRect(272, 24, 128, 13));
    Label8 = watch.buildLabel(f, "Label8", QRect(272, 184, 96, 13));
    Image1 = platform::placed(new QLabel(f), "Image1", QRect(8, 8, 257, 33));
    Image1->setPixmap(banner());
    Label12 = start.buildPasswordCaption(f, QRect(136, 176, 24, 13));
    Label13 = watch.buildLabel(f, "Label13", QRect(400, 184, 20, 13));
    Label3 = watch.buildLabel(f, "Label3", QRect(136, 256, 129, 13));
    Label16 = watch.buildLabel(f, "Label16", QRect(136, 240, 129, 13));
    shoutboxPanel_.buildBoard(f, QRect(136, 200, 129, 57), shoutbox);
    Button23 = favouritesPanel_.buildOpenButton(f, "Button23", "Favorite Missions", QRect(136, 224, 97, 17));
    shoutboxtext = shoutboxPanel_.buildMessageLine(f, QRect(136, 256, 129, 17));
    CheckListBox1 = start.buildModList(f, QRect(8, 40, 121, 145));
    autojoin = watch.buildBox(f, "autojoin", QRect(272, 201, 105, 18));
    SpinEdit1 = watch.buildThreshold(f, QRect(320, 200, 41, 22));
    window = start.buildBox(f, "window", QRect(136, 112, 72, 17));
    client = start.buildBox(f, "client", QRect(208, 64, 64, 17));
    nosound = start.buildBox(f, "nosound", QRect(136, 96, 72, 17));
    TL = start.buildBox(f, "TL", QRect(136, 80, 72, 17));
    Button1 = start.buildPlayButton(f, QRect(8, 224, 121, 25));
    Beenden = button(f, "Beenden", "Close", 136, 224, 129, 25);
    dplay = start.buildBox(f, "dplay", QRect(208, 80, 64, 17));
    Button3 = start.buildSetupButton(f, QRect(8, 200, 121, 17));
    nomap = start.buildBox(f, "nomap", QRect(136, 64, 72, 17));
    serverip = optionsPanel_.buildServerBox(f, QRect(272, 0, 129, 21));
    Button5 = optionsPanel_.buildDeleteButton(f, QRect(400, 0, 17, 20));
    Button11 = watch.buildConnectButton(f, QRect(272, 224, 145, 25));
    OSD = watch.buildBox(f, "OSD", QRect(208, 96, 64, 17));
    pcspeaker = watch.buildBox(f, "pcspeaker", QRect(136, 144, 80, 17));
    Button14 = favouritesPanel_.buildOpenButton(
        f, "Button14", "M", QRect(400, 24, 17, 17), "select a favorite map");
    srvpasswd = start.buildPasswordField(f, QRect(160, 176, 105, 17));
    ComboBox1 = start.buildGameBox(f, QRect(136, 40, 129, 21));
    shutdown = start.buildBox(f, "shutdown", QRect(136, 160, 129, 17));
    Button10 = watch.buildRefreshButton(f, QRect(376, 200, 41, 17));
    Button21 = button(f, "Button21", "\\|/", 400, 40, 17, 17, "Expand the whole window");
    savewindowposition = optionsPanel_.buildPlaceBox(f, QRect(136, 128, 129, 17));
    pcspeakeron = optionsPanel_.buildSpeakerBox(f, QRect(216, 144, 56, 17));
    playernames = watch.buildPlayerNames(f, QRect(272, 56, 145, 129));
    Panel1 = mapPreviewPanel_.buildPanel(f, QRect(136, 272, 129, 89));
    Image3 = mapPreviewPanel_.picture();
    Button8 = button(f, "Button8", "New Mission", 136, 200, 129, 17, "create attack/defend missions");
    Button24 = button(f, "Button24", "Mission search", 136, 200, 129, 17);
    // The free place right of "-window", in both layouts.
    findServers = browserOpener_.buildButton(f, QRect(208, 113, 64, 15));

    PopupMenu1 = favouritesPanel_.buildMenu();
    Addtofavorites1 = favouritesPanel_.addAction();

    // Values under the names of controls; never shown.
    startdir = &startdirValue_;
    path = &pathValue_;
    playername = &playernameValue_;
    start.buildValueFields();
    exefile = start.fields().exefile;
    mods = start.fields().mods;
    modstring = start.fields().modstring;
    cmd = start.fields().cmd;
    Port = start.fields().Port;
    configfile = start.fields().configfile;
    serverquery = watch.queryField();
    auto hiddenBox = [&](const char* name) {
        QCheckBox* b = start.buildBox(f, name, QRect(hiddenLeft, 0, 80, 17));
        b->hide();
        return b;
    };
    Server = hiddenBox("Server");
    Resistance = hiddenBox("Resistance");
    addmod = hiddenBox("addmod");
    nosplash = hiddenBox("nosplash");
    Image2 = trayPresence_.pictureField();
    Button16 = watch.joinCaption();

    // Status details, right of the client area: display only, reachable by scrolling.
    Label4 = watch.buildLabel(f, "Label4", QRect(hiddenLeft, 8, 250, 13));
    Label6 = watch.buildLabel(f, "Label6", QRect(hiddenLeft, 24, 250, 13));
    Label9 = watch.buildLabel(f, "Label9", QRect(hiddenLeft, 40, 250, 13));
    Label10 = watch.buildLabel(f, "Label10", QRect(hiddenLeft, 56, 250, 13));
    Label11 = watch.buildLabel(f, "Label11", QRect(hiddenLeft, 72, 250, 13));
    Label14 = watch.buildLabel(f, "Label14", QRect(hiddenLeft, 88, 250, 13));
    Label15 = watch.buildLabel(f, "Label15", QRect(hiddenLeft, 104, 250, 13));
    servername = watch.buildLabel(f, "servername", QRect(hiddenLeft, 120, 250, 13));
    ListBox1 = watch.buildDetailList(f, "ListBox1", QRect(hiddenLeft, 140, 100, 120));
    ListBox2 = watch.buildDetailList(f, "ListBox2", QRect(hiddenLeft + 105, 140, 150, 120));
    Memo2 = watch.buildReplyLog(f, QRect(hiddenLeft, 265, 255, 100));
    Edit1 = watch.buildDetailField(f, QRect(hiddenLeft, 370, 120, 21));

    // The timers are the features' own.
    Timer1 = monitorPanel_.refreshTimer();
    Timer2 = favouritesPanel_.armTimer();
    Timer3 = trayPresence_.clockTimer();
    Timer4 = optionsPanel_.placeTimer();
    Timer5 = shoutboxPanel_.reloadTimer();
    sessionWatch_.setPeriodicTimers({ Timer1, Timer2 });
    programRun_.setFields(
        { startdir, mods, path, ComboBox1, Image2, client, Timer1, Timer2, Timer3, Timer4, Timer5 });
    optionsPanel_.setFields(
        { { Server, client, Resistance, addmod, nosplash, window, nosound, TL, shutdown, nomap }, SpinEdit1,
            autojoin, anzahl, path, exefile, modstring, cmd, mods, Port, configfile, srvpasswd, ComboBox1,
            Button21, savewindowposition, pcspeakeron, CheckListBox1, Label7, mapname });
    monitorPanel_.setFields({ Label2, Label3, Label4, Label5, Label6, Label7, Label8, Label10, Label13,
        Label14, Label15, Label16, mapname, Image3, path, modstring, CheckListBox1, autojoin, SpinEdit1,
        client, serverip, OSD, pcspeaker, ComboBox1, shutdown, pcspeakeron, playernames, Port, serverquery,
        Button16, ListBox1, ListBox2, Memo2 });
    gameStartPanel_.setFields({ nosplash, addmod, window, Server, dplay, nosound, nomap, TL, client,
        Resistance, shutdown, mods, modstring, exefile, cmd, path, playername, anzahl, configfile, Port,
        serverip, srvpasswd, ComboBox1, Button1, CheckListBox1 });
    browserOpener_.setNeeds({ [this] { return startDir(); }, [this] { return ended(); }, serverip, Port,
        [this] { Button10Click(); }, [this] { serveripSelect(); }, [this] { return modNames(); },
        [this] {
            std::vector<bool> out;
            out.reserve(static_cast<std::size_t>(CheckListBox1->count()));
            for (int i = 0; i < CheckListBox1->count(); ++i)
                out.push_back(mark(i));
            return out;
        },
        [this](int row, bool ticked) { setMark(row, ticked); }, [this] { CheckListBox1ClickCheck(nullptr); },
        [this] {
            Button2Click();
            umwandeln();
        },
        [this] { Button11Click(); }, ComboBox1, path, exefile, CheckListBox1,
        [this](int item) { ComboBox1Change(item); },
        [this] {
            char key = '\0';
            serveripKeyPress(key);
        },
        [this] { Button12Click(); },
        [this] {
            ::browser::ConnectFacts facts;
            facts.onlineenabled = state_.onlineenabled;
            facts.gamerunning = state_.gamerunning;
            facts.serveranswered = state_.serveranswered;
            facts.missionstate = state_.missionstate;
            facts.gameBox = text(ComboBox1);
            facts.aloneflag = state_.aloneflag;
            facts.favouritemaprunning = state_.favouritemaprunning;
            facts.threshold = SpinEdit1->value();
            return facts;
        },
        [this]() -> std::pair<std::string, std::string> {
            // Only while the host label still shows the reply's name: a key in the box resets
            // that label, so a name never lands on an address typed after the reply.
            const std::string& host = state_.statusfields[monitor::field::hostname];
            if (state_.serveranswered != 1 || host.empty() || state_.missionstate == monitor::kNotResponding
                || text(Label7) != "Host :" + host)
                return {};
            return { text(serverip), host };
        },
        [this](const std::string& program) { return gameStartPanel_.startProblem(program); } });
    browserOpener_.nameServerBox();

    // Texts that these widths may cut show whole as tooltip and to screen readers.
    auto* whole = new platform::WholeText(this);
    for (QWidget* cut :
        std::initializer_list<QWidget*> { mapname, Label3, serverip, anzahl, Label8, Label16 })
        whole->watch(cut);
    for (QAbstractButton* b : form_->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        whole->watch(b);
}

void TZARN_START::connectControls()
{
    auto onClick = [this](QAbstractButton* b, void (TZARN_START::*op)()) {
        connect(b, &QAbstractButton::clicked, this, [this, op] { entry([this, op] { (this->*op)(); }); });
    };
    onClick(Beenden, &TZARN_START::BeendenClick);
    onClick(Button8, &TZARN_START::Button8Click);
    onClick(Button21, &TZARN_START::Button21Click);
    onClick(Button24, &TZARN_START::Button24Click);

    mapPreviewPanel_.attachMissionName(mapname);
    favouritesPanel_.offerMenuOn(mapname);
    favouritesPanel_.offerMenuOn(Label3);
}

void TZARN_START::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        entry([this] { AppMinimize(); });
}

void TZARN_START::closeEvent(QCloseEvent* event)
{
    event->accept();
    programRun_.closed();
}

void TZARN_START::minimizeApplication() { setWindowState(windowState() | Qt::WindowMinimized); }

void TZARN_START::entry(const std::function<void()>& operation)
{
    platform::guarded(*services_.messages, [&] {
        operation();
        rethrowBoxFailure();
    });
}

void TZARN_START::setClientSize(int width, int height)
{
    clientWidth_ = width;
    clientHeight_ = height;
    const int vbar = scroll_->verticalScrollBar()->sizeHint().width();
    const int hbar = scroll_->horizontalScrollBar()->sizeHint().height();
    scroll_->setFixedSize(width + vbar, height + hbar);
    setFixedSize(width + vbar, height + hbar);
}

// The community panel between the window "Servers", the tray, the session and the watched
// server's alarm controls.
void TZARN_START::composeCommunity()
{
    browserOpener_.setCommunityNeeds(
        { [this](const ::browser::ServerAddress& a) { return community().isFavourite(a); },
            [this](const ::browser::ServerRow& row, bool on) { community().setFavourite(row, on); },
            [this](std::vector<::browser::ServerAddress> own) {
                return community().withFavourites(std::move(own));
            },
            [this] { community().browserScanStarting(); },
            [this](const std::vector<::browser::ServerRow>& rows) { community().browserScanFinished(rows); },
            [this] { community().openBuddies(); } });
    communityPanel_.setNeeds({ [this] { return startDir(); },
        [this] { return browserOpener_.scanSettings(); }, [this] { return browserOpener_.ownServers(); },
        [this] { return browserOpener_.gameModFolders(); },
        [this]() -> const std::vector<::browser::ServerRow>* {
            return servers ? &servers->scan().rows() : nullptr;
        },
        [this](const std::string& t) {
            if (OSD->isChecked())
                ShowOsdText(t);
        },
        [this] { return pcspeaker->isChecked(); }, [this] { return state_.windowsfolder; },
        [this](const std::string& t) { trayPresence_.showTip(t); },
        [this](const launcher::community::CommunityPanel::TrayMenu& menu) { trayPresence_.setMenu(menu); },
        [this](const ::browser::ServerRow& row) { browserOpener_.watchServer(row); },
        [this](const ::browser::ServerRow& row) { browserOpener_.joinServer(row); } });
    sessionWatch_.setActiveHook([this](bool active) { community().sessionActive(active); });
}
