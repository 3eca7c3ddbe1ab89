// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process.h"

#include "platform/cmdline.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <QString>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace platform {

namespace {

// ShellExecute's answers.
constexpr int kOk = 42;
constexpr int kOutOfResources = 0;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kNoAssociation = 31;

bool isPe(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    char magic[2] = {};
    return in.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

bool isExecutableFile(const fs::path& file)
{
    std::error_code ec;
    return fs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

// A program of that name on PATH, looked up at each call (tests put their own first).
std::optional<fs::path> findOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        std::size_t colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        fs::path candidate = fs::path(dir.empty() ? "." : std::string(dir)) / name;
        if (isExecutableFile(candidate))
            return fs::absolute(candidate);
        if (colon == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

bool endsWithExe(const std::string& name)
{
    return name.size() > 4 && QString::fromStdString(name.substr(name.size() - 4)).compare(QStringLiteral(".exe"), Qt::CaseInsensitive) == 0;
}

// The entry of folder named like name without regard to case (exact name first).
std::optional<fs::path> findBeside(const fs::path& folder, const std::string& name)
{
    std::error_code ec;
    if (fs::exists(folder / name, ec))
        return folder / name;
    const QString wanted = QString::fromStdString(name);
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        if (e.path().filename().string().size() == name.size()
            && QString::fromStdString(e.path().filename().string()).compare(wanted, Qt::CaseInsensitive) == 0)
            return e.path();
    }
    return std::nullopt;
}

// Starts argv[0] (an absolute path) with the given working folder, detached: the program is
// reparented to init and never waited for. Fails when the folder or the program cannot be used.
int startDetached(const std::vector<std::string>& argv, const fs::path& workdir)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::string wd = workdir.string();

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return kOutOfResources;

    pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return kOutOfResources;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild != 0)
            ::_exit(grandchild < 0 ? 1 : 0);
        int err = 0;
        int devnull = ::open("/dev/null", O_RDONLY);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            if (devnull != 0)
                ::close(devnull);
        }
        if (!wd.empty() && ::chdir(wd.c_str()) != 0) {
            err = -errno;
        } else {
            ::execve(args[0], args.data(), environ);
            err = errno;
        }
        ssize_t ignored = ::write(report[1], &err, sizeof err);
        (void)ignored;
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &err, sizeof err);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return kOutOfResources;
    if (got == static_cast<ssize_t>(sizeof err)) {
        if (err < 0)
            return kPathNotFound; // the working folder
        return err == EACCES ? kAccessDenied : err == ENOENT ? kFileNotFound : kNoAssociation;
    }
    return kOk;
}

int openWithDesktop(const fs::path& target, const fs::path& workdir)
{
    std::optional<fs::path> opener = findOnPath("xdg-open");
    if (!opener)
        return kNoAssociation;
    return startDetached({opener->string(), target.string()}, workdir);
}

} // namespace

LinuxProgramStarter::LinuxProgramStarter(const PathResolver& paths)
    : paths_(paths)
{
}

int LinuxProgramStarter::shellExecute(const std::string& verb, const std::string& file, const std::string& params,
                                      const std::string& dir, int showCommand)
{
    const QString v = toQt(verb);
    if (!v.isEmpty() && v.compare(QStringLiteral("open"), Qt::CaseInsensitive) != 0
        && v.compare(QStringLiteral("explore"), Qt::CaseInsensitive) != 0)
        return kNoAssociation;

    std::error_code ec;
    fs::path workdir;
    if (!dir.empty()) {
        workdir = paths_.resolve(dir);
        if (!fs::is_directory(workdir, ec))
            return file.empty() ? kFileNotFound : kPathNotFound;
    } else {
        workdir = fs::current_path(ec);
    }

    if (file.empty())
        return dir.empty() ? kFileNotFound : openWithDesktop(workdir, workdir);

    const bool relative = !(file.size() >= 2 && file[1] == ':') && file[0] != '\\' && file[0] != '/';
    fs::path target = relative && !dir.empty() ? paths_.resolve(dir + "\\" + file) : paths_.resolve(file);

    if (!fs::exists(target, ec)) {
        const std::string name = target.filename().string();
        std::optional<fs::path> found;
        // "X.exe" also finds a native "X" beside it.
        if (endsWithExe(name)) {
            std::optional<fs::path> native = findBeside(target.parent_path(), name.substr(0, name.size() - 4));
            if (native && isExecutableFile(*native))
                found = native;
        }
        // A bare program name is looked for on PATH and in the Windows folders, as Windows does.
        const bool bare = file.find_first_of("\\/") == std::string::npos && file.find(':') == std::string::npos;
        if (!found && bare) {
            if (auto onPath = findOnPath(file))
                found = onPath;
            else if (endsWithExe(name) && (onPath = findOnPath(name.substr(0, name.size() - 4))))
                found = onPath;
            else if (auto sys = findBeside(paths_.windowsFolder() / "system32", name))
                found = sys;
            else if (auto win = findBeside(paths_.windowsFolder(), name))
                found = win;
        }
        if (!found)
            return kFileNotFound;
        target = *found;
    }

    target = fs::absolute(target, ec);
    if (fs::is_directory(target, ec))
        return openWithDesktop(target, workdir);

    // Programs on Linux (wine included) take their arguments in UTF-8, as the texts are.
    const std::vector<std::string> args = splitWindowsCommandLine(params);
    if (isPe(target)) {
        std::optional<fs::path> wine = findOnPath("wine");
        if (!wine)
            return kNoAssociation;
        std::vector<std::string> argv{wine->string(), target.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return startDetached(argv, workdir);
    }
    if (isExecutableFile(target)) {
        std::vector<std::string> argv{target.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return startDetached(argv, workdir);
    }
    return openWithDesktop(target, workdir);
}

} // namespace platform
