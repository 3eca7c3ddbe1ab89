// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mastertcp.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace platform {

struct TcpExchange::Resolver {
    std::mutex lock;
    TcpExchange* owner = nullptr;
};

TcpExchange::TcpExchange(QObject* parent)
    : QObject(parent)
    , resolver_(std::make_shared<Resolver>())
{
    resolver_->owner = this;
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        finish();
        Q_EMIT timedOut();
    });
}

TcpExchange::~TcpExchange()
{
    {
        const std::lock_guard<std::mutex> guard(resolver_->lock);
        resolver_->owner = nullptr;
    }
    finish();
}

void TcpExchange::finish()
{
    ++generation_;
    active_ = false;
    connected_ = false;
    deadline_.stop();
    // This may run inside a notifier's own signal: let Qt delete the notifiers afterwards.
    for (auto* n : { &readNotifier_, &writeNotifier_ }) {
        if (*n) {
            (*n)->setEnabled(false);
            n->release()->deleteLater();
        }
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    output_.clear();
}

void TcpExchange::close() { finish(); }

void TcpExchange::failWith(const std::string& why)
{
    finish();
    Q_EMIT failed(why);
}

void TcpExchange::start(const std::string& host, int port, TcpOptions options)
{
    finish();
    options_ = options;
    active_ = true;
    receivedBytes_ = 0;
    peer_.clear();
    deadline_.start(std::max(0, options_.timeoutMs));
    const unsigned generation = generation_;

    in_addr a4 {};
    in6_addr a6 {};
    if (inet_pton(AF_INET, host.c_str(), &a4) == 1) {
        connectTo(host, AF_INET, port);
        return;
    }
    if (inet_pton(AF_INET6, host.c_str(), &a6) == 1) {
        connectTo(host, AF_INET6, port);
        return;
    }
    // getaddrinfo blocks: a helper thread asks and hands the answer back through the event loop.
    std::thread([resolver = resolver_, host, port, generation] {
        addrinfo hints {};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        std::string address;
        int family = 0;
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0) {
            for (int want : { AF_INET, AF_INET6 }) {
                for (addrinfo* ai = found; ai && !family; ai = ai->ai_next) {
                    if (ai->ai_family != want)
                        continue;
                    char text[INET6_ADDRSTRLEN] = {};
                    const void* raw = want == AF_INET
                        ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(ai->ai_addr)->sin_addr)
                        : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(ai->ai_addr)->sin6_addr);
                    if (inet_ntop(want, raw, text, sizeof text)) {
                        address = text;
                        family = want;
                    }
                }
            }
            ::freeaddrinfo(found);
        }
        const std::lock_guard<std::mutex> guard(resolver->lock);
        TcpExchange* owner = resolver->owner;
        if (!owner)
            return;
        QMetaObject::invokeMethod(
            owner,
            [owner, generation, host, address, family, port] {
                if (generation != owner->generation_ || !owner->active_)
                    return;
                if (family == 0)
                    owner->failWith("host not found: " + host);
                else
                    owner->connectTo(address, family, port);
            },
            Qt::QueuedConnection);
    }).detach();
}

void TcpExchange::connectTo(const std::string& address, int family, int port)
{
    sockaddr_storage to {};
    socklen_t len = 0;
    if (family == AF_INET) {
        auto& in = reinterpret_cast<sockaddr_in&>(to);
        in.sin_family = AF_INET;
        inet_pton(AF_INET, address.c_str(), &in.sin_addr);
        in.sin_port = htons(static_cast<uint16_t>(port));
        len = sizeof in;
        peer_ = address + ":" + std::to_string(port);
    } else {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(to);
        in6.sin6_family = AF_INET6;
        inet_pton(AF_INET6, address.c_str(), &in6.sin6_addr);
        in6.sin6_port = htons(static_cast<uint16_t>(port));
        len = sizeof in6;
        peer_ = "[" + address + "]:" + std::to_string(port);
    }
    fd_ = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        failWith(std::string("Socket Error: ") + std::strerror(errno));
        return;
    }
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&to), len) < 0 && errno != EINPROGRESS) {
        failWith(std::string("cannot connect to ") + peer_ + ": " + std::strerror(errno));
        return;
    }
    readNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    writeNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &TcpExchange::onReadable);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, &TcpExchange::onWritable);
}

void TcpExchange::send(const std::string& bytes)
{
    if (!active_)
        return;
    output_ += bytes;
    if (connected_ && writeNotifier_)
        writeNotifier_->setEnabled(true);
}

void TcpExchange::onWritable()
{
    if (!connected_) {
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) {
            failWith("cannot connect to " + peer_ + ": " + std::strerror(err));
            return;
        }
        connected_ = true;
    }
    while (!output_.empty()) {
        const ssize_t n = ::send(fd_, output_.data(), output_.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                return;
            failWith(std::string("Socket Error: ") + std::strerror(errno));
            return;
        }
        output_.erase(0, static_cast<std::size_t>(n));
    }
    writeNotifier_->setEnabled(false);
}

void TcpExchange::onReadable()
{
    const unsigned generation = generation_;
    char buffer[16384];
    // A bounded amount per wake-up, so that the window gets its turn.
    for (int round = 0; round < 16; ++round) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                return;
            // A refused connection may show here first, before the socket turns writable.
            failWith((connected_ ? std::string("Socket Error: ") : "cannot connect to " + peer_ + ": ")
                + std::strerror(errno));
            return;
        }
        if (n == 0) {
            finish();
            Q_EMIT closedByPeer();
            return;
        }
        connected_ = true;
        receivedBytes_ += static_cast<std::size_t>(n);
        if (receivedBytes_ > options_.maxBytes) {
            failWith("more than " + std::to_string(options_.maxBytes) + " bytes received");
            return;
        }
        Q_EMIT received(std::string(buffer, static_cast<std::size_t>(n)));
        if (generation != generation_)
            return;
    }
}

} // namespace platform
