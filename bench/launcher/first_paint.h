// SPDX-License-Identifier: GPL-3.0-or-later
// Ends the process as soon as a window's first paint is done: the end of "start to shown".
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <utility>

// With BENCH_T0 set to the starter's CLOCK_MONOTONIC time in nanoseconds, prints the time since
// then at a named point of the start-up.
inline void benchStage(const char* name)
{
    const char* t0 = std::getenv("BENCH_T0");
    if (!t0)
        return;
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double ms = (now.tv_sec * 1e9 + now.tv_nsec - std::strtod(t0, nullptr)) / 1e6;
    std::fprintf(stderr, "%s %.1f ms\n", name, ms);
}

// Calls then() once the window's next paint is done (painted and flushed).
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

class ExitAfterFirstPaint : public AfterNextPaint {
public:
    explicit ExitAfterFirstPaint(QObject* window)
        : AfterNextPaint(window, [] {
            benchStage("painted");
            std::_Exit(0);
        })
    {
    }
};
