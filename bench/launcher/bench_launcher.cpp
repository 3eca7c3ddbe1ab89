// SPDX-License-Identifier: GPL-3.0-or-later
// Times the launcher from process start to its shown main window, in the offscreen platform,
// with a game folder of 300 mod folders, a complete start folder and a status responder on
// 127.0.0.1, against a minimal Qt program showing one empty window. Prints the medians, the
// spread and the ratio. Runs in a network namespace of its own (loopback only).
//   bench_launcher [runs]          measure (default 15 runs each)
//   bench_launcher --prepare DIR   only lay out DIR/start and DIR/prefix
//   bench_launcher --stages        one measured start of each, with the launcher's stage times
#include "bench/netns.h"
#include "bench/start_folder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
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
            if (n > 0
                && ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), len) > 0)
                ++answered_;
        }
    }
    int fd_ = -1;
    std::atomic<bool> stop_ { false };
    std::atomic<int> answered_ { 0 };

public:
    int answered() const { return answered_; }

private:
    std::thread thread_;
};

bool printStages = false;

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
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("WINEPREFIX", prefix.c_str(), 1);
        // A private runtime folder, and no note that the offscreen platform has no tray window:
        // what the launcher prints then is worth reading.
        ::setenv("XDG_RUNTIME_DIR", (prefix.parent_path() / "runtime").c_str(), 1);
        ::setenv("QT_LOGGING_RULES", "qt.core.qobject.connect=false", 1);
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
    const int runs = printStages ? 1 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    char tmpl[] = "/tmp/bench_launcher.XXXXXX";
    const fs::path root = ::mkdtemp(tmpl);
    prepare(root, 300);
    Responder responder;

    std::vector<double> floor, labelled, launcher;
    runOnce(BENCH_FLOOR, root / "start", root / "prefix"); // warm the caches
    runOnce(BENCH_WINDOW, root / "start", root / "prefix");
    for (int i = 0; i < runs; ++i) {
        floor.push_back(runOnce(BENCH_FLOOR, root / "start", root / "prefix"));
        labelled.push_back(runOnce(BENCH_FLOOR, root / "start", root / "prefix", "--label"));
        launcher.push_back(runOnce(BENCH_WINDOW, root / "start", root / "prefix"));
    }
    fs::remove_all(root);
    // One first refresh per launcher start, the warm-up included.
    std::printf("status queries answered: %d of %d launcher starts\n", responder.answered(), runs + 1);
    const double f = median(floor), l = median(launcher);
    std::printf("runs: %d each, interleaved, 300 mod folders, offscreen; median (min-max)\n", runs);
    std::printf("floor (one empty Qt window): %s\n", spread(floor).c_str());
    std::printf("for reference, that window with one label: %s\n", spread(labelled).c_str());
    std::printf("launcher to shown main window: %s\n", spread(launcher).c_str());
    std::printf("ratio: %.2f (%.2f against the window with a label)\n", l / f, l / median(labelled));
    return 0;
}
