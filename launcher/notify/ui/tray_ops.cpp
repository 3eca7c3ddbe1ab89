// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon: add, modify, remove, its mouse messages, hiding on minimize, the minute clock.
#include "launcher/notify/trayicon_logic.h"
#include "launcher/tzarn_start.h"
#include "platform/errors.h"
#include "platform/gui/tray.h"
#include "platform/text.h"

#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include <system_error>

namespace fs = std::filesystem;

namespace {

bool isFile(const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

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

platform::TrayIcon& TZARN_START::trayIcon()
{
    static NoTrayIcon none;
    platform::TrayIcon* tray = services_.tray ? services_.tray : &none;
    if (!tray_.wired) {
        tray->onMessage
            = [this](std::uint32_t lParam) { entry([this, lParam] { TrayIconMessage(lParam); }); };
        tray_.wired = true;
    }
    return *tray;
}

void TZARN_START::changetrayiconClick() { Button18Click(); }

void TZARN_START::Button18Click()
{
    auto& s = state_;
    if (const auto row = notify::trayStateRow(s.missionstate)) {
        const fs::path file = native(startDir() + row->iconFile);
        QPixmap picture;
        if (!isFile(file) || !picture.load(qtPath(file)))
            throw platform::IoError("Cannot open file \"" + platform::fromQt(qtPath(file)) + "\"");
        Image2->setPixmap(picture);
        s.missionstatecaption = row->caption;
    }
    const QPixmap held = Image2->pixmap();
    const auto record = notify::iconRecord(static_cast<std::uint32_t>(internalWinId()), iconHandle(held),
        notify::tipText(s.missionstatecaption, s.playercount, s.deadcount, s.stateminutes));
    trayIcon().shellNotifyIcon(platform::NIM_MODIFY, record.bytes(), held.isNull() ? QIcon() : QIcon(held));
}

void TZARN_START::Button19Click()
{
    auto& s = state_;
    const fs::path file = native(startDir() + notify::addIconFile(s.missionstate));
    // Like taking the first icon of the file: no picture when the file gives none.
    QPixmap picture;
    if (isFile(file))
        picture.load(qtPath(file));
    const auto record = notify::iconRecord(static_cast<std::uint32_t>(internalWinId()), iconHandle(picture),
        notify::tipText(s.missionstatecaption, s.playercount, s.deadcount, s.stateminutes));
    trayIcon().shellNotifyIcon(
        platform::NIM_ADD, record.bytes(), picture.isNull() ? QIcon() : QIcon(qtPath(file)));
    tray_.added = true;
}

void TZARN_START::RemoveTrayIcon()
{
    if (!services_.tray)
        return; // no tray, nothing was ever added
    const auto record = notify::deleteRecord(static_cast<std::uint32_t>(internalWinId()));
    trayIcon().shellNotifyIcon(platform::NIM_DELETE, record.bytes(), QIcon());
    tray_.added = false;
}

void TZARN_START::TrayIconMessage(std::uint32_t lParam)
{
    switch (notify::trayMouseMessage(lParam)) {
    case notify::TrayMouse::LeftDown:
        restoreFromTray();
        break;
    case notify::TrayMouse::LeftDoubleClick:
        if (!isFile(native(startDir() + "\\doubleclick.no")))
            Button11Click();
        break;
    case notify::TrayMouse::RightDown:
        hideToTray();
        break;
    case notify::TrayMouse::None:
        break;
    }
}

void TZARN_START::AppMinimize()
{
    // The minimize may come from a show in minimized form, which makes the window visible right
    // after this event: hide once that is done, unless it was restored meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (isMinimized())
            entry([this] { hideToTray(); });
    });
}

void TZARN_START::hideToTray()
{
    minimizeApplication();
    // Without an icon in a tray that shows, a hidden launcher would have no way back: it then
    // stays minimized with its taskbar entry.
    if (!tray_.added || !trayIcon().available())
        return;
    hide();
}

void TZARN_START::restoreFromTray()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TZARN_START::Timer3Timer()
{
    auto& s = state_;
    notify::tickMinuteClock(s.stateseconds, s.stateminutecount, s.stateminutes);
}
