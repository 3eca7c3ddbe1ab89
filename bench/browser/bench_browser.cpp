// SPDX-License-Identifier: GPL-3.0-or-later
// bench_browser [servers] [rounds] [--faults]: the server browser's scan of a stand-in master's
// servers on loopback (the scan alone, and the window "Servers" with its table) beside quakestat (package
// qstat) querying the same servers, each run as a program of its own: wall time, peak memory (maximum
// resident set), and for the browser the longest pause of its event loop during the scan. Runs itself in a
// network namespace with loopback only.
#include "bench/launcher/first_paint.h"
#include "bench/netns.h"
#include "launcher/browser/ui/server_scan.h"
#include "launcher/browser/ui/tservers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kMasterPort = 28999;

// The scan as a program: asks the master on loopback, queries every server, prints
// "answered silent maxGapMs".
// withWindow: the window "Servers" itself (offscreen), table, sorting and all.
int childScan(int argc, char** argv, bool withWindow)
{
    if (withWindow)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::unique_ptr<QCoreApplication> application(
        withWindow ? new QApplication(argc, argv) : new QCoreApplication(argc, argv));
    QCoreApplication& app = *application;
    browser::ScanSettings settings;
    settings.servers.masterServer = "127.0.0.1:" + std::to_string(kMasterPort);
    std::unique_ptr<TServers> window;
    std::unique_ptr<browser::ServerScan> own;
    if (withWindow) {
        window = std::make_unique<TServers>(nullptr);
        window->settings = [&] { return settings; };
        window->modFolders = [] { return std::vector<std::string> { "@ECP", "@CSLA" }; };
        window->show();
    } else {
        own = std::make_unique<browser::ServerScan>(nullptr);
    }
    browser::ServerScan& scan = window ? window->scan() : *own;
    // A timer that should tick every 5 ms: the largest gap between its ticks is the longest the
    // event loop was held.
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(5);
    QElapsedTimer clock;
    qint64 last = 0, maxGap = 0;
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        const qint64 now = clock.elapsed();
        maxGap = std::max(maxGap, now - last);
        last = now;
    });
    std::size_t answered = 0, silent = 0;
    std::unique_ptr<AfterNextPaint> lastPaint;
    QObject::connect(&scan, &browser::ServerScan::finished, &app, [&] {
        for (const auto& r : scan.rows())
            (r.status == browser::ServerRow::Status::Answered ? answered : silent)++;
        if (!window) {
            QCoreApplication::quit();
            return;
        }
        // The window's painting of the last batch, then the end.
        lastPaint = std::make_unique<AfterNextPaint>(window.get(), [] { QCoreApplication::quit(); });
        window->update();
    });
    clock.start();
    tick.start();
    QTimer::singleShot(0, &app, [&] {
        if (window)
            window->refresh();
        else
            scan.refresh(settings, {}, { "@ECP", "@CSLA" });
    });
    QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(1); });
    const int rc = app.exec();
    std::printf("%zu %zu %lld\n", answered, silent, static_cast<long long>(maxGap));
    return rc;
}

struct Run {
    double wallMs = 0;
    long maxRssKb = 0;
    std::string out;
};

// Runs argv as a child with its standard output in a file; wall time and peak memory by wait4.
Run runChild(const std::vector<std::string>& args)
{
    char outName[] = "/tmp/bench_browser_outXXXXXX";
    const int outFd = mkstemp(outName);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outFd, 1);
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 2);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    Run r;
    r.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    r.maxRssKb = usage.ru_maxrss;
    std::ifstream in(outName);
    r.out.assign(std::istreambuf_iterator<char>(in), {});
    ::close(outFd);
    ::unlink(outName);
    return r;
}

// Waits until the stand-in master says it is listening (its list file is written by then), at
// most 10 s; false when it does not.
bool waitListening(int fd)
{
    std::string said;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (said.find("listening") == std::string::npos) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p { fd, POLLIN, 0 };
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        said.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

// quakestat's raw lines of the servers that answered: "GPS,address,..." without DOWN or TIMEOUT.
std::size_t answeredBy(const Run& r)
{
    std::istringstream lines(r.out);
    std::size_t n = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("GPS,", 0) == 0 && line.find("DOWN") == std::string::npos
            && line.find("TIMEOUT") == std::string::npos)
            ++n;
    return n;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void row(const char* name, const std::vector<Run>& runs, const std::string& extra)
{
    std::vector<double> wall, rss;
    for (const Run& r : runs) {
        wall.push_back(r.wallMs);
        rss.push_back(r.maxRssKb / 1024.0);
    }
    std::printf("| %s | %.0f ms (%.0f-%.0f) | %.1f MiB (%.1f-%.1f) | %s |\n", name, median(wall),
        *std::min_element(wall.begin(), wall.end()), *std::max_element(wall.begin(), wall.end()), median(rss),
        *std::min_element(rss.begin(), rss.end()), *std::max_element(rss.begin(), rss.end()), extra.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child-scan") == 0)
        return childScan(argc, argv, false);
    if (argc > 1 && std::strcmp(argv[1], "--child-window") == 0)
        return childScan(argc, argv, true);

    bench::ownNetwork(argc, argv);

    const int servers = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const bool faults = argc > 3 && std::strcmp(argv[3], "--faults") == 0;
    char dirName[] = "/tmp/bench_browser_XXXXXX";
    if (!mkdtemp(dirName)) {
        std::perror("bench_browser: mkdtemp");
        return 1;
    }
    const std::string dir = dirName, list = dir + "/list.txt";
    int said[2];
    if (::pipe(said) != 0) {
        std::perror("bench_browser: pipe");
        return 1;
    }
    const pid_t master = fork();
    if (master == 0) {
        dup2(said[1], 1);
        ::close(said[0]);
        ::close(said[1]);
        const std::string count = std::to_string(servers), port = std::to_string(kMasterPort);
        execl(ZARN_BIN_DIR "/zarn-master-standin", "zarn-master-standin", "--port", port.c_str(), "--servers",
            count.c_str(), "--first", "127.0.100.1", "--faults", faults ? "mixed" : "none", "--list-file",
            list.c_str(), "--lifetime", "600", static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(said[1]);
    if (!waitListening(said[0])) {
        std::fprintf(stderr, "bench_browser: the stand-in master did not start\n");
        kill(master, SIGTERM);
        waitpid(master, nullptr, 0);
        return 1;
    }
    // quakestat's list: the servers' query ports (game port + 1).
    const std::string qlist = dir + "/qstat.txt";
    {
        std::ifstream in(list);
        std::ofstream out(qlist);
        std::string line;
        while (std::getline(in, line)) {
            const auto colon = line.rfind(':');
            out << "GPS " << line.substr(0, colon) << ":" << std::stoi(line.substr(colon + 1)) + 1 << "\n";
        }
    }

    std::vector<Run> ours, windowed, qdefault, qlike;
    std::vector<double> gaps, windowGaps;
    std::string oursNote;
    for (int r = 0; r < rounds; ++r) {
        Run a = runChild({ argv[0], "--child-scan" });
        std::size_t answered = 0, silent = 0;
        long long gap = 0;
        std::sscanf(a.out.c_str(), "%zu %zu %lld", &answered, &silent, &gap);
        gaps.push_back(static_cast<double>(gap));
        oursNote = std::to_string(answered) + " answered, " + std::to_string(silent) + " not responding";
        ours.push_back(a);
        Run b = runChild({ argv[0], "--child-window" });
        std::sscanf(b.out.c_str(), "%zu %zu %lld", &answered, &silent, &gap);
        windowGaps.push_back(static_cast<double>(gap));
        windowed.push_back(b);
        // quakestat as it comes, and as near to the browser as its options go: one request
        // each, up to 64 at once, 1 s to answer.
        qdefault.push_back(runChild({ "quakestat", "-f", qlist, "-P", "-R", "-raw", ",", "-nh" }));
        qlike.push_back(runChild({ "quakestat", "-f", qlist, "-P", "-R", "-raw", ",", "-nh", "-retry", "1",
            "-interval", "1", "-maxsim", "64" }));
    }
    std::printf("%d servers on loopback, %d rounds each, median (min-max):\n\n", servers, rounds);
    std::printf("| run | wall | peak memory | notes |\n|---|---|---|---|\n");
    row("browser scan (master list + status of each)", ours,
        oursNote + "; longest event-loop pause " + std::to_string(static_cast<long>(median(gaps)))
            + " ms (max " + std::to_string(static_cast<long>(*std::max_element(gaps.begin(), gaps.end())))
            + ")");
    row("the window \"Servers\" (offscreen), the same scan into its table", windowed,
        "longest event-loop pause " + std::to_string(static_cast<long>(median(windowGaps))) + " ms (max "
            + std::to_string(static_cast<long>(*std::max_element(windowGaps.begin(), windowGaps.end())))
            + ")");
    row("quakestat -f list -P -R (defaults)", qdefault,
        std::to_string(answeredBy(qdefault.back())) + " answered");
    row("quakestat ... -retry 1 -interval 1 -maxsim 64", qlike,
        std::to_string(answeredBy(qlike.back())) + " answered");
    kill(master, SIGTERM);
    waitpid(master, nullptr, 0);
    ::close(said[0]);
    ::unlink(list.c_str());
    ::unlink(qlist.c_str());
    ::rmdir(dir.c_str());
    return 0;
}
