// SPDX-License-Identifier: GPL-3.0-or-later
// The shoutbox of the expanded main window: the board reloaded every two seconds while it is
// shown, and a message sent with Enter.
#include "launcher/shoutbox/shoutbox.h"
#include "launcher/tzarn_start.h"

#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/http.h"
#include "platform/text.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <utility>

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

void TZARN_START::showShoutboxEnd()
{
    // Only the view moves: a selection the user is copying from survives the reloads.
    QScrollBar* bar = shoutbox->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void TZARN_START::Timer5Timer()
{
    if (shoutboxBusy_)
        return;
    const std::string& url = state_.servers.shoutboxFileUrl;
    if (!launcher::isWebUrl(url))
        return; // no shoutbox server configured
    std::string body;
    bool loaded = false;
    {
        BusyGuard busy(shoutboxBusy_);
        try {
            body = services_.http->get(url, boundedTo(shoutboxReloadTimeoutMs)).body;
            loaded = true;
        } catch (const std::exception&) {
            // The board keeps its last text; the next tick tries again.
        }
    }
    // A slow answer must not make the ticks follow each other at once: the next one is a whole
    // interval after this request ended.
    if (Timer5->isActive())
        Timer5->start();
    if (loaded) {
        const QString board = platform::toQt(platform::decodeAnsi(launcher::shoutboxBoardText(body)));
        if (shoutbox->toPlainText() != board)
            shoutbox->setPlainText(board); // never markup: the board is written by everybody
    }
    showShoutboxEnd();
}

void TZARN_START::shoutboxtextKeyPress(char& key)
{
    if (key != '\r')
        return;
    if (!shoutbox->isHidden())
        Timer5->start();
    const std::string message = launcher::shoutboxMessage(text(playername), text(shoutboxtext));
    const auto url
        = launcher::shoutboxPostRequest(state_.servers.shoutboxPostUrl, platform::encodeAnsi(message));
    if (!url)
        throw platform::NetworkError("No shoutbox address (shoutboxPostUrl in txt\\cfg\\servers.ini)");
    {
        BusyGuard busy(shoutboxBusy_);
        services_.http->get(*url, boundedTo(shoutboxSendTimeoutMs));
    }
    showShoutboxEnd();
}
