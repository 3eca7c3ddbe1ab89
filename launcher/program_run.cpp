// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/program_run.h"

#include "launcher/launcherstate.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/gui/afterpaint.h"
#include "platform/gui/evententry.h"
#include "platform/gui/messagebox.h"
#include "platform/gui/widgettext.h"
#include "platform/http.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/services.h"
#include "platform/text.h"
#include "platform/textfile.h"
#include "settings/startup.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace launcher {

using platform::setText;
using platform::text;

namespace {

    bool isAbsoluteText(const std::string& p)
    {
        return !p.empty() && (p[0] == '/' || p[0] == '\\' || (p.size() >= 2 && p[1] == ':'));
    }

} // namespace

ProgramRun::ProgramRun(QWidget* window, const platform::Services& services, platform::EventEntry& events,
    launcher::LauncherState& state, Needs needs)
    : window_(window)
    , services_(services)
    , events_(events)
    , state_(state)
    , needs_(std::move(needs))
{
}

ProgramRun::~ProgramRun() = default;

void ProgramRun::unseen(std::function<void()> step)
{
    if (!deferSteps_ || seen_) {
        step();
        return;
    }
    unseen_.push_back(std::move(step));
    if (!firstSight_)
        firstSight_ = std::make_unique<platform::AfterFirstSight>(window_, [this] { runUnseen(); });
}

void ProgramRun::runUnseen()
{
    seen_ = true;
    // A step may queue no more (seen_ is set); one that ends the program ends the rest.
    const std::vector<std::function<void()>> steps = std::move(unseen_);
    unseen_.clear();
    for (const auto& step : steps)
        if (!ended_)
            events_.entry(step);
}

std::string ProgramRun::startDir() const { return text(fields_.startdir); }

std::filesystem::path ProgramRun::native(const std::string& windowsPath) const
{
    return services_.paths->resolve(windowsPath);
}

void ProgramRun::FormCreate()
{
    events_.entry([this] { startUp(); });
    needs_.orderTabs();
    if (ended_)
        return;
    fields_.Timer1->start();
    fields_.Timer3->start();
    fields_.Timer4->start();
    // Not left for the first sight: "--browser" opens "Servers" at once, with the favourites.
    if (needs_.startCommunity)
        events_.entry(needs_.startCommunity);
}

void ProgramRun::startUp()
{
    auto& s = state_;
    s.stateseconds = 1;
    s.stateminutecount = 0;
    s.stateminutes.clear();
    s.favouritemaprunning = 0;
    unseen([this] { state_.sessionnotifyregistered = needs_.registerSessionEvents(); });
    // Critical-error boxes of the system do not exist here.
    s.mainwindowhandle = window_;
    s.deadcount = 0;
    s.joinprepared = 0;
    s.localplay = 1;
    s.gamerunning.assign(1, '0'); // (assigning "0" trips a false -Wrestrict of GCC 12)
    window_->setWindowTitle(platform::toQt("Zarn-Start v" + s.appversion + "b"));
    s.aloneflag = 1;
    needs_.setClientSize(420, 251);
    s.serveranswered = 0;

    std::error_code cwdError;
    std::string cwd = fs::current_path(cwdError).string();
    while (cwd.size() > 1 && (cwd.back() == '/' || cwd.back() == '\\'))
        cwd.pop_back();
    setText(fields_.startdir, cwd);
    s.windowsfolder = services_.paths->windowsFolder().string();
    const std::string sd = startDir();

    const std::pair<const char*, const char*> folders[]
        = { { "\\txt", "\\txt" }, { "\\txt\\cfg", "\\txt\\Cfg" }, { "\\txt\\Mission", "\\txt\\Mission" },
              { "\\txt\\Briefings", "\\txt\\Briefings" } };
    for (const auto& [tested, created] : folders) {
        std::error_code ec;
        if (fs::is_directory(native(sd + tested), ec))
            continue;
        const fs::path target = native(sd + created);
        if (!fs::create_directory(target, ec) || ec)
            throw platform::IoError("Unable to create directory " + target.string());
    }
    // Before the first 8-bit file is read: the code page they are all read and written in.
    s.servers = launcher::readServerSettingsAndCodePage(
        *services_.locales, native(sd + "\\" + launcher::serverSettingsFile));

    // Updater handover; results ignored.
    if (platform::isFile(native(sd + "\\update.exe.new"))) {
        std::error_code ec;
        fs::rename(native(sd + "\\update.exe"), native(sd + "\\update.exe.old"), ec);
        fs::rename(native(sd + "\\update.exe.new"), native(sd + "\\update.exe"), ec);
        fs::remove(native(sd + "\\update.exe.old"), ec);
    }

    const fs::path changelog = native(sd + "\\txt\\changelog.txt");
    if (platform::isFile(changelog)) {
        std::vector<std::string> lines;
        bool opened = true;
        try {
            platform::TextReader in(changelog);
            while (!in.eof())
                lines.push_back(in.readLine());
        } catch (const platform::IoError&) {
            opened = false;
        }
        if (opened) {
            services_.messages->messageBox(nullptr, platform::toQt(launcher::changelogText(lines)),
                QStringLiteral("Changelog"), platform::MB_OK);
            std::error_code ec;
            const fs::path old = native(sd + "\\txt\\changelog.old");
            if (platform::isFile(old))
                fs::remove(old, ec);
            fs::rename(changelog, native(sd + "\\txt\\changelog.old"), ec);
        }
    }

    s.onlineenabled = 1;
    setText(fields_.mods, "");
    needs_.findInstall(native(sd + "\\" + launcher::serverSettingsFile));
    needs_.suchen();
    needs_.umwandeln();
    needs_.fillGameBox();

    if (platform::isFile(native(sd + "\\txt\\cfg\\options.cfg")))
        needs_.Laden();
    needs_.showGameBoxHint();
    needs_.Button7Click();
    needs_.Button2Click();
    needs_.umwandeln();
    needs_.Button6Click();
    events_.setBox(fields_.client, false);
    s.shoutboxenabled = platform::isFile(native(sd + "\\shoutbox.on")) ? 1 : 0;

    if (!platform::isFile(native(sd + "\\no.update")) && s.onlineenabled == 1) {
        bool endStartUp = false;
        versionCheck(endStartUp);
        if (endStartUp)
            return;
    }

    // The window shows without waiting for the server: the reply fills it in when it comes, and
    // the tray icon follows the refresh that found the state it shows.
    const auto addTrayIcon = [this, sd] {
        const fs::path icon = native(sd + "\\txt\\trayicon.ico");
        QPixmap picture;
        if (!platform::isFile(icon) || !picture.load(QString::fromStdString(icon.string())))
            throw platform::IoError("Cannot open file \"" + icon.string() + "\"");
        fields_.Image2->setPixmap(picture);
        needs_.Button19Click();
    };
    if (s.onlineenabled == 1)
        needs_.refreshInBackground([this, addTrayIcon] { unseen(addTrayIcon); });
    else
        unseen(addTrayIcon);
}

void ProgramRun::versionCheck(bool& endStartUp)
{
    auto& s = state_;
    const auto url = launcher::versionUrl(s.servers.updateBaseUrl);
    if (!url)
        return; // no update server configured
    std::string body;
    try {
        if (!launcher::isHttpsUrl(*url))
            throw platform::NetworkError("the update address is not an https:// address");
        platform::HttpOptions options;
        options.totalTimeoutMs = s.servers.updateTimeoutMs;
        options.connectTimeoutMs = std::min(s.servers.updateTimeoutMs, options.connectTimeoutMs);
        if (!s.servers.updateCaFile.empty()) {
            const std::string& ca = s.servers.updateCaFile;
            options.caFile = (isAbsoluteText(ca) ? native(ca) : native(startDir() + "\\" + ca)).string();
        }
        body = platform::decodeAnsi(services_.http->get(*url, options).body);
    } catch (const std::exception&) {
        s.onlineenabled = 0;
        endStartUp = true;
        return;
    }
    const auto prompt = launcher::newVersionPrompt(body, s.appversion);
    if (!prompt)
        return;
    const int answer = services_.messages->messageBox(
        nullptr, platform::toQt(*prompt), QStringLiteral("New version!"), platform::MB_OKCANCEL);
    if (answer != platform::IDOK)
        return;
    services_.programs->shellExecute("open", "update.exe", "5", startDir(), platform::SW_SHOWNORMAL);
    BeendenClick();
    endStartUp = true;
}

void ProgramRun::FormDestroy()
{
    if (state_.sessionnotifyregistered) {
        state_.sessionnotifyregistered = false;
        needs_.unregisterSessionEvents();
    }
}

void ProgramRun::BeendenClick()
{
    needs_.Speichern();
    endProgram();
}

void ProgramRun::endProgram()
{
    needs_.RemoveTrayIcon();
    ended_ = true;
    for (QTimer* t : { fields_.Timer1, fields_.Timer2, fields_.Timer3, fields_.Timer4, fields_.Timer5 })
        t->stop();
    needs_.hideWindows(true);
    needs_.announceEnd();
    QCoreApplication::exit(0);
}

void ProgramRun::closed()
{
    events_.entry([this] { needs_.RemoveTrayIcon(); });
    ended_ = true;
    needs_.hideWindows(false);
    needs_.announceEnd();
    QCoreApplication::exit(0);
}

} // namespace launcher
