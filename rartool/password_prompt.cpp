// SPDX-License-Identifier: GPL-3.0-or-later
#include "rartool/password_prompt.h"

#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace depak {

namespace {

    // The settings to restore; read by the signal handler, so plain globals.
    struct termios g_saved;
    volatile std::sig_atomic_t g_fd = -1;

    constexpr int kSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT };

    // Puts the terminal back, then restores the default action and raises the signal again, so
    // that the process still ends by that signal and its parent sees the true cause.
    void restoreAndReraise(int sig)
    {
        if (g_fd >= 0)
            tcsetattr(g_fd, TCSANOW, &g_saved);
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }

    class EchoOff {
    public:
        explicit EchoOff(int fd)
        {
            // A descriptor of -1, a pipe or a file ends here with active_ still false, so the
            // destructor then changes nothing.
            if (!isatty(fd) || tcgetattr(fd, &g_saved) != 0)
                return;
            struct sigaction sa { };
            sa.sa_handler = restoreAndReraise;
            sigemptyset(&sa.sa_mask);
            for (std::size_t i = 0; i < std::size(kSignals); ++i)
                sigaction(kSignals[i], &sa, &old_[i]);
            struct termios quiet = g_saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            quiet.c_lflag |= ECHONL; // the line break still shows, as it would with echo
            // Set after g_saved is filled and before echo goes off: a signal arriving between the
            // two steps already finds what it must restore.
            g_fd = fd;
            if (tcsetattr(fd, TCSANOW, &quiet) != 0)
                g_fd = -1;
            active_ = true;
        }
        ~EchoOff()
        {
            if (!active_)
                return;
            // The terminal is restored while the handlers are still installed; the previous
            // handlers come back last, so an interruption in between cannot leave echo off.
            if (g_fd >= 0)
                tcsetattr(g_fd, TCSANOW, &g_saved);
            g_fd = -1;
            for (std::size_t i = 0; i < std::size(kSignals); ++i)
                sigaction(kSignals[i], &old_[i], nullptr);
        }
        EchoOff(const EchoOff&) = delete;
        EchoOff& operator=(const EchoOff&) = delete;

    private:
        bool active_ = false;
        struct sigaction old_[std::size(kSignals)] {};
    };

} // namespace

std::string readSecretLine(std::istream& in, int fd)
{
    EchoOff quiet(fd);
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace depak
