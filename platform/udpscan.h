// SPDX-License-Identifier: GPL-3.0-or-later
// Many status queries at once without blocking the event loop: one request datagram to each
// target from a small pool of sockets, every reply matched to its target by the exact address
// and port asked, each target given up after its own time-out. Driven by QSocketNotifier and
// QTimer; host names are resolved on a few helper threads, each within a bound of its own.
#pragma once

#include "platform/backgroundcall.h"
#include "platform/netaddr.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <vector>

class QSocketNotifier;

namespace platform {

struct ScanTarget {
    std::string host; // IPv4/IPv6 literal or a name
    int port = 0;
};

struct ScanOptions {
    int maxSockets = 64;
    int timeoutMs = 1000; // per target, from its request on
    int resolveMs = 2000; // a name not found by then (from start() on) is given up
    int sendsPerBatch = 64; // requests sent before the event loop runs again
    std::size_t maxReply = 8192; // a larger datagram is no reply
    // How a name is looked up (called on a helper thread; throws NetworkError when not found).
    std::function<std::vector<sockaddr_storage>(const std::string& host, int port)> lookUp = resolveIPv4First;
};

class UdpScan : public QObject {
    Q_OBJECT

public:
    explicit UdpScan(QObject* parent = nullptr);
    ~UdpScan() override;

    // Starts a scan (a running one is cancelled first). Each target gets exactly one request.
    void start(std::vector<ScanTarget> targets, std::string request, ScanOptions options = {});
    void cancel();
    bool running() const { return running_; }
    // "address:port" of every request sent in this scan, in order.
    const std::vector<std::string>& sentTo() const { return sentTo_; }

Q_SIGNALS:
    // A datagram from the target itself; pingMs from its request to the reply.
    void replied(int index, const std::string& reply, int pingMs);
    // No reply in time, the name did not resolve, the request could not be sent, or the reply was
    // larger than maxReply.
    void unanswered(int index, const std::string& why);
    void finished();

private:
    struct Pending;
    struct Socket;
    struct NameQueue;
    static constexpr std::size_t kResolverThreads = 4;

    void sendBatch();
    void readSocket(std::size_t socketIndex);
    void expire();
    void armExpiry();
    void resolved(int index, const std::optional<sockaddr_storage>& address);
    void namesTimedOut();
    void giveUp(int index, const std::string& why);
    void checkFinished();
    void closeSockets();

    std::vector<ScanTarget> targets_;
    std::string request_;
    ScanOptions options_;
    std::vector<std::unique_ptr<Socket>> sockets_;
    std::vector<Socket*> pool4_; // sockets_ by address family
    std::vector<Socket*> pool6_;
    std::vector<bool> naming_; // by target: its name is being looked up
    std::vector<std::unique_ptr<Pending>> waiting_; // resolved, not yet sent
    std::size_t nextWaiting_ = 0;
    std::vector<Pending*> inFlight_; // in order of their requests
    std::size_t expiredUpTo_ = 0;
    std::vector<std::unique_ptr<Pending>> sent_;
    std::vector<std::string> sentTo_;
    std::size_t done_ = 0;
    bool running_ = false;
    unsigned generation_ = 0;
    QTimer sendTimer_;
    QTimer expiryTimer_;
    QTimer resolveTimer_;
    BackgroundCall resolver_;
};

} // namespace platform
