// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/udpscan.h"

#include "platform/errors.h"
#include "platform/netaddr.h"

#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

using Clock = std::chrono::steady_clock;

// Queries many targets at once from the event loop. start sorts the targets: literal addresses go
// straight to waiting_, names go to the resolver threads and join waiting_ through resolved, and
// bad ports are given up. sendBatch moves entries from waiting_ to sent_ and lists them in
// inFlight_, after which readSocket or expire settles each. Settled targets are counted in done_,
// and checkFinished ends the scan when all are. Slots may cancel or restart the scan from inside a
// signal, so loops that emit compare generation_ with the value they began with.
struct UdpScan::Pending {
    int index = 0;
    sockaddr_storage addr {};
    std::string key;
    // Borrowed from sockets_; null until a socket has been picked for the request.
    Socket* socket = nullptr;
    Clock::time_point sentAt;
    Clock::time_point deadline;
    // Set when the target is settled. The entry stays in inFlight_, whose readers skip it.
    bool done = false;
};

struct UdpScan::Socket {
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    // A multimap, because the same address and port may be asked for several targets; each reply
    // then settles one of them.
    std::multimap<std::string, Pending*> waiting; // by address and port
    ~Socket()
    {
        // The notifier goes before the descriptor it watches is closed.
        notifier.reset();
        if (fd >= 0)
            ::close(fd);
    }
};

// The names of one scan, shared by its resolver threads: each takes the next one.
struct UdpScan::NameQueue {
    struct Name {
        int index;
        std::string host;
        int port;
    };
    std::vector<Name> names;
    // Atomic, so that no two threads take the same name.
    std::atomic<std::size_t> next { 0 };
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

} // namespace

UdpScan::UdpScan(QObject* parent)
    : QObject(parent)
    , resolver_(this)
{
    sendTimer_.setSingleShot(true);
    resolveTimer_.setSingleShot(true);
    connect(&resolveTimer_, &QTimer::timeout, this, &UdpScan::namesTimedOut);
    expiryTimer_.setSingleShot(true);
    // Qt's default coarse timers may be off by 5 percent, which is 50 ms on a time-out of 1000 ms.
    expiryTimer_.setTimerType(Qt::PreciseTimer);
    connect(&sendTimer_, &QTimer::timeout, this, &UdpScan::sendBatch);
    connect(&expiryTimer_, &QTimer::timeout, this, &UdpScan::expire);
}

UdpScan::~UdpScan() { closeSockets(); }

// Stops everything that could still call back, then closes the descriptors. Shared by the end of a
// scan, cancel and the destructor. The pending entries are left alone, because a caller further up
// may still be walking them.
void UdpScan::closeSockets()
{
    sendTimer_.stop();
    expiryTimer_.stop();
    resolveTimer_.stop();
    resolver_.cancel();
    // This may run inside a notifier's own signal: let Qt delete the notifiers afterwards.
    for (auto& s : sockets_) {
        if (s->notifier) {
            s->notifier->setEnabled(false);
            s->notifier.release()->deleteLater();
        }
    }
    // The notifiers were released above, so this only closes the descriptors. The pools hold plain
    // pointers into sockets_ and are emptied with it.
    sockets_.clear();
    pool4_.clear();
    pool6_.clear();
}

void UdpScan::cancel()
{
    // Tells a loop further up the call stack that the lists it was walking are gone.
    ++generation_;
    running_ = false;
    closeSockets();
    waiting_.clear();
    // inFlight_ points into the entries that sent_ owns, so the two are emptied together.
    inFlight_.clear();
    sent_.clear();
    naming_.clear();
    nextWaiting_ = expiredUpTo_ = done_ = 0;
}

void UdpScan::start(std::vector<ScanTarget> targets, std::string request, ScanOptions options)
{
    cancel();
    const unsigned generation = generation_;
    targets_ = std::move(targets);
    request_ = std::move(request);
    options_ = std::move(options);
    // With two sockets each address family can have one; see the shares in sendBatch.
    if (options_.maxSockets < 2)
        options_.maxSockets = 2;
    sentTo_.clear();
    running_ = true;

    naming_.assign(targets_.size(), false);
    auto queue = std::make_shared<NameQueue>();
    // Collected first and reported after the loop, because a slot may start another scan and
    // replace targets_ while it is being walked.
    std::vector<int> noPort;
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        const ScanTarget& t = targets_[i];
        const int index = static_cast<int>(i);
        if (t.port < 1 || t.port > 65535) {
            noPort.push_back(index);
        } else if (const auto literal = literalAddress(t.host, t.port)) {
            auto p = std::make_unique<Pending>();
            p->index = index;
            p->addr = *literal;
            waiting_.push_back(std::move(p));
        } else {
            naming_[i] = true;
            queue->names.push_back({ index, t.host, t.port });
        }
    }

    if (!queue->names.empty()) {
        // getaddrinfo blocks: a few helper threads ask, one name after another, and hand each
        // answer back through the event loop. They stop once the scan is over or started anew;
        // the names still unanswered when resolveMs has passed are given up.
        const std::size_t threads = std::min<std::size_t>(kResolverThreads, queue->names.size());
        for (std::size_t k = 0; k < threads; ++k) {
            // The queue is shared and lookUp is copied, so the threads do not depend on options_,
            // which a new scan overwrites.
            resolver_.start([this, queue, lookUp = options_.lookUp](const BackgroundCall::Job& job) {
                while (!job.cancelled()) {
                    const std::size_t at = queue->next++;
                    if (at >= queue->names.size())
                        return;
                    const NameQueue::Name& name = queue->names[at];
                    std::optional<sockaddr_storage> found;
                    try {
                        // An empty answer makes at(0) throw std::out_of_range, which the handler
                        // below treats like a name that was not found.
                        found = lookUp(name.host, name.port).at(0);
                    } catch (const std::exception&) { // not found, or no address at all
                    }
                    job.deliver([this, index = name.index, found] { resolved(index, found); });
                }
            });
        }
        resolveTimer_.start(std::max(0, options_.resolveMs));
    }

    // Targets without a port are answered at once; the rest go out in batches.
    for (const int index : noPort) {
        giveUp(index, "no port");
        if (generation != generation_)
            return;
    }
    sendTimer_.start(0);
    // An empty target list has nothing to settle, so finished is emitted from here, before start
    // returns.
    checkFinished();
}

void UdpScan::resolved(int index, const std::optional<sockaddr_storage>& address)
{
    const auto i = static_cast<std::size_t>(index);
    // Drops an answer whose name has already been given up or whose scan is over, so that no
    // target is counted twice.
    if (!running_ || i >= naming_.size() || !naming_[i])
        return;
    naming_[i] = false;
    if (!address) {
        giveUp(index, "host not found");
        return;
    }
    auto p = std::make_unique<Pending>();
    p->index = index;
    p->addr = *address;
    waiting_.push_back(std::move(p));
    // The batches stop when waiting_ runs dry, so a late name has to set them going again.
    if (!sendTimer_.isActive())
        sendTimer_.start(0);
}

void UdpScan::namesTimedOut()
{
    const unsigned generation = generation_;
    // The flags cleared below also keep answers already on their way from being used.
    resolver_.cancel();
    for (std::size_t i = 0; i < naming_.size(); ++i) {
        if (!naming_[i])
            continue;
        naming_[i] = false;
        giveUp(static_cast<int>(i), "host not found");
        if (generation != generation_ || !running_)
            return;
    }
}

void UdpScan::sendBatch()
{
    const unsigned generation = generation_;
    // The IPv6 share is at most 4 sockets: 64 sockets split into 4 for IPv6 and 60 for IPv4, 2
    // into one each.
    const int v6Share = std::min(4, options_.maxSockets / 2);
    int sentNow = 0;
    while (nextWaiting_ < waiting_.size() && sentNow < options_.sendsPerBatch) {
        std::unique_ptr<Pending>& slot = waiting_[nextWaiting_++];
        if (slot->done)
            continue;
        Pending* p = slot.get();
        // Ownership moves to sent_ before any signal is emitted. The Pending itself stays where it
        // is, so p remains valid while the vectors grow.
        sent_.push_back(std::move(slot));
        ++sentNow;

        // The pool of this address family: a new socket while the pool is below its share,
        // else the next one round the pool.
        const int family = p->addr.ss_family;
        const int share = family == AF_INET6 ? v6Share : options_.maxSockets - v6Share;
        std::vector<Socket*>& pool = family == AF_INET6 ? pool6_ : pool4_;
        Socket* socket = nullptr;
        if (static_cast<int>(pool.size()) < share) {
            auto s = std::make_unique<Socket>();
            s->fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (s->fd >= 0) {
                const std::size_t at = sockets_.size();
                s->notifier = std::make_unique<QSocketNotifier>(s->fd, QSocketNotifier::Read);
                // Captures the position rather than a pointer. sockets_ only grows during a scan,
                // so the position keeps naming the same socket.
                connect(s->notifier.get(), &QSocketNotifier::activated, this, [this, at] { readSocket(at); });
                socket = s.get();
                pool.push_back(socket);
                sockets_.push_back(std::move(s));
            }
        }
        // Also the way on when no further socket could be opened. sent_ has grown by one for this
        // target, so successive targets move round the pool: with 60 sockets, sizes 61 and 62 pick
        // positions 1 and 2.
        if (!socket && !pool.empty())
            socket = pool[sent_.size() % pool.size()];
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
            reinterpret_cast<const sockaddr*>(&p->addr), addressLength(p->addr));
        if (n < 0) {
            p->done = true;
            giveUp(p->index, std::string("Socket Error: ") + std::strerror(errno));
            if (generation != generation_)
                return;
            continue;
        }
        p->sentAt = Clock::now();
        // The time-out is the same for the whole scan, so deadlines rise in the order of inFlight_
        // and expire only has to look at its front.
        p->deadline = p->sentAt + std::chrono::milliseconds(options_.timeoutMs);
        socket->waiting.emplace(p->key, p);
        inFlight_.push_back(p);
    }
    // A timer of 0 ms lets the event loop handle replies and input before the next batch.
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
        // Removed at the first reply, so a second one from the same server finds no entry, unless
        // another target with the same address waits on this socket.
        s.waiting.erase(it);
        if (p->done)
            continue;
        p->done = true;
        ++done_;
        // got is the real length even when the buffer was too small to hold the datagram.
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
    // Stops at the first deadline still ahead, as the later entries are due no earlier.
    while (expiredUpTo_ < inFlight_.size() && inFlight_[expiredUpTo_]->deadline <= now) {
        Pending* p = inFlight_[expiredUpTo_++];
        if (p->done)
            continue;
        // Targets with the same address share the key, so the entry is picked by its pointer. Once
        // it is gone, a late reply can no longer be matched to this target.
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

// Sets the single expiry timer for the oldest request still open. Settled entries at the front are
// passed first, so a target that has replied causes no wake-up.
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
    // The cast drops fractions: with 7.6 ms left it gives 7, and a timer of 7 ms could fire before
    // the deadline. One more millisecond avoids that early round.
    expiryTimer_.start(static_cast<int>(std::max<long long>(0, left + 1)));
}

void UdpScan::giveUp(int index, const std::string& why)
{
    // Counted before the signal and checked after it, so finished follows the last unanswered.
    ++done_;
    Q_EMIT unanswered(index, why);
    checkFinished();
}

void UdpScan::checkFinished()
{
    if (!running_ || done_ < targets_.size())
        return;
    // Cleared before the signal, so that a slot already sees the scan as over and finished is not
    // emitted twice for it.
    running_ = false;
    closeSockets();
    Q_EMIT finished();
}

} // namespace platform
