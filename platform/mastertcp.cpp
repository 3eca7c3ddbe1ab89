// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mastertcp.h"

#include "platform/errors.h"
#include "platform/netaddr.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

TcpExchange::TcpExchange(QObject* parent)
    : QObject(parent)
    , resolver_(this)
{
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        finish();
        Q_EMIT timedOut();
    });
}

TcpExchange::~TcpExchange() { finish(); }

void TcpExchange::finish()
{
    ++generation_;
    resolver_.cancel();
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

    if (const auto literal = literalAddress(host, port)) {
        connectTo(*literal);
        return;
    }
    // getaddrinfo blocks: a helper thread asks and hands the answer back through the event loop.
    resolver_.run(
        [host, port](const BackgroundCall::Job&) -> std::optional<sockaddr_storage> {
            try {
                return resolveIPv4First(host, port).front();
            } catch (const NetworkError&) {
                return std::nullopt;
            }
        },
        [this, host](const std::optional<sockaddr_storage>& found) {
            if (!active_)
                return;
            if (!found)
                failWith("host not found: " + host);
            else
                connectTo(*found);
        });
}

void TcpExchange::connectTo(const sockaddr_storage& to)
{
    peer_ = addressText(to);
    fd_ = ::socket(to.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        failWith(std::string("Socket Error: ") + std::strerror(errno));
        return;
    }
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&to), addressLength(to)) < 0
        && errno != EINPROGRESS) {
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
