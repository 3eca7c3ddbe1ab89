// SPDX-License-Identifier: GPL-3.0-or-later
// The shoutbox of the expanded main window: the board reloaded every two seconds while it is
// shown, and a message sent with Enter.
#pragma once

#include <QObject>
#include <QRect>
#include <functional>
#include <string>

class QLineEdit;
class QRect;
class QTextEdit;
class QTimer;
class QWidget;

namespace platform {
class EventEntry;
class HttpClient;
} // namespace platform

namespace launcher::shoutbox {

class ShoutboxPanel : public QObject {
public:
    // What the board needs from the rest of the launcher.
    struct Needs {
        std::function<std::string()> playerName;
        std::function<std::string()> boardUrl; // shoutboxFileUrl
        std::function<std::string()> postUrl; // shoutboxPostUrl
    };

    ShoutboxPanel(QObject* owner, platform::HttpClient& http, platform::EventEntry& events, Needs needs);

    // The controls, each hidden on form at the place the window's layout gives. The board is
    // made when it is first needed (most starts never show it), at its place in the stacking
    // and Tab order; shownAs then points to it.
    void buildBoard(QWidget* form, const QRect& place, QTextEdit*& shownAs);
    QLineEdit* buildMessageLine(QWidget* form, const QRect& place);
    QTimer* reloadTimer() const { return reload_; }

    // Shows the board and its message line and starts the reloads; close() undoes both.
    void open();
    void close();

    void reloadBoard(); // one tick of the reload timer
    void messageKeyPress(char& key);

    // Bounds of the board's reload (kept below the reload interval) and of sending a message.
    long reloadTimeoutMs = 1500;
    long sendTimeoutMs = 5000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showEnd();
    QTextEdit& board(); // made on its first call

    QWidget* form_ = nullptr;
    QRect place_;
    QTextEdit** shownAs_ = nullptr;
    qsizetype boardAbove_ = -1; // the place among the form's controls it was given
    platform::HttpClient& http_;
    platform::EventEntry& events_;
    Needs needs_;
    QTextEdit* board_ = nullptr;
    QLineEdit* message_ = nullptr;
    QTimer* reload_ = nullptr;
    bool busy_ = false; // a request of the board runs
};

} // namespace launcher::shoutbox
