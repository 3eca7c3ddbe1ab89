// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher's presence in the tray: the icon and its tip (added, changed, removed), its mouse
// messages, hiding to the tray on minimize, and the minute clock of the tip.
#pragma once

#include "launcher/notify/trayicon_logic.h"
#include "platform/gui/valuefield.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QTimer;
class QWidget;

namespace notify {
struct NotifyState;
}
namespace platform {
class EventEntry;
class TrayIcon;
struct Services;
} // namespace platform

namespace launcher::notify {

class TrayPresence : public QObject {
public:
    // The watched server's values the icon and its tip show; the caption follows the icon.
    struct Watched {
        const std::string& missionstate;
        std::string& missionstatecaption;
        const std::uint8_t& playercount;
        const std::uint8_t& deadcount;
    };
    // What the tray needs from the rest of the launcher.
    struct Needs {
        std::function<std::string()> startDir;
        std::function<void()> joinWatchedServer; // a double click on the icon
    };

    // window: the one the icon stands for; clock: the tip's minute clock.
    TrayPresence(QWidget* window, const platform::Services& services, platform::EventEntry& events,
        Watched watched, ::notify::NotifyState& clock, Needs needs);

    // The value that holds the icon's picture (Image2).
    platform::ValueField* pictureField() { return &picture_; }
    QTimer* clockTimer() const { return clock_timer_; }

    void changeIcon(); // to the picture of the mission state, with a new tip
    void addIcon();
    void removeIcon();
    // The icon's callback; lParam carries the mouse message in its low 16 bits.
    void message(std::uint32_t lParam);
    // The window was minimized: it hides to the tray once the minimize is done.
    void minimized();
    void hideToTray();
    void restoreFromTray();
    void tickClock();

    // An alarm's text in the tip (cut to the tip's 63 characters), until the next refresh
    // writes the state's tip again; nothing while no icon is there.
    void showTip(const std::string& text);
    // The icon's context menu: (text, action) a line.
    void setMenu(const std::vector<std::pair<std::string, std::function<void()>>>& entries);

private:
    platform::TrayIcon& trayIcon();

    QWidget* window_;
    const platform::Services& services_;
    platform::EventEntry& events_;
    Watched watched_;
    ::notify::NotifyState& clock_;
    Needs needs_;
    ::notify::TrayState tray_;
    platform::ValueField picture_;
    QTimer* clock_timer_ = nullptr;
};

} // namespace launcher::notify
