// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/logind_session.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <unistd.h>

namespace platform {

namespace {

    const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
    const QString kManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
    const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
    // Any client on the system bus may send a signal with logind's path and interface; naming the
    // service makes the bus and Qt pass only those whose sender owns logind's name.
    const QString kService = QStringLiteral("org.freedesktop.login1");

} // namespace

LogindSessionEvents::LogindSessionEvents(QObject* parent)
    : QObject(parent)
{
}

LogindSessionEvents::~LogindSessionEvents() { stop(); }

QString LogindSessionEvents::pathElement(const QString& sessionId)
{
    if (sessionId.isEmpty())
        return QStringLiteral("_");
    QString out;
    const QByteArray bytes = sessionId.toUtf8();
    for (int i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (alpha || (digit && i > 0))
            out += QLatin1Char(c);
        else
            out += QStringLiteral("_%1").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0'));
    }
    return out;
}

QString LogindSessionEvents::ownSessionPath()
{
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    if (!id.isEmpty())
        return QStringLiteral("/org/freedesktop/login1/session/") + pathElement(id);
    // A plain call with a bound wait: no introspection, no hang when logind does not answer.
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kManagerPath, kManagerInterface, QStringLiteral("GetSessionByPID"));
    call.setArguments({ static_cast<quint32>(::getpid()) });
    const QDBusReply<QDBusObjectPath> reply = QDBusConnection::systemBus().call(call, QDBus::Block, 1000);
    return reply.isValid() ? reply.value().path() : QString();
}

bool LogindSessionEvents::start()
{
    if (started_)
        return true;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    sessionPath_ = ownSessionPath();
    const bool lock = bus.connect(
        kService, sessionPath_, kSessionInterface, QStringLiteral("Lock"), this, SLOT(onLock()));
    const bool unlock = bus.connect(
        kService, sessionPath_, kSessionInterface, QStringLiteral("Unlock"), this, SLOT(onUnlock()));
    const bool sleep = bus.connect(kService, kManagerPath, kManagerInterface,
        QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
    started_ = lock || unlock || sleep;
    return started_;
}

void LogindSessionEvents::stop()
{
    if (!started_)
        return;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        bus.disconnect(
            kService, sessionPath_, kSessionInterface, QStringLiteral("Lock"), this, SLOT(onLock()));
        bus.disconnect(
            kService, sessionPath_, kSessionInterface, QStringLiteral("Unlock"), this, SLOT(onUnlock()));
        bus.disconnect(kService, kManagerPath, kManagerInterface, QStringLiteral("PrepareForSleep"), this,
            SLOT(onPrepareForSleep(bool)));
    }
    started_ = false;
}

void LogindSessionEvents::deliver(SessionEvent e)
{
    if (started_ && onEvent)
        onEvent(e);
}

void LogindSessionEvents::onLock() { deliver(SessionEvent::Lock); }
void LogindSessionEvents::onUnlock() { deliver(SessionEvent::Unlock); }
void LogindSessionEvents::onPrepareForSleep(bool start)
{
    deliver(start ? SessionEvent::SuspendQuery : SessionEvent::Resume);
}

} // namespace platform
