// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the project's status responder on a loopback address for one test and stops it after.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string>

namespace testutil {

class StatusResponder {
public:
    // address: a loopback address (use a different one per test: all of 127/8 is loopback);
    // settings: key=value arguments of the responder (hostname=..., player=..., mode=...).
    StatusResponder(const QString& address, const QStringList& settings, int port = 2303)
    {
        QStringList args { QStringLiteral("--bind"), address, QStringLiteral("--port"), QString::number(port),
            QStringLiteral("--lifetime"), QStringLiteral("120") };
        args += settings;
        process_.setProgram(QStringLiteral(ZARN_BIN_DIR "/zarn-status-responder"));
        process_.setArguments(args);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(5000))
            throw std::runtime_error("status responder did not start");
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(5000))
                throw std::runtime_error("status responder is not listening on " + address.toStdString());
        }
        const QByteArray line = process_.readLine();
        if (!line.startsWith("listening"))
            throw std::runtime_error("status responder said: " + line.toStdString());
    }
    ~StatusResponder()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    StatusResponder(const StatusResponder&) = delete;
    StatusResponder& operator=(const StatusResponder&) = delete;

private:
    QProcess process_;
};

} // namespace testutil
