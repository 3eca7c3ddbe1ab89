// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/notify/ui/tray_presence.h"

#include "launcher/notify/notify_state.h"
#include "platform/errors.h"
#include "platform/gui/controls.h"
#include "platform/gui/evententry.h"
#include "platform/gui/tray.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "platform/text.h"

#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace launcher::notify {

namespace {

    // The picture's handle as the record carries it; 0 for no picture.
    std::uint32_t iconHandle(const QPixmap& picture)
    {
        return static_cast<std::uint32_t>(static_cast<quint64>(picture.cacheKey()) >> 32);
    }

    QString qtPath(const fs::path& p) { return QString::fromStdString(p.string()); }

    // Without a tray service the icon calls go nowhere and the desktop counts as having no tray.
    class NoTrayIcon : public platform::TrayIcon {
    public:
        void shellNotifyIcon(
            int /*message*/, const platform::NotifyIconRecord& /*record*/, const QIcon& /*picture*/) override
        {
        }
        bool available() const override { return false; }
    };

} // namespace

TrayPresence::TrayPresence(QWidget* window, const platform::Services& services, platform::EventEntry& events,
    Watched watched, ::notify::NotifyState& clock, Needs needs)
    : QObject(window)
    , window_(window)
    , services_(services)
    , events_(events)
    , watched_(watched)
    , clock_(clock)
    , needs_(std::move(needs))
{
    clock_timer_ = platform::makeTimer(this, "Timer3", 1000);
    connect(clock_timer_, &QTimer::timeout, this, [this] { events_.entry([this] { tickClock(); }); });
}

platform::TrayIcon& TrayPresence::trayIcon()
{
    static NoTrayIcon none;
    platform::TrayIcon* tray = services_.tray ? services_.tray : &none;
    if (!tray_.wired) {
        tray->onMessage
            = [this](std::uint32_t lParam) { events_.entry([this, lParam] { message(lParam); }); };
        tray_.wired = true;
    }
    return *tray;
}

void TrayPresence::changeIcon()
{
    const Watched& s = watched_;
    if (const auto row = ::notify::trayStateRow(s.missionstate)) {
        const fs::path file = services_.paths->resolve(needs_.startDir() + row->iconFile);
        QPixmap picture;
        if (!platform::isFile(file) || !picture.load(qtPath(file)))
            throw platform::IoError("Cannot open file \"" + platform::fromQt(qtPath(file)) + "\"");
        picture_.setPixmap(picture);
        s.missionstatecaption = row->caption;
    }
    const QPixmap held = picture_.pixmap();
    const auto record
        = ::notify::iconRecord(static_cast<std::uint32_t>(window_->internalWinId()), iconHandle(held),
            ::notify::tipText(s.missionstatecaption, s.playercount, s.deadcount, clock_.stateminutes));
    trayIcon().shellNotifyIcon(platform::NIM_MODIFY, record.bytes(), held.isNull() ? QIcon() : QIcon(held));
}

void TrayPresence::addIcon()
{
    const Watched& s = watched_;
    const fs::path file = services_.paths->resolve(needs_.startDir() + ::notify::addIconFile(s.missionstate));
    // Like taking the first icon of the file: no picture when the file gives none.
    QPixmap picture;
    if (platform::isFile(file))
        picture.load(qtPath(file));
    const auto record
        = ::notify::iconRecord(static_cast<std::uint32_t>(window_->internalWinId()), iconHandle(picture),
            ::notify::tipText(s.missionstatecaption, s.playercount, s.deadcount, clock_.stateminutes));
    trayIcon().shellNotifyIcon(
        platform::NIM_ADD, record.bytes(), picture.isNull() ? QIcon() : QIcon(qtPath(file)));
    tray_.added = true;
}

void TrayPresence::removeIcon()
{
    if (!services_.tray)
        return; // no tray, nothing was ever added
    const auto record = ::notify::deleteRecord(static_cast<std::uint32_t>(window_->internalWinId()));
    trayIcon().shellNotifyIcon(platform::NIM_DELETE, record.bytes(), QIcon());
    tray_.added = false;
}

void TrayPresence::message(std::uint32_t lParam)
{
    switch (::notify::trayMouseMessage(lParam)) {
    case ::notify::TrayMouse::LeftDown:
        restoreFromTray();
        break;
    case ::notify::TrayMouse::LeftDoubleClick:
        if (!platform::isFile(services_.paths->resolve(needs_.startDir() + "\\doubleclick.no")))
            needs_.joinWatchedServer();
        break;
    case ::notify::TrayMouse::RightDown:
        hideToTray();
        break;
    case ::notify::TrayMouse::None:
        break;
    }
}

void TrayPresence::minimized()
{
    // The minimize may come from a show in minimized form, which makes the window visible right
    // after this event: hide once that is done, unless it was restored meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (window_->isMinimized())
            events_.entry([this] { hideToTray(); });
    });
}

void TrayPresence::hideToTray()
{
    window_->setWindowState(window_->windowState() | Qt::WindowMinimized);
    // Without an icon in a tray that shows, a hidden launcher would have no way back: it then
    // stays minimized with its taskbar entry.
    if (!tray_.added || !trayIcon().available())
        return;
    window_->hide();
}

void TrayPresence::restoreFromTray()
{
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void TrayPresence::showTip(const std::string& text)
{
    if (!tray_.added)
        return;
    const QPixmap held = picture_.pixmap();
    const auto record
        = ::notify::iconRecord(static_cast<std::uint32_t>(window_->internalWinId()), iconHandle(held), text);
    trayIcon().shellNotifyIcon(platform::NIM_MODIFY, record.bytes(), held.isNull() ? QIcon() : QIcon(held));
}

void TrayPresence::setMenu(const std::vector<std::pair<std::string, std::function<void()>>>& entries)
{
    std::vector<platform::TrayIcon::MenuEntry> menu;
    menu.reserve(entries.size());
    for (const auto& entry : entries)
        menu.push_back({ entry.first, [this, action = entry.second] { events_.entry(action); } });
    trayIcon().setMenu(std::move(menu));
}

void TrayPresence::tickClock()
{
    ::notify::tickMinuteClock(clock_.stateseconds, clock_.stateminutecount, clock_.stateminutes);
}

} // namespace launcher::notify
