// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/udpscan.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace platform {

using Clock = std::chrono::steady_clock;

struct UdpScan::Pending {
    int index = 0;
    sockaddr_storage addr {};
    socklen_t len = 0;
    std::string key;
    Socket* socket = nullptr;
    Clock::time_point sentAt;
    Clock::time_point deadline;
    bool done = false;
};

struct UdpScan::Socket {
    int fd = -1;
    int family = AF_INET;
    std::unique_ptr<QSocketNotifier> notifier;
    std::multimap<std::string, Pending*> waiting; // by address and port
    ~Socket()
    {
        notifier.reset();
        if (fd >= 0)
            ::close(fd);
    }
};

// Shared with the helper thread; owner is cleared (under the lock) when the scan goes away, so
// a late answer is dropped instead of reaching a deleted object.
struct UdpScan::Resolver {
    std::mutex lock;
    UdpScan* owner = nullptr;
};

namespace {

    // The address and port as bytes: what a reply's sender must match.
    std::string addressKey(const sockaddr_storage& a)
    {
        if (a.ss_family == AF_INET) {
            const auto& in = reinterpret_cast<const sockaddr_in&>(a);
            return std::string(reinterpret_cast<const char*>(&in.sin_addr), sizeof in.sin_addr)
                + std::string(reinterpret_cast<const char*>(&in.sin_port), sizeof in.sin_port);
        }
        if (a.ss_family == AF_INET6) {
            const auto& in6 = reinterpret_cast<const sockaddr_in6&>(a);
            return std::string(reinterpret_cast<const char*>(&in6.sin6_addr), sizeof in6.sin6_addr)
                + std::string(reinterpret_cast<const char*>(&in6.sin6_port), sizeof in6.sin6_port);
        }
        return {};
    }

    std::string addressText(const sockaddr_storage& a)
    {
        char host[INET6_ADDRSTRLEN] = {};
        if (a.ss_family == AF_INET) {
            const auto& in = reinterpret_cast<const sockaddr_in&>(a);
            inet_ntop(AF_INET, &in.sin_addr, host, sizeof host);
            return std::string(host) + ":" + std::to_string(ntohs(in.sin_port));
        }
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(a);
        inet_ntop(AF_INET6, &in6.sin6_addr, host, sizeof host);
        return "[" + std::string(host) + "]:" + std::to_string(ntohs(in6.sin6_port));
    }

    bool fill(sockaddr_storage& out, socklen_t& len, int family, const void* bytes, int port)
    {
        out = {};
        if (family == AF_INET) {
            auto& in = reinterpret_cast<sockaddr_in&>(out);
            in.sin_family = AF_INET;
            std::memcpy(&in.sin_addr, bytes, sizeof in.sin_addr);
            in.sin_port = htons(static_cast<uint16_t>(port));
            len = sizeof in;
            return true;
        }
        if (family == AF_INET6) {
            auto& in6 = reinterpret_cast<sockaddr_in6&>(out);
            in6.sin6_family = AF_INET6;
            std::memcpy(&in6.sin6_addr, bytes, sizeof in6.sin6_addr);
            in6.sin6_port = htons(static_cast<uint16_t>(port));
            len = sizeof in6;
            return true;
        }
        return false;
    }

    // A literal IPv4 or IPv6 address with its port; false for a name.
    bool literalAddress(const ScanTarget& t, sockaddr_storage& out, socklen_t& len)
    {
        in_addr a4 {};
        in6_addr a6 {};
        if (inet_pton(AF_INET, t.host.c_str(), &a4) == 1)
            return fill(out, len, AF_INET, &a4, t.port);
        if (inet_pton(AF_INET6, t.host.c_str(), &a6) == 1)
            return fill(out, len, AF_INET6, &a6, t.port);
        return false;
    }

    struct Lookup {
        int family = 0; // 0: not found
        std::vector<unsigned char> bytes;
    };

    // Blocks in getaddrinfo. IPv4 first, as game servers listen there.
    Lookup lookUp(const std::string& host)
    {
        addrinfo hints {};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        Lookup result;
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0)
            return result;
        for (const int want : { AF_INET, AF_INET6 }) {
            for (const addrinfo* ai = found; ai && !result.family; ai = ai->ai_next) {
                if (ai->ai_family != want)
                    continue;
                result.family = want;
                const auto* raw = want == AF_INET
                    ? reinterpret_cast<const unsigned char*>(
                        &reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr)
                    : reinterpret_cast<const unsigned char*>(
                        &reinterpret_cast<const sockaddr_in6*>(ai->ai_addr)->sin6_addr);
                result.bytes.assign(raw, raw + (want == AF_INET ? 4 : 16));
            }
        }
        ::freeaddrinfo(found);
        return result;
    }

} // namespace

UdpScan::UdpScan(QObject* parent)
    : QObject(parent)
    , resolver_(std::make_shared<Resolver>())
{
    resolver_->owner = this;
    sendTimer_.setSingleShot(true);
    expiryTimer_.setSingleShot(true);
    expiryTimer_.setTimerType(Qt::PreciseTimer);
    connect(&sendTimer_, &QTimer::timeout, this, &UdpScan::sendBatch);
    connect(&expiryTimer_, &QTimer::timeout, this, &UdpScan::expire);
}

UdpScan::~UdpScan()
{
    {
        const std::lock_guard<std::mutex> guard(resolver_->lock);
        resolver_->owner = nullptr;
    }
    closeSockets();
}

void UdpScan::closeSockets()
{
    sendTimer_.stop();
    expiryTimer_.stop();
    // This may run inside a notifier's own signal: let Qt delete the notifiers afterwards.
    for (auto& s : sockets_) {
        if (s->notifier) {
            s->notifier->setEnabled(false);
            s->notifier.release()->deleteLater();
        }
    }
    sockets_.clear();
}

void UdpScan::cancel()
{
    ++generation_;
    running_ = false;
    closeSockets();
    waiting_.clear();
    inFlight_.clear();
    sent_.clear();
    nextWaiting_ = expiredUpTo_ = done_ = unresolved_ = 0;
}

void UdpScan::start(std::vector<ScanTarget> targets, std::string request, ScanOptions options)
{
    cancel();
    const unsigned generation = generation_;
    targets_ = std::move(targets);
    request_ = std::move(request);
    options_ = options;
    if (options_.maxSockets < 2)
        options_.maxSockets = 2;
    sentTo_.clear();
    running_ = true;

    std::vector<std::pair<int, ScanTarget>> names;
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        const ScanTarget& t = targets_[i];
        auto p = std::make_unique<Pending>();
        p->index = static_cast<int>(i);
        if (t.port < 1 || t.port > 65535) {
            p->index = -1 - static_cast<int>(i); // given up below, once every target is known
        } else if (!literalAddress(t, p->addr, p->len)) {
            names.emplace_back(static_cast<int>(i), t);
            continue;
        }
        waiting_.push_back(std::move(p));
    }
    unresolved_ = names.size();

    if (!names.empty()) {
        // getaddrinfo blocks; a helper thread asks, and hands each answer back through the event
        // loop.
        std::thread([resolver = resolver_, names = std::move(names), generation] {
            for (const auto& [index, target] : names) {
                Lookup found = lookUp(target.host);
                const std::lock_guard<std::mutex> guard(resolver->lock);
                UdpScan* owner = resolver->owner;
                if (!owner)
                    return;
                QMetaObject::invokeMethod(
                    owner,
                    [owner, generation, index = index, found = std::move(found)] {
                        owner->resolved(generation, index, found.family != 0, found.bytes, found.family);
                    },
                    Qt::QueuedConnection);
            }
        }).detach();
    }

    // Targets without a port are answered at once; the rest go out in batches.
    for (auto& p : waiting_) {
        if (p->index < 0) {
            const int index = -1 - p->index;
            p->index = index;
            p->done = true;
            giveUp(index, "no port");
            if (generation != generation_)
                return;
        }
    }
    sendTimer_.start(0);
    checkFinished();
}

void UdpScan::resolved(
    unsigned generation, int index, bool ok, const std::vector<unsigned char>& address, int family)
{
    if (generation != generation_ || !running_)
        return;
    --unresolved_;
    if (!ok) {
        giveUp(index, "host not found");
        return;
    }
    auto p = std::make_unique<Pending>();
    p->index = index;
    fill(p->addr, p->len, family, address.data(), targets_[static_cast<std::size_t>(index)].port);
    waiting_.push_back(std::move(p));
    if (!sendTimer_.isActive())
        sendTimer_.start(0);
}

void UdpScan::sendBatch()
{
    const unsigned generation = generation_;
    const int v6Share = std::min(4, options_.maxSockets / 2);
    int sentNow = 0;
    while (nextWaiting_ < waiting_.size() && sentNow < options_.sendsPerBatch) {
        std::unique_ptr<Pending>& slot = waiting_[nextWaiting_++];
        if (slot->done)
            continue;
        Pending* p = slot.get();
        sent_.push_back(std::move(slot));
        ++sentNow;

        // The pool of this address family: a new socket while the pool is below its share,
        // else the next one round the pool.
        const int family = p->addr.ss_family;
        const int share = family == AF_INET6 ? v6Share : options_.maxSockets - v6Share;
        int inFamily = 0;
        for (const auto& s : sockets_)
            inFamily += s->family == family;
        Socket* socket = nullptr;
        if (inFamily < share) {
            auto s = std::make_unique<Socket>();
            s->family = family;
            s->fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (s->fd >= 0) {
                const std::size_t at = sockets_.size();
                s->notifier = std::make_unique<QSocketNotifier>(s->fd, QSocketNotifier::Read);
                connect(s->notifier.get(), &QSocketNotifier::activated, this, [this, at] { readSocket(at); });
                socket = s.get();
                sockets_.push_back(std::move(s));
            }
        }
        if (!socket) {
            int seen = 0;
            const int pick = static_cast<int>(sent_.size()) % std::max(1, inFamily);
            for (const auto& s : sockets_)
                if (s->family == family && seen++ == pick)
                    socket = s.get();
        }
        if (!socket) {
            p->done = true;
            giveUp(p->index, std::string("Socket Error: ") + std::strerror(errno));
            if (generation != generation_)
                return;
            continue;
        }
        p->socket = socket;
        p->key = addressKey(p->addr);
        sentTo_.push_back(addressText(p->addr));
        const ssize_t n = ::sendto(socket->fd, request_.data(), request_.size(), 0,
            reinterpret_cast<const sockaddr*>(&p->addr), p->len);
        if (n < 0) {
            p->done = true;
            giveUp(p->index, std::string("Socket Error: ") + std::strerror(errno));
            if (generation != generation_)
                return;
            continue;
        }
        p->sentAt = Clock::now();
        p->deadline = p->sentAt + std::chrono::milliseconds(options_.timeoutMs);
        socket->waiting.emplace(p->key, p);
        inFlight_.push_back(p);
    }
    if (nextWaiting_ < waiting_.size())
        sendTimer_.start(0);
    armExpiry();
}

void UdpScan::readSocket(std::size_t socketIndex)
{
    const unsigned generation = generation_;
    if (socketIndex >= sockets_.size())
        return;
    std::string buffer(options_.maxReply + 1, '\0');
    // A bounded number of datagrams per wake-up, so that the window gets its turn.
    for (int n = 0; n < 256; ++n) {
        Socket& s = *sockets_[socketIndex];
        sockaddr_storage from {};
        socklen_t fromLen = sizeof from;
        const ssize_t got = ::recvfrom(s.fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
            reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (got < 0)
            return; // EAGAIN, or an error report of an earlier datagram: nothing to read
        const auto it = s.waiting.find(addressKey(from));
        if (it == s.waiting.end())
            continue; // not from a server asked on this socket, or a second answer
        Pending* p = it->second;
        s.waiting.erase(it);
        if (p->done)
            continue;
        p->done = true;
        ++done_;
        if (static_cast<std::size_t>(got) > options_.maxReply) {
            Q_EMIT unanswered(p->index,
                "a datagram of " + std::to_string(got) + " bytes is larger than the buffer of "
                    + std::to_string(options_.maxReply));
        } else {
            const auto ping
                = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - p->sentAt).count();
            Q_EMIT replied(p->index, buffer.substr(0, static_cast<std::size_t>(got)), static_cast<int>(ping));
        }
        if (generation != generation_)
            return;
        checkFinished();
        if (!running_)
            return;
    }
}

void UdpScan::expire()
{
    const unsigned generation = generation_;
    const auto now = Clock::now();
    while (expiredUpTo_ < inFlight_.size() && inFlight_[expiredUpTo_]->deadline <= now) {
        Pending* p = inFlight_[expiredUpTo_++];
        if (p->done)
            continue;
        const auto range = p->socket->waiting.equal_range(p->key);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == p) {
                p->socket->waiting.erase(it);
                break;
            }
        p->done = true;
        giveUp(p->index, "no reply");
        if (generation != generation_ || !running_)
            return;
    }
    armExpiry();
}

void UdpScan::armExpiry()
{
    while (expiredUpTo_ < inFlight_.size() && inFlight_[expiredUpTo_]->done)
        ++expiredUpTo_;
    if (expiredUpTo_ >= inFlight_.size()) {
        expiryTimer_.stop();
        return;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        inFlight_[expiredUpTo_]->deadline - Clock::now())
                          .count();
    expiryTimer_.start(static_cast<int>(std::max<long long>(0, left + 1)));
}

void UdpScan::giveUp(int index, const std::string& why)
{
    ++done_;
    Q_EMIT unanswered(index, why);
    checkFinished();
}

void UdpScan::checkFinished()
{
    if (!running_ || done_ < targets_.size())
        return;
    running_ = false;
    closeSockets();
    Q_EMIT finished();
}

} // namespace platform
