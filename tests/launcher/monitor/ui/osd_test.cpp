// SPDX-License-Identifier: GPL-3.0-or-later
// The real on-screen text: shown at its place over other windows for two seconds while events
// run, then gone.
#include "platform/gui/osd.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Watches the real on-screen text from inside its own call: show() returns only when the text has
// gone, so a timer that runs during the wait has to find the window and note its place and flags.
// findOverlay() recognises it by object name and visibility, and returns null once it is hidden or
// destroyed.
QWidget* findOverlay()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("osdText") && w->isVisible())
            return w;
    return nullptr;
}

TEST(OnScreenText, ShowsForTwoSecondsWhileEventsRunThenGoes)
{
    platform::OverlayDesktopText osd;
    int ticks = 0;
    bool seen = false;
    QPoint where;
    Qt::WindowFlags flags;
    QTimer timer;
    timer.setInterval(250);
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        ++ticks;
        if (QWidget* w = findOverlay()) {
            seen = true;
            where = w->pos();
            // Copied while the window exists; after show() there is nothing left to ask.
            flags = w->windowFlags();
        }
    });
    timer.start();
    osd.show(QStringLiteral("Waiting..."), QPoint(905, 715));
    timer.stop();

    EXPECT_TRUE(seen);
    EXPECT_EQ(where, QPoint(905, 715));
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowTransparentForInput);
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    // Two seconds at 250 ms allow about eight ticks; six leaves room for a slow machine.
    EXPECT_GE(ticks, 6) << "timers keep running during the wait";
    EXPECT_EQ(findOverlay(), nullptr);
}

} // namespace
