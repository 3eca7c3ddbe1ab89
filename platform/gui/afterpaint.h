// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a function once a window's next paint is done (painted and flushed): the end of "start to
// first sight" for the benchmarks' switch and their floors. AfterFirstSight: what the program
// leaves until right after its window's first paint.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace platform {

class AfterNextPaint : public QObject {
public:
    AfterNextPaint(QObject* window, std::function<void()> then)
        : window_(window)
        , then_(std::move(then))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_ || event->type() != QEvent::UpdateRequest)
            return false;
        window_->removeEventFilter(this);
        QCoreApplication::sendEvent(window_, event); // paints and flushes the window
        then_();
        return true;
    }

private:
    QObject* window_;
    std::function<void()> then_;
};

// Runs a function once, from the event loop, right after a window's first paint; or as soon as
// the window is hidden or minimized without one (an auto-join at start sends it to the tray), or
// after boundMs, so that what waits for the first sight is never lost.
class AfterFirstSight : public QObject {
public:
    AfterFirstSight(QWidget* window, std::function<void()> then, int boundMs = 1000)
        : window_(window)
        , then_(std::move(then))
    {
        window->installEventFilter(this);
        QTimer::singleShot(boundMs, this, [this] { fire(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_)
            return false;
        switch (event->type()) {
        case QEvent::UpdateRequest: // queued: it runs once this paint is done
        case QEvent::Hide:
            fire();
            break;
        case QEvent::WindowStateChange:
            if (window_->windowState() & Qt::WindowMinimized)
                fire();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void fire()
    {
        if (fired_)
            return;
        fired_ = true;
        window_->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] { then_(); });
    }

    QWidget* window_;
    std::function<void()> then_;
    bool fired_ = false;
};

} // namespace platform
