// SPDX-License-Identifier: GPL-3.0-or-later
// zarn-status-responder: a stand-in game server that answers the GameSpy "\status\" query the
// way an Operation Flashpoint server does, on a loopback address of your choice.
#include "tools/status_reply.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Runs a small UDP server that answers status queries from a description built out of a config
// file and command-line settings. main parses the arguments, refuses an address that is not
// loopback before it opens a socket, and announces itself on standard output once the socket is
// bound. From there serve runs the loop: wait for a datagram, find the step for the current time,
// ask replyFor for the answer and send it back to the sender. A lifetime or a watched process ends
// the loop; without either it runs until the program is stopped.
const char* const kUsage = R"(usage: zarn-status-responder [options] [key=value ...]
Answers "\status\" on UDP like an Operation Flashpoint server.
  --bind ADDR      loopback address to listen on (default 127.0.0.1; only 127.x.x.x and ::1)
  --port N         UDP port (default 2303)
  --config FILE    read key=value lines from FILE (before the settings on the command line)
  --lifetime S     end after S seconds (default: run until stopped)
  --watch-pid PID  end when process PID has ended
  --verbose        print each query to standard error
settings (in FILE or as arguments):
  hostname= gamever= island= mission= maxplayers= numplayers= mod= platform= hostport=
  password=0|1 equalModRequired=0|1
  state=CODE                 2 waiting, 13 briefing, 14 playing, 9 mission end, 6 reassign
  player=NAME;TEAM;SCORE;DEATHS   one per player, repeatable; players=N adds N generated ones
  cycle=CODE:SECONDS[:PLAYERS],...   run through states over time
  mode=normal|silent|late|garbage|oversize   delay=MS (late)   oversize=BYTES
Prints "listening ADDR:PORT" on standard output once it is ready.
)";

struct Options {
    std::string bindAddr = "127.0.0.1";
    int port = 2303;
    // Zero turns the limit off, here and for watchPid.
    int lifetime = 0;
    long watchPid = 0;
    bool verbose = false;
    responder::Description description;
};

void readConfigFile(const std::string& file, responder::Description& d)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file);
    std::stringstream ss;
    ss << in.rdbuf();
    responder::readDescription(ss.str(), d);
}

// The command line; throws on a bad argument. False when only the usage was asked for.
bool parseArguments(int argc, char** argv, Options& o)
{
    // Settings wait until the whole command line is read, so they win over a config file named
    // after them: with "maxplayers=8 --config f", 8 stands even if f says 20. Players are added to
    // those of the file instead.
    std::vector<std::string> settings;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i on to the value, so the loop does not take it for an argument of its own.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        if (a == "--help" || a == "-h")
            return false;
        if (a == "--bind")
            o.bindAddr = value();
        else if (a == "--port")
            o.port = std::stoi(value());
        else if (a == "--lifetime")
            o.lifetime = std::stoi(value());
        else if (a == "--watch-pid")
            o.watchPid = std::stol(value());
        else if (a == "--verbose")
            o.verbose = true;
        else if (a == "--config")
            readConfigFile(value(), o.description);
        else if (a.find('=') != std::string::npos && a[0] != '-')
            settings.push_back(a);
        else
            throw std::runtime_error("unknown argument: " + a);
    }
    for (const auto& setting : settings) {
        const auto eq = setting.find('=');
        responder::setOption(o.description, setting.substr(0, eq), setting.substr(eq + 1));
    }
    return true;
}

// Answers queries until the lifetime is over or the watched process has gone.
int serve(int fd, const Options& o)
{
    using Clock = std::chrono::steady_clock;
    // A steady clock, so a change of the system time disturbs neither the lifetime nor the cycle;
    // both count from here.
    const auto start = Clock::now();
    int queryId = 0;
    char buf[2048];
    for (;;) {
        const auto elapsed
            = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        // -1 makes poll wait without limit. With a lifetime of 5 seconds and 4200 ms gone the wait
        // is 800, and a watched process caps it at 500 so that its end is noticed soon.
        int wait = -1;
        if (o.lifetime > 0) {
            if (elapsed >= o.lifetime * 1000LL)
                return 0;
            wait = static_cast<int>(o.lifetime * 1000LL - elapsed);
        }
        if (o.watchPid > 0) {
            if (responder::processGone(o.watchPid))
                return 0;
            wait = wait < 0 ? 500 : std::min(wait, 500);
        }
        pollfd p { fd, POLLIN, 0 };
        // A timeout and an interrupted wait both go back to the top, where the end conditions are
        // tested.
        if (poll(&p, 1, wait) <= 0)
            continue;
        sockaddr_storage from {};
        socklen_t fromLen = sizeof from;
        const ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0)
            continue;
        const std::string query(buf, static_cast<std::size_t>(n));
        // Read again because poll may have waited long since elapsed was taken, and the step must
        // fit the arrival.
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        const responder::Step step = responder::stepAt(o.description, now);
        if (o.verbose)
            std::cerr << "query " << (queryId + 1) << " (" << n << " bytes), state " << step.state << "\n";
        // Only an exact match counts. Other datagrams use up no query number, though verbose
        // prints them with the number the next valid query will get.
        if (query != "\\status\\")
            continue;
        ++queryId;
        const auto reply = responder::replyFor(o.description, step, queryId);
        if (!reply)
            continue;
        // Sleeping here holds up the whole loop: further queries wait in the socket, and the
        // lifetime is tested only after this reply is sent.
        if (reply->delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(reply->delayMs));
        sendto(fd, reply->bytes.data(), reply->bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
    }
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    try {
        if (!parseArguments(argc, argv, o)) {
            std::cout << kUsage;
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "zarn-status-responder: " << e.what() << "\n" << kUsage;
        return 2;
    }

    sockaddr_storage addr {};
    const socklen_t addrLen = responder::socketAddress(o.bindAddr, o.port, addr);
    if (addrLen == 0) {
        std::cerr << "zarn-status-responder: --bind takes an IPv4 or IPv6 address: " << o.bindAddr << "\n";
        return 2;
    }
    // A test helper has no business on a real network.
    if (!responder::isLoopback(addr)) {
        std::cerr << "zarn-status-responder: only loopback addresses are served: " << o.bindAddr << "\n";
        return 2;
    }

    const int fd = socket(addr.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), addrLen) < 0) {
        std::cerr << "zarn-status-responder: cannot listen on " << o.bindAddr << ":" << o.port << ": "
                  << std::strerror(errno) << "\n";
        return 1;
    }
    // endl flushes, so a parent reading through a pipe sees the line at once. The socket is
    // already bound, so a query sent from then on can queue before serve first polls.
    std::cout << "listening " << o.bindAddr << ":" << o.port << std::endl;
    return serve(fd, o);
}
