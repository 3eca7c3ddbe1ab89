// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/shoutbox/ui/shoutbox_panel.h"

#include "launcher/shoutbox/shoutbox.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/gui/controls.h"
#include "platform/gui/evententry.h"
#include "platform/gui/widgettext.h"
#include "platform/http.h"
#include "platform/text.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QRect>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace launcher::shoutbox {

namespace {

    // Marks a request of the board as running for the life of the guard.
    class BusyGuard {
    public:
        explicit BusyGuard(bool& flag)
            : flag_(flag)
        {
            flag_ = true;
        }
        ~BusyGuard() { flag_ = false; }
        BusyGuard(const BusyGuard&) = delete;
        BusyGuard& operator=(const BusyGuard&) = delete;
        BusyGuard(BusyGuard&&) = delete;
        BusyGuard& operator=(BusyGuard&&) = delete;

    private:
        bool& flag_;
    };

    platform::HttpOptions boundedTo(long ms)
    {
        platform::HttpOptions options;
        options.totalTimeoutMs = ms;
        options.connectTimeoutMs = std::min(ms, options.connectTimeoutMs);
        return options;
    }

} // namespace

ShoutboxPanel::ShoutboxPanel(
    QObject* owner, platform::HttpClient& http, platform::EventEntry& events, Needs needs)
    : QObject(owner)
    , http_(http)
    , events_(events)
    , needs_(std::move(needs))
{
    reload_ = platform::makeTimer(this, "Timer5", 2000);
    connect(reload_, &QTimer::timeout, this, [this] { events_.entry([this] { reloadBoard(); }); });
}

void ShoutboxPanel::buildBoard(QWidget* form, const QRect& place, QTextEdit*& shownAs)
{
    form_ = form;
    place_ = place;
    boardAbove_ = form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size();
    shownAs_ = &shownAs;
    shownAs = nullptr;
}

QTextEdit& ShoutboxPanel::board()
{
    if (board_)
        return *board_;
    // The control made next after it at the start is the one it lies under.
    const QList<QWidget*> before = form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    board_ = new QTextEdit(form_);
    board_->setObjectName(QStringLiteral("shoutbox"));
    board_->setGeometry(place_);
    board_->setReadOnly(true);
    board_->setAcceptRichText(false);
    board_->setPlainText(QStringLiteral("shoutbox"));
    board_->hide();
    if (boardAbove_ >= 0 && boardAbove_ < before.size())
        board_->stackUnder(before[boardAbove_]);
    *shownAs_ = board_;
    return *board_;
}

QLineEdit* ShoutboxPanel::buildMessageLine(QWidget* form, const QRect& place)
{
    message_ = new QLineEdit(form);
    message_->setObjectName(QStringLiteral("shoutboxtext"));
    message_->setGeometry(place);
    message_->hide();
    message_->installEventFilter(this);
    return message_;
}

void ShoutboxPanel::open()
{
    board().show();
    message_->show();
    reload_->start();
}

void ShoutboxPanel::close()
{
    if (board_)
        board_->hide();
    message_->hide();
    reload_->stop();
}

bool ShoutboxPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != message_ || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    return platform::runKeyAction(
        events_, *static_cast<QKeyEvent*>(event), [this](char& key) { messageKeyPress(key); });
}

void ShoutboxPanel::showEnd()
{
    // Only the view moves: a selection the user is copying from survives the reloads.
    QScrollBar* bar = board().verticalScrollBar();
    bar->setValue(bar->maximum());
}

void ShoutboxPanel::reloadBoard()
{
    if (busy_)
        return;
    const std::string url = needs_.boardUrl();
    if (!launcher::isWebUrl(url))
        return; // no shoutbox server configured
    std::string body;
    bool loaded = false;
    {
        BusyGuard busy(busy_);
        try {
            body = http_.get(url, boundedTo(reloadTimeoutMs)).body;
            loaded = true;
        } catch (const std::exception&) {
            // The board keeps its last text; the next tick tries again.
        }
    }
    // A slow answer must not make the ticks follow each other at once: the next one is a whole
    // interval after this request ended.
    if (reload_->isActive())
        reload_->start();
    if (loaded) {
        const QString text = platform::toQt(platform::decodeAnsi(launcher::shoutboxBoardText(body)));
        if (board().toPlainText() != text)
            board().setPlainText(text); // never markup: the board is written by everybody
    }
    showEnd();
}

void ShoutboxPanel::messageKeyPress(char& key)
{
    if (key != '\r')
        return;
    if (board_ && !board_->isHidden())
        reload_->start();
    const std::string message = launcher::shoutboxMessage(needs_.playerName(), platform::text(message_));
    const auto url = launcher::shoutboxPostRequest(needs_.postUrl(), platform::encodeAnsi(message));
    if (!url)
        throw platform::NetworkError("No shoutbox address (shoutboxPostUrl in txt\\cfg\\servers.ini)");
    {
        BusyGuard busy(busy_);
        http_.get(*url, boundedTo(sendTimeoutMs));
    }
    showEnd();
}

} // namespace launcher::shoutbox
