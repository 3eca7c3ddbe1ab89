// SPDX-License-Identifier: GPL-3.0-or-later
// Trovel as a player meets it: the program starts, one key is typed, and it ends once the
// window has painted both lists (TROVEL_BENCH_KEY). Against its floor (a program that reads
// both folders with getdents64 and paints a window with one label) and against `find` doing the
// same match; each a process of its own, run in turn. Prints N, median and range of the wall
// time and the peak memory, and the ratios pair by pair.
// Usage: bench_trovel [files] [runs] [text]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void makeFiles(const fs::path& game, int count)
{
    static const char* kModes[] = { "co@", "ctf@", "dm@", "tdm@", "rpg@", "hold@" };
    static const char* kIslands[] = { ".noe", ".abel", ".eden", ".cain", ".bas_i1", ".trinity", ".intro" };
    static const char* kWords[] = { "Alpha", "Bravo", "Night_Raid", "Convoy", "Harbour", "Storm", "Ridge",
        "Valley", "Outpost", "Airfield", "Bridge", "Ambush", "Rescue", "Siege" };
    for (const char* sub : { "MPMissions", "MPMissionsCache" })
        fs::create_directories(game / sub);
    for (int i = 0; i < count; ++i) {
        const char* sub = (i % 2) ? "MPMissionsCache" : "MPMissions";
        const std::string name = std::string(kModes[i % 6]) + std::to_string(2 + i % 40) + "_"
            + kWords[(i / 7) % 14] + "_v" + std::to_string(i) + kIslands[i % 7]
            + ((i % 50 == 0) ? ".txt" : ".pbo");
        const int fd = ::open((game / sub / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, "x", 1) != 1) {
            std::perror("bench_trovel: cannot write the mission files");
            std::exit(2);
        }
        ::close(fd);
    }
    // A player's folders were not written a moment ago; one that was is read again at the key.
    for (const char* sub : { "MPMissions", "MPMissionsCache" }) {
        timespec times[2] {};
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 3600;
        times[1] = times[0];
        ::utimensat(AT_FDCWD, (game / sub).c_str(), times, 0);
    }
}

struct Run {
    double ms = 0;
    double peakMiB = 0;
    double cpuMs = 0; // user and system
    std::string err; // standard error
};

// Runs argv in dir with extra environment; standard output goes to out (empty: /dev/null).
Run runOnce(const std::vector<std::string>& argv, const fs::path& dir, const std::vector<std::string>& env,
    const fs::path& out = {})
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        std::exit(2);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0)
            _exit(127);
        for (const std::string& e : env)
            ::putenv(const_cast<char*>(e.c_str()));
        const int o = ::open(out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(o, 1);
        ::dup2(pipeFds[1], 2);
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        _exit(127);
    }
    ::close(pipeFds[1]);
    Run run;
    char buf[4096];
    for (ssize_t n = 0; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
        run.err.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    const auto msOf = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    run.cpuMs = msOf(usage.ru_utime) + msOf(usage.ru_stime);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(
            stderr, "bench_trovel: %s ended with status %d: %s\n", argv[0].c_str(), status, run.err.c_str());
    return run;
}

struct Figures {
    std::vector<double> ms, mib, cpu;
    void add(const Run& r)
    {
        ms.push_back(r.ms);
        mib.push_back(r.peakMiB);
        cpu.push_back(r.cpuMs);
    }
};

// "median (min-max)"
std::string spread(std::vector<double> v, const char* unit, int decimals = 1)
{
    std::sort(v.begin(), v.end());
    char text[128];
    std::snprintf(text, sizeof text, "%.*f%s (%.*f-%.*f)", decimals, v[v.size() / 2], unit, decimals,
        v.front(), decimals, v.back());
    return text;
}

std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> r;
    for (std::size_t i = 0; i < a.size(); ++i)
        r.push_back(a[i] / b[i]);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    const std::string text = argc > 3 ? argv[3] : "ri";

    char tmpl[] = "/tmp/bench_trovel_XXXXXX";
    const fs::path root = ::mkdtemp(tmpl);
    const fs::path game = root / "OFP";
    const fs::path missions = game / "MPMissions";
    const fs::path cache = game / "MPMissionsCache";
    makeFiles(game, count);
    fs::create_directories(root / "start");
    fs::create_directories(root / "prefix");
    fs::create_directories(root / "runtime");
    fs::permissions(root / "runtime", fs::perms::owner_all);
    std::ofstream(root / "prefix" / "system.reg")
        << "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n#arch=win32\n\n"
           "[Software\\\\Codemasters\\\\Operation Flashpoint] 1\n\"MAIN\"=\""
        << game.string() << "\"\n";

    const std::vector<std::string> env
        = { "QT_QPA_PLATFORM=offscreen", "WINEPREFIX=" + (root / "prefix").string(),
              "XDG_RUNTIME_DIR=" + (root / "runtime").string(), "TROVEL_BENCH_KEY=" + text };
    const std::vector<std::string> trovel = { BENCH_TROVEL };
    const std::vector<std::string> floor = { BENCH_FLOOR, missions.string(), cache.string() };
    const std::vector<std::string> find = { "find", missions.string(), cache.string(), "-mindepth", "1",
        "-maxdepth", "1", "-type", "f", "-iname", "*" + text + "*.pbo", "!", "-name", ".*" };

    // Warm-up, and the check that all three see the same folders.
    const Run shown = runOnce(trovel, root / "start", env);
    const Run walked = runOnce(floor, root / "start", env);
    runOnce(find, root / "start", env, root / "find.out");
    int rows2 = -1;
    int rows1 = -1;
    long entries = -1;
    std::sscanf(shown.err.c_str() + std::min(shown.err.find("rows "), shown.err.size()), "rows %d %d", &rows2,
        &rows1);
    std::sscanf(walked.err.c_str() + std::min(walked.err.find("entries "), walked.err.size()), "entries %ld",
        &entries);
    long found = 0;
    {
        std::ifstream in(root / "find.out");
        for (std::string line; std::getline(in, line);)
            ++found;
    }
    std::printf("%d files over MPMissions and MPMissionsCache, text \"%s\": Trovel lists %d + %d, find %ld; "
                "the floor read %ld entries\n",
        count, text.c_str(), rows2, rows1, found, entries);

    Figures t;
    Figures f;
    Figures n;
    for (int i = 0; i < runs; ++i) {
        t.add(runOnce(trovel, root / "start", env));
        f.add(runOnce(floor, root / "start", env));
        n.add(runOnce(find, root / "start", env));
    }
    fs::remove_all(root);

    std::printf("N = %d each, in turn, offscreen; median (min-max)\n", runs);
    // Trovel reads the two folders on two threads: its CPU time shows the work done.
    const auto row = [](const char* what, const Figures& x) {
        std::printf("%s: %s, CPU %s, peak %s\n", what, spread(x.ms, " ms").c_str(),
            spread(x.cpu, " ms").c_str(), spread(x.mib, " MiB").c_str());
    };
    row("Trovel, start to the lists painted for one key", t);
    row("floor, getdents64 of both folders + one-label window painted", f);
    row("find, same match", n);
    std::printf("ratio Trovel / floor: %s\n", spread(ratios(t.ms, f.ms), "", 2).c_str());
    std::printf("ratio Trovel / find:  %s\n", spread(ratios(t.ms, n.ms), "", 2).c_str());
    // Qt's libraries alone may lie above a bound set against find: the floor's own ratio says so.
    std::printf("peak memory Trovel / find: %s; floor / find: %s; Trovel above the floor's: %s\n",
        spread(ratios(t.mib, n.mib), "", 2).c_str(), spread(ratios(f.mib, n.mib), "", 2).c_str(),
        spread(
            [&] {
                std::vector<double> d;
                for (std::size_t i = 0; i < t.mib.size(); ++i)
                    d.push_back(t.mib[i] - f.mib[i]);
                return d;
            }(),
            " MiB")
            .c_str());
    // The rule is applied to ".pbo" names only, so find must agree with what Trovel shows.
    return rows2 + rows1 == found ? 0 : 1;
}
