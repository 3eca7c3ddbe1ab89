// SPDX-License-Identifier: GPL-3.0-or-later
// One program per start folder. The first process on a folder holds an flock()ed lock file and
// listens on a local socket, both named after the folder's canonical path in the user's private
// runtime folder; a later process on that folder hands its arguments over and ends. The kernel
// drops the lock with its holder, so a launcher that died blocks nobody. The socket is a plain
// Unix stream socket watched by the event loop: the launcher loads no network library for it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

class QSocketNotifier;

namespace platform {

// The folder for the user's locks and sockets: "zarn-start" in $XDG_RUNTIME_DIR when that is
// this user's and nobody else may write to it, else /tmp/zarn-start-<uid>, made for this user
// alone. Empty when neither is safe to use.
std::filesystem::path instanceFolder();

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        Primary, // the first on the folder: it runs, and later ones hand over to it
        HandedOver, // another runs on the folder and has the arguments
        NoAnswer, // another holds the folder but took no arguments within the wait
        Unguarded, // no lock could be had (no private runtime folder): run alone, unchecked
    };
    struct Outcome {
        Claim claim = Claim::Unguarded;
        bool shown = false; // HandedOver: the other one answered that its window is shown
        std::string message; // for the user, when it is not Primary
    };

    explicit SingleInstance(const std::filesystem::path& startFolder,
        const std::filesystem::path& runtimeFolder = instanceFolder(), QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the folder, or hands arguments to the process that has it. A holder that does not
    // answer (ending, or still starting) is given wait to let go of the folder or to take them.
    Outcome claim(const QStringList& arguments, std::chrono::milliseconds wait = std::chrono::seconds(5));

    // The primary's handling of a later start's arguments; it returns whether its window is shown.
    // Arguments that come before a handler is set wait for it.
    void setHandler(std::function<bool(const QStringList&)> handler);

    // Lets go of the folder at once (the program is ending); later starts no longer wait for it.
    void release();

    const std::filesystem::path& lockFile() const { return lockFile_; }
    const std::filesystem::path& socketFile() const { return socketFile_; }

private:
    enum class Delivery { NotThere, Asked, Shown, Hidden };
    Delivery handOver(const QStringList& arguments, std::chrono::steady_clock::time_point deadline) const;
    void listen();
    void accept();
    void read(int fd);
    void serve();
    void drop(int fd);

    std::filesystem::path lockFile_;
    std::filesystem::path socketFile_;
    int lockFd_ = -1;
    int serverFd_ = -1;
    QSocketNotifier* serverNotifier_ = nullptr;
    std::function<bool(const QStringList&)> handler_;
    struct Pending {
        QSocketNotifier* notifier = nullptr;
        std::uint64_t serial = 0; // a descriptor's number comes again once it is closed
        QByteArray received;
        QStringList arguments;
        bool complete = false;
        bool served = false;
    };
    std::uint64_t serials_ = 0;
    std::map<int, Pending> pending_; // by the connection's descriptor
};

} // namespace platform
