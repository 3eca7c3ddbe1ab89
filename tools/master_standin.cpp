// SPDX-License-Identifier: GPL-3.0-or-later
// zarn-master-standin: a stand-in list master and a crowd of stand-in game servers on loopback,
// for the server browser's demo, tests and benchmark.
#include "launcher/browser/master_protocol.h"
#include "tools/status_reply.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const kUsage = R"(usage: zarn-master-standin [options]
Plays a GameSpy-style list master on TCP and many Operation Flashpoint servers on UDP, all on
loopback addresses.
  --bind ADDR        address of the master and the HTTP list (default 127.0.0.1; only 127.x.x.x)
  --port N           master's TCP port (default 28900; 0: no master)
  --http-port N      serve the list as "servers.txt" over plain HTTP on this port (default: none)
  --servers N        how many servers to play (default 30)
  --first ADDR       address of the first server (default 127.0.10.1); the next ones count up
  --faults mixed|none  mixed: some servers are silent, late, send garbage or oversize (default)
  --master-mode M    normal | short-challenge | silent | wrong-length | more-than-declared |
                     never-closes | text (the "\ip\" form) (default normal)
  --bogus            add unusable entries to the list (port 0, broadcast, multicast, a repeat)
  --list-file FILE   also write the servers' game ports ("a.b.c.d:port" lines) to FILE
  --lifetime S       end after S seconds      --watch-pid PID  end when PID has ended
Prints "listening" once every socket is ready.
)";

using Clock = std::chrono::steady_clock;

struct Server {
    std::string address;
    int queryPort = 2303;
    int fd = -1;
    responder::Description d;
};

struct Client {
    int fd = -1;
    std::string challenge;
    std::string in;
    bool answered = false;
    bool http = false;
};

struct Delayed {
    Clock::time_point due;
    int fd;
    sockaddr_storage to;
    socklen_t len;
    std::string bytes;
};

bool loopbackV4(const std::string& a)
{
    in_addr in {};
    return inet_pton(AF_INET, a.c_str(), &in) == 1 && (ntohl(in.s_addr) >> 24) == 127;
}

std::string nextAddress(std::uint32_t first, int i)
{
    // Skip the .0 and .255 ends of each block of 256.
    std::uint32_t ip = first;
    for (int k = 0; k < i; ++k) {
        ++ip;
        while ((ip & 0xFF) == 0 || (ip & 0xFF) == 255)
            ++ip;
    }
    in_addr a { htonl(ip) };
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// A server of some variety, the same for the same number.
responder::Description describe(int i, bool faults)
{
    static const char* const islands[] = { "Noe", "Eden", "Cain", "Abel", "Intro" };
    static const char* const missions[] = { "1-8_CTI_Everon", "2-10_Coop_Nogova_Ambush",
        "4-12_Flagfight_Malden", "DM_Desert_Storm", "Coop_Red_Hammer" };
    static const char* const mods[]
        = { "RES", "RES;@ECP", "RES;@CSLA", "RES;@FFUR;@ECP", "RES;@WGL", "RES;@DMA" };
    static const char* const states[] = { "2", "13", "14", "14", "9", "6", "14" };
    static const char* const names[]
        = { "Miller", "Kowalski", "Sgt.Ramirez", "Petrov", "Novak", "Dubois", "Berg" };
    responder::Description d;
    d.hostname = "Stand-in #" + std::to_string(i + 1) + " " + islands[i % 5];
    if (i % 11 == 3)
        d.hostname = "<b>Markup</b> & Co #" + std::to_string(i + 1); // shown as it stands
    d.island = islands[i % 5];
    d.mission = missions[(i / 2) % 5];
    d.mod = mods[i % 6];
    d.state = states[i % 7];
    const int max = 8 + (i % 4) * 8;
    d.maxplayers = std::to_string(max);
    const int players = i % 5 == 1 ? 0 : (i % 8 == 2 ? max : (i * 7) % max);
    for (int p = 0; p < std::min(players, 20); ++p)
        d.players.push_back({ std::string(names[(i + p) % 7]) + std::to_string(p), p % 2 ? "East" : "West",
            std::to_string((i + p) % 17), p % 6 == 5 ? "1" : "0" });
    d.numplayers = std::to_string(players);
    d.password = i % 6 == 4 ? "1" : "0";
    d.equalModRequired = i % 9 == 7 ? "1" : "0";
    d.gamever = i % 4 == 0 ? "1.99" : "1.96";
    if (faults) {
        if (i % 10 == 9)
            d.mode = responder::Mode::Silent;
        else if (i % 23 == 13)
            d.mode = responder::Mode::Garbage;
        else if (i % 31 == 17)
            d.mode = responder::Mode::Late;
        else if (i % 37 == 29)
            d.mode = responder::Mode::Oversize;
    }
    return d;
}

std::string be32(std::uint32_t v)
{
    return { char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF) };
}

std::string entry(const std::string& address, int port)
{
    in_addr a {};
    inet_pton(AF_INET, address.c_str(), &a);
    std::string e(reinterpret_cast<const char*>(&a), 4);
    e += char((port >> 8) & 0xFF);
    e += char(port & 0xFF);
    return e;
}

std::string field(const std::string& text, const std::string& key)
{
    const std::string k = "\\" + key + "\\";
    const auto at = text.find(k);
    if (at == std::string::npos)
        return {};
    const auto start = at + k.size();
    return text.substr(start, text.find('\\', start) - start);
}

void sendAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

int listenOn(const std::string& address, int port, int type)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0
        || (type == SOCK_STREAM && ::listen(fd, 16) < 0)) {
        std::cerr << "zarn-master-standin: cannot listen on " << address << ":" << port << ": "
                  << std::strerror(errno) << "\n";
        std::exit(1);
    }
    return fd;
}

} // namespace

int main(int argc, char** argv)
{
    std::string bind = "127.0.0.1";
    std::string first = "127.0.10.1";
    std::string mode = "normal";
    std::string listFile;
    int port = 28900, httpPort = 0, count = 30, lifetime = 0;
    long watchPid = 0;
    bool faults = true, bogus = false;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            auto value = [&]() -> std::string {
                if (i + 1 >= argc)
                    throw std::runtime_error(a + " needs a value");
                return argv[++i];
            };
            if (a == "--help" || a == "-h") {
                std::cout << kUsage;
                return 0;
            } else if (a == "--bind")
                bind = value();
            else if (a == "--port")
                port = std::stoi(value());
            else if (a == "--http-port")
                httpPort = std::stoi(value());
            else if (a == "--servers")
                count = std::stoi(value());
            else if (a == "--first")
                first = value();
            else if (a == "--faults")
                faults = value() != "none";
            else if (a == "--master-mode")
                mode = value();
            else if (a == "--bogus")
                bogus = true;
            else if (a == "--list-file")
                listFile = value();
            else if (a == "--lifetime")
                lifetime = std::stoi(value());
            else if (a == "--watch-pid")
                watchPid = std::stol(value());
            else
                throw std::runtime_error("unknown argument: " + a);
        }
    } catch (const std::exception& e) {
        std::cerr << "zarn-master-standin: " << e.what() << "\n" << kUsage;
        return 2;
    }
    // A test helper has no business on a real network.
    if (!loopbackV4(bind) || !loopbackV4(first)) {
        std::cerr << "zarn-master-standin: only loopback addresses (127.x.x.x) are served\n";
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }

    in_addr firstIp {};
    inet_pton(AF_INET, first.c_str(), &firstIp);
    std::vector<Server> servers;
    for (int i = 0; i < count; ++i) {
        Server s;
        s.address = nextAddress(ntohl(firstIp.s_addr), i);
        s.queryPort = i % 9 == 5 ? 2403 : 2303; // some servers play on another port
        s.d = describe(i, faults);
        s.d.hostport = std::to_string(s.queryPort - 1);
        s.fd = listenOn(s.address, s.queryPort, SOCK_DGRAM);
        servers.push_back(std::move(s));
    }
    if (!listFile.empty()) {
        std::ofstream out(listFile, std::ios::binary);
        for (const Server& s : servers)
            out << s.address << ":" << (s.queryPort - 1) << "\n";
    }
    const int master = port > 0 ? listenOn(bind, port, SOCK_STREAM) : -1;
    const int httpd = httpPort > 0 ? listenOn(bind, httpPort, SOCK_STREAM) : -1;

    std::string e3, e0, text, httpBody;
    for (const Server& s : servers) {
        e3 += entry(s.address, s.queryPort);
        text += "\\ip\\" + s.address + ":" + std::to_string(s.queryPort);
        httpBody += s.address + ":" + std::to_string(s.queryPort - 1) + "\n";
    }
    if (bogus) {
        for (const auto& [address, p] : std::vector<std::pair<std::string, int>> {
                 { "127.0.9.1", 0 }, { "255.255.255.255", 2303 }, { "224.0.0.1", 2303 } })
            e3 += entry(address, p);
        if (!servers.empty())
            e3 += entry(servers[0].address, servers[0].queryPort);
    }
    e0 = e3 + "\\final\\";
    text += "\\final\\";
    const std::string e3List
        = "\xFF\xFF\xFF\xFF" + be32(static_cast<std::uint32_t>(e3.size())) + be32(0) + e3;

    std::cout << "listening " << bind << ":" << port << " with " << servers.size() << " servers from "
              << first << std::endl;

    std::mt19937 random(static_cast<unsigned>(Clock::now().time_since_epoch().count()));
    std::vector<Client> clients;
    std::deque<Delayed> delayed;
    std::map<int, int> queries; // per server fd: answered queries
    const auto start = Clock::now();
    char buf[4096];
    for (;;) {
        const auto now = Clock::now();
        if (lifetime > 0 && now - start >= std::chrono::seconds(lifetime))
            return 0;
        if (watchPid > 0 && ::kill(static_cast<pid_t>(watchPid), 0) != 0 && errno == ESRCH)
            return 0;
        while (!delayed.empty() && delayed.front().due <= now) {
            const Delayed& d = delayed.front();
            ::sendto(
                d.fd, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&d.to), d.len);
            delayed.pop_front();
        }
        std::vector<pollfd> fds;
        for (const Server& s : servers)
            fds.push_back({ s.fd, POLLIN, 0 });
        for (int l : { master, httpd })
            if (l >= 0)
                fds.push_back({ l, POLLIN, 0 });
        for (const Client& c : clients)
            fds.push_back({ c.fd, POLLIN, 0 });
        int wait = 200;
        if (!delayed.empty())
            wait = static_cast<int>(std::clamp<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(delayed.front().due - now).count(), 0,
                200));
        if (::poll(fds.data(), fds.size(), wait) <= 0)
            continue;

        std::size_t k = 0;
        for (; k < servers.size(); ++k) {
            if (!(fds[k].revents & POLLIN))
                continue;
            Server& s = servers[k];
            sockaddr_storage from {};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(s.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n <= 0 || std::string(buf, static_cast<std::size_t>(n)) != "\\status\\")
                continue;
            const int id = ++queries[s.fd];
            std::string reply = responder::buildReply(s.d, responder::stepAt(s.d, 0), id);
            switch (s.d.mode) {
            case responder::Mode::Silent:
                continue;
            case responder::Mode::Garbage:
                reply = "garbage without a single field separator";
                break;
            case responder::Mode::Oversize:
                reply.insert(reply.size() - 1, 9000, 'x');
                break;
            case responder::Mode::Late:
                delayed.push_back({ Clock::now() + std::chrono::milliseconds(1500), s.fd, from, len, reply });
                continue;
            default:
                break;
            }
            ::sendto(s.fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
        for (int l : { master, httpd }) {
            if (l < 0)
                continue;
            if (fds[k++].revents & POLLIN) {
                Client c;
                c.fd = ::accept4(l, nullptr, nullptr, SOCK_CLOEXEC);
                if (c.fd < 0)
                    continue;
                c.http = l == httpd;
                if (!c.http && mode != "silent") {
                    std::uniform_int_distribution<int> pick(0x21, 0x7E);
                    for (int i = 0; i < 6; ++i)
                        c.challenge += static_cast<char>(pick(random));
                    sendAll(c.fd,
                        "\\basic\\\\secure\\"
                            + (mode == "short-challenge" ? c.challenge.substr(0, 3) : c.challenge));
                    if (mode == "short-challenge") {
                        ::close(c.fd);
                        continue;
                    }
                }
                clients.push_back(c);
            }
        }
        for (std::size_t i = 0; i < clients.size(); ++i) {
            if (!(fds[k + i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Client& c = clients[i];
            const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
            bool drop = n <= 0 || c.in.size() > 4096;
            if (n > 0)
                c.in.append(buf, static_cast<std::size_t>(n));
            if (!drop && c.http && c.in.find("\r\n\r\n") != std::string::npos) {
                sendAll(c.fd,
                    "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                        + std::to_string(httpBody.size()) + "\r\nConnection: close\r\n\r\n" + httpBody);
                drop = true;
            }
            const auto list = c.in.find("\\list\\");
            if (!drop && !c.http && !c.answered && list != std::string::npos
                && c.in.find("\\final\\", list) != std::string::npos) {
                c.answered = true;
                const std::string enctype = field(c.in, "enctype");
                const int e = enctype == "0" ? 0 : 3;
                // A wrong validate or game name ends the connection, as the community master does.
                if (field(c.in, "validate") != browser::validateString("Y3k7x1", c.challenge, e)
                    || field(c.in, "gamename") != "opflashr") {
                    drop = true;
                } else if (mode == "wrong-length") {
                    sendAll(c.fd, "\xFF\xFF\xFF\xFF" + be32(7) + be32(0) + e3.substr(0, 7));
                    drop = true;
                } else if (mode == "more-than-declared") {
                    sendAll(c.fd, e3List + std::string(12, 'x'));
                    drop = true;
                } else if (mode == "never-closes") {
                    sendAll(c.fd, e3List.substr(0, 12 + e3.size() / 2));
                } else if (mode == "text") {
                    sendAll(c.fd, text);
                    drop = true;
                } else {
                    sendAll(c.fd, e == 0 ? e0 : e3List);
                    drop = true;
                }
            }
            if (drop) {
                ::close(c.fd);
                clients.erase(clients.begin() + static_cast<long>(i));
                break; // the poll set no longer matches: poll again
            }
        }
    }
}
