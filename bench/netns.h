// SPDX-License-Identifier: GPL-3.0-or-later
// A benchmark measures in a network namespace of its own with only loopback up, as the tests
// run: on a shared machine nothing else answers on its addresses and nothing it sends leaves
// the machine. ownNetwork() re-executes the program under `unshare -n` (or `unshare -rn`
// where only user namespaces are allowed) unless it runs there already.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

inline void ownNetwork(int argc, char** argv)
{
    if (std::getenv("ZARN_BENCH_NETNS"))
        return;
    ::setenv("ZARN_BENCH_NETNS", "1", 1);
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        std::fprintf(stderr, "bench: cannot find its own program file\n");
        std::exit(2);
    }
    self[n] = '\0';
    for (const char* flags : { "-n", "-rn" }) {
        const std::string probe = std::string("unshare ") + flags + " sh -c 'ip link set lo up' 2>/dev/null";
        if (std::system(probe.c_str()) != 0)
            continue;
        std::vector<char*> args;
        std::string unshare = "unshare", f = flags, sh = "sh", c = "-c", name = "sh";
        std::string script = "ip link set lo up && exec \"$@\"";
        for (std::string* s : { &unshare, &f, &sh, &c, &script, &name })
            args.push_back(s->data());
        args.push_back(self);
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execvp("unshare", args.data());
        break;
    }
    std::fprintf(stderr,
        "bench: no network namespace of its own (unshare -n, from util-linux, as root or with "
        "user namespaces); not measuring on the host's network\n");
    std::exit(2);
}

} // namespace bench
