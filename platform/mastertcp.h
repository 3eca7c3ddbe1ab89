// SPDX-License-Identifier: GPL-3.0-or-later
// One TCP exchange with a list server, without blocking the event loop: a non-blocking connect,
// bytes handed over as they arrive, writes queued, the whole exchange bounded in time and in the
// bytes taken. The protocol itself is the caller's.
#pragma once

#include "platform/backgroundcall.h"

#include <QObject>
#include <QTimer>

#include <cstddef>
#include <memory>
#include <string>
#include <sys/socket.h>

class QSocketNotifier;

namespace platform {

struct TcpOptions {
    int timeoutMs = 10000; // from start() to the end of the exchange
    std::size_t maxBytes = 4u << 20; // more received bytes end it as a failure
};

class TcpExchange : public QObject {
    Q_OBJECT

public:
    explicit TcpExchange(QObject* parent = nullptr);
    ~TcpExchange() override;

    // Connects to host (a name or an IPv4/IPv6 literal; names resolve on a helper thread) and port.
    void start(const std::string& host, int port, TcpOptions options = {});
    void send(const std::string& bytes);
    // Ends the exchange; no signal follows.
    void close();
    bool active() const { return active_; }
    // "address:port" connected to; empty before the connection is made.
    const std::string& peer() const { return peer_; }

Q_SIGNALS:
    void received(const std::string& bytes);
    void closedByPeer();
    void timedOut();
    void failed(const std::string& why);

private:
    void connectTo(const sockaddr_storage& to);
    void onWritable();
    void onReadable();
    void finish();
    void failWith(const std::string& why);

    TcpOptions options_;
    int fd_ = -1;
    bool active_ = false;
    bool connected_ = false;
    unsigned generation_ = 0; // counts finish(): a signal's handler may have ended the exchange
    std::size_t receivedBytes_ = 0;
    std::string output_;
    std::string peer_;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    QTimer deadline_;
    BackgroundCall resolver_;
};

} // namespace platform
