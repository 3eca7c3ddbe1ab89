// SPDX-License-Identifier: GPL-3.0-or-later
// The on-screen text: a short message drawn over the desktop at a fixed place.
#pragma once

#include <QPoint>
#include <QString>

namespace platform {

class DesktopText {
public:
    virtual ~DesktopText() = default;
    // Shows text with its top-left corner at pos, keeps handling the application's events for
    // two seconds (timers and user input run meanwhile, so operations may nest), then removes it.
    virtual void show(const QString& text, QPoint pos) = 0;
};

// A frameless, transparent, always-on-top window that lets clicks through; lime "Arial Black"
// at 12 points.
class OverlayDesktopText : public DesktopText {
public:
    static constexpr int kShowMs = 2000;
    void show(const QString& text, QPoint pos) override;
};

} // namespace platform
