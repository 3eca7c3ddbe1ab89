// SPDX-License-Identifier: GPL-3.0-or-later
#include "rartool/depak.h"

#include <clocale>
#include <csignal>
#include <iostream>
#include <malloc.h>

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    // A reader that stops early (`Depak P a.rar | head`) must not end the run with a signal:
    // the exit code is 0 in every case, and extraction goes on whatever happens to the output.
    std::signal(SIGPIPE, SIG_IGN);
    // The decoders allocate and free a dictionary window per member; keeping freed memory in
    // the heap instead of returning it to the system at once saves a system call pair each time.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    std::ios::sync_with_stdio(false);
    static char outBuffer[1 << 16];
    std::cout.rdbuf()->pubsetbuf(outBuffer, sizeof outBuffer);
    return depak::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cin);
}
