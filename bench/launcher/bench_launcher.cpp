// SPDX-License-Identifier: GPL-3.0-or-later
// Times the program a player runs, ZARN_START, from process start to its first paint (it ends
// there with ZARN_EXIT_AT_FIRST_PAINT=1), with a game folder of 300 mod folders, a complete start
// folder and a status responder on 127.0.0.1, against a one-label Qt program; then the same
// with the watched server silent. Interleaved; prints N, the medians, the ranges and the ratios.
// Runs in a network namespace of its own (loopback only).
//   bench_launcher [--xvfb] [runs] measure (default 15 runs each), offscreen or under Xvfb
//   bench_launcher --prepare DIR   only lay out DIR/start and DIR/prefix
//   bench_launcher --stages        one measured start of the in-process window, with stage times
//   ZARN_BENCH_LAUNCHER=PROGRAM    times that build of the launcher instead of this tree's
#include "bench/netns.h"
#include "bench/start_folder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

void write(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// The start folder, the Wine prefix and the game folder with its mod folders.
void prepare(const fs::path& root, int mods)
{
    const fs::path game = root / "prefix" / "drive_c" / "Games" / "OFP";
    for (int i = 0; i < mods; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "@mod%03d", i);
        fs::create_directories(game / name / (i % 3 == 0 ? "addons" : i % 3 == 1 ? "dta" : "bin"));
    }
    fs::create_directories(game / "Res" / "addons");
    write(game / "FlashpointResistance.exe", "MZ");
    write(root / "prefix" / "system.reg",
        "WINE REGISTRY Version 2\n\n[Software\\\\Codemasters\\\\Operation Flashpoint] 1\n"
        "\"MAIN\"=\"C:\\\\Games\\\\OFP\"\n");
    write(root / "prefix" / "user.reg",
        "WINE REGISTRY Version 2\n\n[Software\\\\Codemasters\\\\Operation Flashpoint] 1\n"
        "\"Player Name\"=\"Bench\"\n");
    fs::create_directories(root / "runtime");
    fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    const fs::path start = root / "start";
    bench::shippedStartFolder(start);
    std::string marks;
    for (int i = 0; i < mods; ++i)
        marks += i % 2 ? "1\r\n" : "0\r\n";
    write(start / "txt" / "cfg" / "addons.txt", marks);
    std::string options;
    const char* lines[]
        = { "0", "0", "1", "1", "1", "0", "0", "0", "0", "0", "3", "", "", "FlashpointResistance.exe", "", "",
              "", "127.0.0.1", "2302", "zarn_config.cfg", "0", "0", "0", "0", "0" };
    for (const char* l : lines)
        options += std::string(l) + "\r\n";
    write(start / "txt" / "cfg" / "options.cfg", options);
    write(start / "txt" / "cfg" / "serverip.txt", "127.0.0.1\r\n");
}

// Answers status queries on 127.0.0.1:2303 until stopped.
class Responder {
public:
    Responder()
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(2303);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            std::fprintf(stderr, "bench: cannot answer on 127.0.0.1:2303\n");
            std::exit(1);
        }
        timeval tv { 0, 100000 };
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        thread_ = std::thread([this] { run(); });
    }
    ~Responder()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }

private:
    void run()
    {
        const std::string reply
            = "\\gamename\\opflashr\\gamever\\1.96\\location\\0\\hostname\\Bench server"
              "\\hostport\\2302\\mapname\\eden\\gametype\\CTI\\numplayers\\2\\maxplayers\\10"
              "\\gamemode\\openplaying\\timelimit\\0\\param1\\0\\param2\\0\\actver\\196"
              "\\reqver\\196\\mod\\RES\\equalModRequired\\0\\password\\0\\gstate\\14"
              "\\impl\\sockets\\platform\\win\\player_0\\Alpha\\team_0\\\\score_0\\1\\deaths_0\\0"
              "\\player_1\\Beta\\team_1\\\\score_1\\0\\deaths_1\\1\\final\\\\queryid\\1.1";
        char buf[2048];
        while (!stop_) {
            sockaddr_in from {};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n > 0 && !silent
                && ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), len) > 0)
                ++answered_;
        }
    }
    int fd_ = -1;
    std::atomic<bool> stop_ { false };
    std::atomic<int> answered_ { 0 };

public:
    int answered() const { return answered_; }
    std::atomic<bool> silent { false }; // takes the queries and answers none

private:
    std::thread thread_;
};

bool printStages = false;
std::string display; // empty: offscreen

double runOnce(const char* program, const fs::path& dir, const fs::path& prefix, const char* arg = nullptr)
{
    const auto t0 = std::chrono::steady_clock::now();
    timespec mono {};
    clock_gettime(CLOCK_MONOTONIC, &mono);
    const std::string t0ns
        = std::to_string(static_cast<long long>(mono.tv_sec) * 1000000000LL + mono.tv_nsec);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0)
            _exit(127);
        if (display.empty()) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        } else {
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            ::setenv("DISPLAY", display.c_str(), 1);
        }
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::setenv("WINEPREFIX", prefix.c_str(), 1);
        // A private runtime folder, and no note that the offscreen platform has no tray window:
        // what the launcher prints then is worth reading.
        ::setenv("XDG_RUNTIME_DIR", (prefix.parent_path() / "runtime").c_str(), 1);
        ::setenv("QT_LOGGING_RULES", "qt.core.qobject.connect=false", 1);
        ::setenv("ZARN_EXIT_AT_FIRST_PAINT", "1", 1);
        if (printStages)
            ::setenv("BENCH_T0", t0ns.c_str(), 1);
        ::execl(program, program, arg, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double ms
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "bench: %s ended with status %d\n", program, status);
    return ms;
}

// An X server of its own for the runs under Xvfb; ended with the object.
class OwnXvfb {
public:
    OwnXvfb()
    {
        for (int n = 90; n < 140 && pid_ == 0; ++n) {
            if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n))
                || fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            const std::string name = ":" + std::to_string(n);
            pid_ = ::fork();
            if (pid_ == 0) {
                ::execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                    static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int i = 0; i < 100 && !fs::exists("/tmp/.X11-unix/X" + std::to_string(n)); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            display = name;
        }
        if (display.empty()) {
            std::fprintf(stderr, "bench: no Xvfb (Debian package xvfb)\n");
            std::exit(1);
        }
    }
    ~OwnXvfb()
    {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    OwnXvfb(const OwnXvfb&) = delete;
    OwnXvfb& operator=(const OwnXvfb&) = delete;

private:
    pid_t pid_ = 0;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// "median (min–max)"
std::string spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    char text[96];
    std::snprintf(text, sizeof text, "%.1f ms (%.1f-%.1f)", v[v.size() / 2], v.front(), v.back());
    return text;
}

// The ratio of each interleaved round, "median (min-max)": how far one round's pair can stray.
std::string roundRatios(const std::vector<double>& ours, const std::vector<double>& floor)
{
    std::vector<double> r;
    for (std::size_t i = 0; i < ours.size() && i < floor.size(); ++i)
        r.push_back(ours[i] / floor[i]);
    std::sort(r.begin(), r.end());
    char text[96];
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", r[r.size() / 2], r.front(), r.back());
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    bench::ownNetwork(argc, argv);
    if (argc > 2 && std::string(argv[1]) == "--prepare") {
        // Only the folders, for profiling one start by hand.
        prepare(argv[2], 300);
        return 0;
    }
    printStages = argc > 1 && std::string(argv[1]) == "--stages";
    int arg = 1;
    const bool xvfb = argc > arg && std::string(argv[arg]) == "--xvfb";
    if (xvfb)
        ++arg;
    const int runs = printStages ? 1 : argc > arg ? std::max(1, std::atoi(argv[arg])) : 15;
    char tmpl[] = "/tmp/bench_launcher.XXXXXX";
    const fs::path root = ::mkdtemp(tmpl);
    prepare(root, 300);
    Responder responder;
    std::unique_ptr<OwnXvfb> x;
    if (xvfb)
        x = std::make_unique<OwnXvfb>();
    if (printStages) {
        runOnce(BENCH_FLOOR, root / "start", root / "prefix", "--label");
        runOnce(BENCH_WINDOW, root / "start", root / "prefix");
        fs::remove_all(root);
        return 0;
    }

    // ZARN_BENCH_LAUNCHER: another build of the launcher to time, such as one before a change.
    const char* other = std::getenv("ZARN_BENCH_LAUNCHER");
    const char* program = other && *other ? other : BENCH_LAUNCHER;
    std::vector<double> floor, launcher, silent;
    runOnce(BENCH_FLOOR, root / "start", root / "prefix", "--label"); // warm the caches
    runOnce(program, root / "start", root / "prefix");
    for (int i = 0; i < runs; ++i) {
        floor.push_back(runOnce(BENCH_FLOOR, root / "start", root / "prefix", "--label"));
        responder.silent = false;
        launcher.push_back(runOnce(program, root / "start", root / "prefix"));
        responder.silent = true;
        silent.push_back(runOnce(program, root / "start", root / "prefix"));
    }
    fs::remove_all(root);
    const double f = median(floor), l = median(launcher), q = median(silent);
    std::printf(
        "N=%d each, interleaved, 300 mod folders, %s; median (min-max)\n", runs, xvfb ? "Xvfb" : "offscreen");
    std::printf("one-label Qt program to first paint:         %s\n", spread(floor).c_str());
    std::printf("ZARN_START to first paint:                   %s  ratio %.2f, per round %s\n",
        spread(launcher).c_str(), l / f, roundRatios(launcher, floor).c_str());
    std::printf("ZARN_START to first paint, server silent:    %s  ratio %.2f, per round %s\n",
        spread(silent).c_str(), q / f, roundRatios(silent, floor).c_str());
    // A launcher may reach its paint, and end, before its helper thread has sent the query.
    std::printf("status queries answered: %d of %d answering starts\n", responder.answered(), runs + 1);
    return 0;
}
