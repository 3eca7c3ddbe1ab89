// SPDX-License-Identifier: GPL-3.0-or-later
// Session and power events from logind on the system D-Bus: the own session's Lock and Unlock,
// the manager's PrepareForSleep(true/false), folded into one callback. The bus is the one
// QDBusConnection::systemBus() reaches, so DBUS_SYSTEM_BUS_ADDRESS can name another. Only signals
// sent by the current owner of the name org.freedesktop.login1 count.
#pragma once

#include "platform/session.h"

#include <QObject>
#include <QString>

namespace platform {

class LogindSessionEvents : public QObject, public SessionEvents {
    Q_OBJECT

public:
    explicit LogindSessionEvents(QObject* parent = nullptr);
    ~LogindSessionEvents() override;
    bool start() override;
    void stop() override;

    // The object path of the launcher's own session; empty when it cannot be told, and then
    // the events of every session count.
    static QString ownSessionPath();
    // logind's escaping of a session id into an object path element.
    static QString pathElement(const QString& sessionId);

private Q_SLOTS:
    void onLock();
    void onUnlock();
    void onPrepareForSleep(bool start);

private: // NOLINT(readability-redundant-access-specifiers): moc reads it as the end of the slots
    void deliver(SessionEvent e);
    bool started_ = false;
    QString sessionPath_;
};

} // namespace platform
