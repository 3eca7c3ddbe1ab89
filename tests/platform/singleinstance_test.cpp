// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/singleinstance.h"

#include "test_utils.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::SingleInstance;
using Claim = SingleInstance::Claim;

namespace {

// A later start on a thread of its own, while this thread runs the first one's event loop.
class LaterStart {
public:
    LaterStart(const fs::path& folder, const fs::path& run, const QStringList& args)
        : thread_(QThread::create(
            [this, folder, run, args] { outcome_ = SingleInstance(folder, run).claim(args); }))
    {
        thread_->start();
    }
    ~LaterStart() { thread_->wait(); }
    LaterStart(const LaterStart&) = delete;
    LaterStart& operator=(const LaterStart&) = delete;
    bool done() const { return thread_->isFinished(); }
    // Runs the event loop for about ms.
    static void spin(int ms)
    {
        for (int i = 0; i < ms / 5; ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(5ms);
        }
    }
    SingleInstance::Outcome result()
    {
        while (!done())
            spin(5);
        return outcome_;
    }

private:
    SingleInstance::Outcome outcome_;
    std::unique_ptr<QThread> thread_;
};

class OneInstance : public ::testing::Test {
protected:
    OneInstance()
    {
        fs::create_directories(folder);
        fs::create_directories(run);
    }
    // Holds the folder's lock from another process, without answering, for the given time.
    QProcess& holdLock(const SingleInstance& instance, const char* seconds)
    {
        holder.waitForFinished();
        holder.start(QStringLiteral("flock"),
            { QString::fromStdString(instance.lockFile().string()), QStringLiteral("sleep"),
                QLatin1String(seconds) });
        EXPECT_TRUE(holder.waitForStarted());
        std::this_thread::sleep_for(200ms);
        return holder;
    }
    ~OneInstance() override
    {
        holder.kill();
        holder.waitForFinished();
    }

    testutil::TempDir tmp;
    fs::path folder = tmp.path() / "start";
    fs::path run = tmp.path() / "run";
    QProcess holder;
};

TEST_F(OneInstance, LaterStartHandsItsArgumentsToTheFirstOnce)
{
    SingleInstance first(folder, run);
    ASSERT_EQ(first.claim({}).claim, Claim::Primary);
    std::vector<QStringList> received;
    bool shown = true;
    const auto handler = [&](const QStringList& args) {
        received.push_back(args);
        return shown;
    };

    // Another folder runs side by side.
    SingleInstance other(tmp.path(), run);
    EXPECT_EQ(other.claim({}, 0ms).claim, Claim::Primary);

    // Arguments that come while the first is still starting wait for its handler.
    LaterStart later(folder, run, { QStringLiteral("--browser"), QStringLiteral("two words"), {} });
    LaterStart::spin(200);
    EXPECT_FALSE(later.done());
    EXPECT_TRUE(received.empty());
    first.setHandler(handler);
    const SingleInstance::Outcome outcome = later.result();
    EXPECT_EQ(outcome.claim, Claim::HandedOver);
    EXPECT_TRUE(outcome.shown);
    ASSERT_EQ(received.size(), 1U);
    EXPECT_EQ(
        received[0], QStringList({ QStringLiteral("--browser"), QStringLiteral("two words"), QString() }));

    // The same folder by another path; a first without a window says so.
    shown = false;
    fs::create_directory_symlink(folder, tmp.path() / "link");
    const SingleInstance::Outcome hidden = LaterStart(tmp.path() / "link", run, {}).result();
    EXPECT_EQ(hidden.claim, Claim::HandedOver);
    EXPECT_FALSE(hidden.shown);
    EXPECT_EQ(received.size(), 2U);
}

// The hand-over socket is the user's alone; a peer that sends an endless request or goes away
// mid-request is dropped, and the next start is still served.
TEST_F(OneInstance, TheSocketIsTheUsersAloneAndABadPeerBlocksNobody)
{
    SingleInstance first(folder, run);
    ASSERT_EQ(first.claim({}).claim, Claim::Primary);
    std::vector<QStringList> received;
    first.setHandler([&](const QStringList& args) {
        received.push_back(args);
        return true;
    });
    struct stat st { };
    ASSERT_EQ(::lstat(first.socketFile().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const auto peer = [&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un at {};
        at.sun_family = AF_UNIX;
        std::strncpy(at.sun_path, first.socketFile().c_str(), sizeof(at.sun_path) - 1);
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&at), sizeof(at)), 0);
        return fd;
    };
    const int endless = peer();
    const int halfway = peer();
    const std::string line = "arg " + std::string(1000, 'x') + "\n";
    std::string flood;
    while (flood.size() < 100 * 1024)
        flood += line;
    const int sender = ::fcntl(endless, F_GETFL);
    ::fcntl(endless, F_SETFL, sender | O_NONBLOCK);
    for (std::size_t sent = 0; sent < flood.size();) {
        const ssize_t n = ::send(endless, flood.data() + sent, flood.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EAGAIN)
            break; // cut off
        LaterStart::spin(5);
    }
    ::send(halfway, "arg half", 8, MSG_NOSIGNAL);
    LaterStart::spin(50);
    ::close(halfway);

    const SingleInstance::Outcome next = LaterStart(folder, run, { QStringLiteral("--browser") }).result();
    EXPECT_EQ(next.claim, Claim::HandedOver);
    EXPECT_TRUE(next.shown);
    ASSERT_EQ(received.size(), 1U);
    EXPECT_EQ(received[0], QStringList { QStringLiteral("--browser") });
    // Closed without an answer: the end of the stream, or a reset for what it left unread.
    char byte = 0;
    const ssize_t got = ::recv(endless, &byte, 1, 0);
    const int error = errno;
    EXPECT_TRUE(got == 0 || (got < 0 && error == ECONNRESET)) << got << " " << std::strerror(error);
    ::close(endless);
}

TEST_F(OneInstance, AHolderThatEndsIsWaitedForOneThatDoesNotAnswerIsReported)
{
    SingleInstance probe(folder, run);
    // A launcher that has just started the updater and is ending: the new one gets the folder.
    holdLock(probe, "0.6");
    const auto start = std::chrono::steady_clock::now();
    SingleInstance next(folder, run);
    EXPECT_EQ(next.claim({}, 5s).claim, Claim::Primary);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    next.release();

    holdLock(probe, "5");
    const SingleInstance::Outcome silent = SingleInstance(folder, run).claim({}, 300ms);
    EXPECT_EQ(silent.claim, Claim::NoAnswer);
    EXPECT_EQ(silent.message, "it does not answer");
}

TEST_F(OneInstance, ProgramsItStartsDoNotKeepTheFolder)
{
    SingleInstance first(folder, run);
    ASSERT_EQ(first.claim({}).claim, Claim::Primary);
    QProcess game;
    game.start(QStringLiteral("sleep"), { QStringLiteral("5") });
    ASSERT_TRUE(game.waitForStarted());
    first.release(); // the launcher ends, the game it started runs on
    EXPECT_EQ(SingleInstance(folder, run).claim({}, 0ms).claim, Claim::Primary);
    game.kill();
    game.waitForFinished();
}

TEST_F(OneInstance, RuntimeFolderMustBeTheUsersAlone)
{
    EXPECT_EQ(SingleInstance(folder, {}).claim({}).claim, Claim::Unguarded);

    const fs::path open = tmp.path() / "open";
    fs::create_directories(open);
    ::chmod(open.c_str(), 0777);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(open.string()));
    const fs::path chosen = platform::instanceFolder();
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(run.string()));
    ::chmod(run.c_str(), 0700);
    EXPECT_EQ(platform::instanceFolder(), run / "zarn-start");
    if (saved.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);
    EXPECT_NE(chosen.parent_path(), open);
    EXPECT_FALSE(fs::exists(open / "zarn-start"));
}

} // namespace
