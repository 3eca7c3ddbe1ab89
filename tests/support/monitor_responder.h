// SPDX-License-Identifier: GPL-3.0-or-later
// The project's loopback stand-ins (status responder, list master) for one test: started, waited
// for until they listen, and stopped after.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string>

namespace testutil {

// A helper program of build/bin that prints "listening ..." once it serves; ends with the object.
class ListeningProgram {
public:
    ListeningProgram(const QString& program, const QStringList& arguments, const std::string& what)
    {
        process_.setProgram(QStringLiteral(ZARN_BIN_DIR "/") + program);
        process_.setArguments(
            QStringList { QStringLiteral("--lifetime"), QStringLiteral("120") } + arguments);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(5000))
            throw std::runtime_error(what + " did not start");
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(5000))
                throw std::runtime_error(what + " is not listening");
        }
        const QByteArray line = process_.readLine();
        if (!line.startsWith("listening"))
            throw std::runtime_error(what + " said: " + line.toStdString());
    }
    ~ListeningProgram()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    ListeningProgram(const ListeningProgram&) = delete;
    ListeningProgram& operator=(const ListeningProgram&) = delete;
    ListeningProgram(ListeningProgram&&) = delete;
    ListeningProgram& operator=(ListeningProgram&&) = delete;

private:
    QProcess process_;
};

class StatusResponder : public ListeningProgram {
public:
    // address: a loopback address (use a different one per test: all of 127/8 is loopback);
    // settings: key=value arguments of the responder (hostname=..., player=..., mode=...).
    StatusResponder(const QString& address, const QStringList& settings, int port = 2303)
        : ListeningProgram(QStringLiteral("zarn-status-responder"),
            QStringList { QStringLiteral("--bind"), address, QStringLiteral("--port"), QString::number(port) }
                + settings,
            "status responder on " + address.toStdString())
    {
    }
};

} // namespace testutil
