// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/singleinstance.h"

#include "platform/ownedfd.h"

#include <QCryptographicHash>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace platform {
namespace {

    // A request: "arg " + the argument percent-encoded, a line each, then "end". The answer:
    // "shown" or "hidden", one line.
    constexpr qsizetype kMaxRequest = qsizetype { 64 } * 1024;

    QByteArray request(const QStringList& arguments)
    {
        QByteArray out;
        for (const QString& a : arguments)
            out += "arg " + a.toUtf8().toPercentEncoding() + '\n';
        return out + "end\n";
    }

    // The arguments of a whole request; false while it is not complete.
    bool parse(const QByteArray& received, QStringList& arguments)
    {
        arguments.clear();
        qsizetype at = 0;
        for (qsizetype end = 0; (end = received.indexOf('\n', at)) >= 0; at = end + 1) {
            const QByteArray line = received.mid(at, end - at);
            if (line == "end")
                return true;
            if (line.startsWith("arg "))
                arguments.append(QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(4))));
        }
        return false;
    }

    // A folder of this user's that nobody else may write to; made (for this user alone) when
    // make is set and it does not exist.
    bool privateFolder(const fs::path& folder, bool make)
    {
        if (make && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        struct stat st { };
        return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
            && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    }

    std::chrono::milliseconds left(std::chrono::steady_clock::time_point deadline)
    {
        return std::max(std::chrono::milliseconds(0),
            std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()));
    }

    // The socket's address; false when the path does not fit in one.
    bool address(const fs::path& file, sockaddr_un& out)
    {
        out = {};
        out.sun_family = AF_UNIX;
        const std::string& name = file.native();
        if (name.empty() || name.size() >= sizeof(out.sun_path))
            return false;
        std::memcpy(out.sun_path, name.c_str(), name.size() + 1);
        return true;
    }

    // Waits up to ms for events on fd; false on a timeout or an error.
    bool waitFor(int fd, short events, std::chrono::milliseconds ms)
    {
        pollfd p { fd, events, 0 };
        int n = 0;
        do
            n = ::poll(
                &p, 1, static_cast<int>(std::min<std::int64_t>(ms.count(), std::int64_t { 1000 } * 1000)));
        while (n < 0 && errno == EINTR);
        return n > 0;
    }

} // namespace

fs::path instanceFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        fs::path folder = fs::path(runtime) / "zarn-start";
        if (privateFolder(runtime, false) && privateFolder(folder, true))
            return folder;
    }
    fs::path folder = "/tmp/zarn-start-" + std::to_string(::getuid());
    struct stat st { };
    // In /tmp anybody could have made it first: only one that is ours alone will do.
    if (privateFolder(folder, true) && ::lstat(folder.c_str(), &st) == 0 && (st.st_mode & 077) == 0)
        return folder;
    return {};
}

SingleInstance::SingleInstance(const fs::path& startFolder, const fs::path& runtimeFolder, QObject* parent)
    : QObject(parent)
{
    if (runtimeFolder.empty())
        return;
    std::error_code ec;
    fs::path canonical = fs::canonical(startFolder, ec);
    if (ec)
        canonical = fs::absolute(startFolder, ec).lexically_normal();
    // The socket's path must stay short: the folder's name is hashed.
    const QByteArray key
        = QCryptographicHash::hash(QByteArray::fromStdString(canonical.string()), QCryptographicHash::Sha256)
              .toHex()
              .left(32);
    lockFile_ = runtimeFolder / (key.toStdString() + ".lock");
    socketFile_ = runtimeFolder / (key.toStdString() + ".sock");
}

SingleInstance::~SingleInstance() { release(); }

SingleInstance::Outcome SingleInstance::claim(const QStringList& arguments, std::chrono::milliseconds wait)
{
    if (lockFile_.empty())
        return { Claim::Unguarded, false, "no private runtime folder for the lock of the start folder" };
    const int fd = ::open(lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return { Claim::Unguarded, false, "cannot open " + lockFile_.string() + ": " + std::strerror(errno) };
    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool asked = false;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lockFd_ = fd; // kept open (and not inherited) for the life of the process
            listen();
            return { Claim::Primary, false, {} };
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            const int error = errno;
            ::close(fd);
            return { Claim::Unguarded, false,
                "cannot lock " + lockFile_.string() + ": " + std::strerror(error) };
        }
        switch (handOver(arguments, deadline)) {
        case Delivery::Shown:
            ::close(fd);
            return { Claim::HandedOver, true, "it is brought to the front" };
        case Delivery::Hidden:
            ::close(fd);
            return { Claim::HandedOver, false, "it took the arguments but shows no window" };
        case Delivery::Asked:
            asked = true;
            break;
        case Delivery::NotThere:
            break;
        }
        if (left(deadline).count() == 0) {
            ::close(fd);
            if (asked)
                return { Claim::HandedOver, false,
                    "it was asked to show its window and has not answered yet" };
            return { Claim::NoAnswer, false, "it does not answer" };
        }
        // Still starting, or ending (a launcher that started the updater): try again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

SingleInstance::Delivery SingleInstance::handOver(
    const QStringList& arguments, std::chrono::steady_clock::time_point deadline) const
{
    sockaddr_un to {};
    if (!address(socketFile_, to))
        return Delivery::NotThere;
    const OwnedFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.fd() < 0)
        return Delivery::NotThere;
    // A holder still starting has no socket yet (ENOENT, ECONNREFUSED), one with a full queue
    // answers EAGAIN: all of them are asked again shortly.
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&to), sizeof(to)) != 0)
        return Delivery::NotThere;
    const QByteArray out = request(arguments);
    for (qsizetype sent = 0; sent < out.size();) {
        const ssize_t n = ::send(
            socket.fd(), out.constData() + sent, static_cast<std::size_t>(out.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN && waitFor(socket.fd(), POLLOUT, left(deadline)))
            continue;
        return n < 0 && errno == EAGAIN ? Delivery::Asked : Delivery::NotThere;
    }
    QByteArray answer;
    while (!answer.contains('\n')) {
        const auto remaining = left(deadline);
        if (remaining.count() == 0)
            return Delivery::Asked;
        if (!waitFor(socket.fd(), POLLIN, remaining))
            continue;
        char buffer[64];
        const ssize_t n = ::recv(socket.fd(), buffer, sizeof(buffer), 0);
        // Closed without an answer: the holder is ending, and its lock goes with it.
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return Delivery::NotThere;
        if (n > 0)
            answer.append(buffer, n);
    }
    return answer.startsWith("shown\n") ? Delivery::Shown : Delivery::Hidden;
}

void SingleInstance::listen()
{
    sockaddr_un at {};
    if (!address(socketFile_, at)) {
        qWarning("cannot listen on %s: the path is too long for a socket", socketFile_.c_str());
        return;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Only the lock's holder listens, so a socket file left there is a dead holder's.
    ::unlink(socketFile_.c_str());
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof(at)) != 0
        || ::chmod(socketFile_.c_str(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        qWarning("cannot listen on %s: %s", socketFile_.c_str(), std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return;
    }
    serverFd_ = fd;
    serverNotifier_ = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
    connect(serverNotifier_, &QSocketNotifier::activated, this, &SingleInstance::accept);
}

void SingleInstance::accept()
{
    for (;;) {
        const int fd = ::accept4(serverFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // EAGAIN: nobody else waits
        }
        Pending& p = pending_[fd];
        p = {};
        p.serial = ++serials_;
        p.notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
        connect(p.notifier, &QSocketNotifier::activated, this, [this, fd] { read(fd); });
        read(fd);
    }
}

void SingleInstance::read(int fd)
{
    const auto it = pending_.find(fd);
    if (it == pending_.end())
        return;
    Pending& p = it->second;
    for (;;) {
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        if (n <= 0) { // the other start went away
            drop(fd);
            return;
        }
        if (p.complete)
            continue; // more than one request: only the first counts
        p.received.append(buffer, n);
        if (p.received.size() > kMaxRequest) {
            drop(fd);
            return;
        }
    }
    if (p.complete)
        return;
    p.complete = parse(p.received, p.arguments);
    if (p.complete)
        serve();
}

void SingleInstance::drop(int fd)
{
    const auto it = pending_.find(fd);
    if (it == pending_.end())
        return;
    // Deleted later: this may run inside the notifier's own signal.
    it->second.notifier->setEnabled(false);
    it->second.notifier->deleteLater();
    pending_.erase(it);
    ::close(fd);
}

void SingleInstance::serve()
{
    // The handler may run the event loop, in which requests come and go: look again each time.
    while (handler_) {
        const auto it = std::find_if(pending_.begin(), pending_.end(),
            [](const auto& p) { return p.second.complete && !p.second.served; });
        if (it == pending_.end())
            return;
        it->second.served = true;
        const int fd = it->first;
        const std::uint64_t serial = it->second.serial;
        const QStringList arguments = it->second.arguments;
        const bool shown = handler_(arguments);
        const auto still = pending_.find(fd);
        if (still != pending_.end() && still->second.serial == serial) {
            const char* answer = shown ? "shown\n" : "hidden\n";
            // A few bytes into an empty socket buffer: they fit.
            const ssize_t sent = ::send(fd, answer, std::strlen(answer), MSG_NOSIGNAL);
            static_cast<void>(sent);
            drop(fd);
        }
    }
}

void SingleInstance::setHandler(std::function<bool(const QStringList&)> handler)
{
    handler_ = std::move(handler);
    serve();
}

void SingleInstance::release()
{
    // Closed without an answer, a waiting start tries for the folder again.
    std::vector<int> waiting;
    waiting.reserve(pending_.size());
    for (const auto& entry : pending_)
        waiting.push_back(entry.first);
    for (const int fd : waiting)
        drop(fd);
    if (serverFd_ >= 0) {
        serverNotifier_->setEnabled(false);
        serverNotifier_->deleteLater();
        serverNotifier_ = nullptr;
        ::unlink(socketFile_.c_str()); // still the lock's holder: the file is ours
        ::close(serverFd_);
        serverFd_ = -1;
    }
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

} // namespace platform
