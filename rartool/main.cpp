// SPDX-License-Identifier: GPL-3.0-or-later
#include "rartool/depak.h"
#include "rartool/password_prompt.h"

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <malloc.h>

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    // Without TZ, every mktime (libarchive calls it for each member's header, on every decoding
    // thread) looks at /etc/localtime again under the C library's lock. Named, the same zone
    // file is read once.
    setenv("TZ", ":/etc/localtime", 0);
    // A reader that stops early (`Depak P a.rar | head`) must not end the run with a signal:
    // the exit code is 0 in every case, and extraction goes on whatever happens to the output.
    std::signal(SIGPIPE, SIG_IGN);
    // SIGINT and SIGTERM stop the run as a "Q" at a volume prompt does: the member being written
    // is dropped, the old file of its name stays, and the run ends as usual.
    depak::installStopHandlers();
    // libunarr allocates a zero-filled 4 MiB window for every member. Taken from the heap, each
    // is cleared byte by byte; mapped fresh from the system, only the pages a member touches are
    // cleared, by the kernel. The threshold is fixed, so malloc does not raise it after the
    // first free. Smaller blocks freed stay in the heap for the next member instead of going
    // back to the system each time.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    std::ios::sync_with_stdio(false);
    static char outBuffer[1 << 16];
    std::cout.rdbuf()->pubsetbuf(outBuffer, sizeof outBuffer);
    return depak::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cin);
}
