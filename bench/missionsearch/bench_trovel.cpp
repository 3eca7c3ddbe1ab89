// SPDX-License-Identifier: GPL-3.0-or-later
// One search key over 50,000 mission files spread over both folders, against `find` doing the
// same match over the same folders. Usage: bench_trovel [files] [text]
#include "fake_services.h"
#include "missionsearch/missionlisting.h"
#include "missionsearch/tform1.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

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
        std::string name = std::string(kModes[i % 6]) + std::to_string(2 + i % 40) + "_"
            + kWords[(i / 7) % 14] + "_v" + std::to_string(i) + kIslands[i % 7]
            + ((i % 50 == 0) ? ".txt" : ".pbo");
        std::ofstream(game / sub / name).put('x');
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 50000;
    const std::string text = argc > 2 ? argv[2] : "ri";

    char tmpl[] = "/tmp/bench_trovel_XXXXXX";
    const fs::path root = ::mkdtemp(tmpl);
    const fs::path game = root / "OFP";
    makeFiles(game, count);
    std::printf("%d files over MPMissions and MPMissionsCache, search text \"%s\"\n", count, text.c_str());

    const int runs = 15;
    // The floor: reading both folders once, no matching, nothing kept.
    std::size_t entries = 0;
    const double floor = medianMs(runs, [&] {
        entries = 0;
        for (const char* sub : { "MPMissionsCache", "MPMissions" }) {
            DIR* dir = ::opendir((game / sub).c_str());
            if (!dir)
                continue;
            while (::readdir(dir))
                ++entries;
            ::closedir(dir);
        }
    });
    std::size_t found = 0;
    const double logic = medianMs(runs, [&] {
        const missionsearch::MissionMatcher matcher(text);
        found = missionsearch::listMatching(game / "MPMissionsCache", matcher).size()
            + missionsearch::listMatching(game / "MPMissions", matcher).size();
    });

    fakes::FakeServices fake(root / "prefix");
    fake.registry.set(
        platform::Hive::LocalMachine, "Software\\Codemasters\\Operation Flashpoint", "MAIN", game.string());
    TrovelServices services = trovelServices(fake.services());
    services.desktopFolder = [&] { return root; };
    TForm1 form(services);
    form.Edit1->setText(QString::fromStdString(text));
    const double key = medianMs(runs, [&] { form.Edit1KeyUp(); });
    const int shown = form.ListBox1->count() + form.ListBox2->count();
    form.Edit1->clear();
    const double keyAll = medianMs(5, [&] { form.Edit1KeyUp(); });

    const std::string findCmd = "find '" + (game / "MPMissionsCache").string() + "' '"
        + (game / "MPMissions").string() + "' -mindepth 1 -maxdepth 1 -type f -iname '*" + text
        + "*.pbo' ! -name '.*' > '" + (root / "find.out").string() + "'";
    const double find = medianMs(runs, [&] {
        if (std::system(findCmd.c_str()) != 0)
            std::fprintf(stderr, "find failed\n");
    });
    std::size_t findLines = 0;
    {
        std::ifstream in(root / "find.out");
        for (std::string line; std::getline(in, line);)
            ++findLines;
    }

    for (const fakes::ShownBox& box : fake.boxes.shown)
        std::fprintf(stderr, "message: %s\n", box.text.toLocal8Bit().constData());
    std::printf("matches: listing %zu, window %d, find %zu\n", found, shown, findLines);
    std::printf("floor: reading both folders:          %8.2f ms (%zu entries)\n", floor, entries);
    std::printf("listing both folders (logic):        %8.2f ms\n", logic);
    std::printf("one key in the window (lists filled): %8.2f ms\n", key);
    std::printf("one key, empty text (all files):      %8.2f ms\n", keyAll);
    std::printf("find, same match:                     %8.2f ms\n", find);
    std::printf("ratio window key / find:              %8.2f\n", key / find);
    std::printf("ratio logic / find:                   %8.2f\n", logic / find);
    fs::remove_all(root);
    return found == findLines && fake.boxes.shown.empty() ? 0 : 1;
}
