// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/status_reply.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>

#include <cerrno>
#include <charconv>
#include <sstream>
#include <stdexcept>

namespace responder {

namespace {

    // Turns key=value settings into a server description, and the description into the bytes of a
    // status reply. Settings come in one at a time through setOption, either directly or from
    // readDescription, which splits a text into lines first. For a query, stepAt picks the state
    // in effect from the elapsed time, and replyFor uses that step and the description's mode to
    // choose between a real reply, noise and silence. The last functions parse and classify socket
    // addresses and test for a process. Nothing is kept between calls: the caller holds the
    // description and the clock.
    std::string trim(const std::string& s)
    {
        const auto b = s.find_first_not_of(" \t\r\n");
        if (b == std::string::npos)
            return {};
        const auto e = s.find_last_not_of(" \t\r\n");
        return s.substr(b, e - b + 1);
    }

    // Keeps empty pieces and always returns at least one, so callers may read element 0 unchecked:
    // "A;;5" gives "A", "" and "5", and an empty text gives one empty piece.
    std::vector<std::string> split(const std::string& s, char sep)
    {
        std::vector<std::string> out;
        std::string::size_type start = 0;
        for (;;) {
            const auto at = s.find(sep, start);
            out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
            if (at == std::string::npos)
                return out;
            start = at + 1;
        }
    }

    int number(const std::string& key, const std::string& v)
    {
        int n = 0;
        const auto t = trim(v);
        // from_chars skips no blanks, hence the trim. It stops at the first character that does
        // not fit, so "12x" leaves p short of the end and is rejected, as are an empty text and a
        // number too big for int.
        const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
        if (ec != std::errc() || p != t.data() + t.size())
            throw std::runtime_error(key + ": not a number: " + v);
        return n;
    }

} // namespace

void setOption(Description& d, const std::string& key, const std::string& value)
{
    if (key == "hostname")
        d.hostname = value;
    else if (key == "gamename")
        d.gamename = value;
    else if (key == "gamever")
        d.gamever = value;
    else if (key == "hostport")
        d.hostport = value;
    else if (key == "island")
        d.island = value;
    else if (key == "mission")
        d.mission = value;
    else if (key == "maxplayers")
        d.maxplayers = value;
    else if (key == "numplayers")
        d.numplayers = value;
    else if (key == "gamemode")
        d.gamemode = value;
    else if (key == "mod")
        d.mod = value;
    else if (key == "state")
        d.state = value;
    else if (key == "platform")
        d.platform = value;
    else if (key == "password")
        d.password = value;
    else if (key == "equalModRequired")
        d.equalModRequired = value;
    else if (key == "player") {
        const auto f = split(value, ';');
        // Fields left out keep the defaults of Player: "Ann;West" has score and deaths "0". A
        // field given but empty, as in "Ann;West;", replaces the default with an empty text.
        Player p;
        p.name = f[0];
        if (f.size() > 1)
            p.team = f[1];
        if (f.size() > 2)
            p.score = f[2];
        if (f.size() > 3)
            p.deaths = f[3];
        d.players.push_back(p);
    } else if (key == "players") {
        // A number of generated players: "Player1".."PlayerN".
        const int n = number(key, value);
        for (int i = 1; i <= n; ++i)
            d.players.push_back({ "Player" + std::to_string(i), "West", std::to_string(i), "0" });
    } else if (key == "cycle") {
        // A new cycle replaces the earlier one, while player entries add up.
        d.cycle.clear();
        for (const auto& item : split(value, ',')) {
            const auto f = split(trim(item), ':');
            // "14:30:5" is state 14 for 30 seconds with at most 5 players; "14" alone gets 10
            // seconds and all players from the defaults of Step.
            Step s;
            s.state = f[0];
            if (f.size() > 1)
                s.seconds = number(key, f[1]);
            if (f.size() > 2)
                s.players = number(key, f[2]);
            // stepAt takes a remainder by the total length of the cycle, which must not be zero.
            if (s.seconds <= 0)
                throw std::runtime_error("cycle: a step must last at least one second");
            d.cycle.push_back(s);
        }
    } else if (key == "mode") {
        if (value == "normal")
            d.mode = Mode::Normal;
        else if (value == "silent")
            d.mode = Mode::Silent;
        else if (value == "late")
            d.mode = Mode::Late;
        else if (value == "garbage")
            d.mode = Mode::Garbage;
        else if (value == "oversize")
            d.mode = Mode::Oversize;
        else
            throw std::runtime_error("mode: one of normal, silent, late, garbage, oversize: " + value);
    } else if (key == "delay")
        d.delayMs = number(key, value);
    else if (key == "oversize")
        d.oversizeBytes = number(key, value);
    else
        throw std::runtime_error("unknown setting: " + key);
}

void readDescription(const std::string& text, Description& d)
{
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const auto t = trim(line);
        if (t.empty() || t[0] == '#')
            continue;
        // Splits at the first '=', so later ones belong to the value.
        const auto eq = t.find('=');
        if (eq == std::string::npos)
            throw std::runtime_error("line " + std::to_string(lineNo) + ": expected key=value");
        try {
            // Values keep their inner blanks; only the line's ends are trimmed.
            setOption(d, trim(t.substr(0, eq)), t.substr(eq + 1));
        } catch (const std::runtime_error& e) {
            // setOption does not know the line, so its number is put before the message here.
            // Settings from earlier lines stay applied.
            throw std::runtime_error("line " + std::to_string(lineNo) + ": " + e.what());
        }
    }
}

Step stepAt(const Description& d, long long elapsedMs)
{
    if (d.cycle.empty())
        return { d.state, 0, -1 };
    long long total = 0;
    for (const auto& s : d.cycle)
        total += s.seconds * 1000LL;
    // Wraps the time into one round of the cycle. With steps of 10 and 30 seconds, 55000 ms
    // becomes 15000; taking off the first step's 10000 leaves 5000, which falls in the second.
    long long at = elapsedMs % total;
    for (const auto& s : d.cycle) {
        if (at < s.seconds * 1000LL)
            return s;
        at -= s.seconds * 1000LL;
    }
    return d.cycle.back();
}

std::string buildReply(const Description& d, const Step& step, int queryId)
{
    std::size_t shown = d.players.size();
    // The step can only lower the count: with 8 listed players, 3 shows the first 3 and 20 still
    // shows 8.
    if (step.players >= 0 && static_cast<std::size_t>(step.players) < shown)
        shown = static_cast<std::size_t>(step.players);

    std::string r;
    auto add = [&r](const std::string& key, const std::string& value) {
        r += '\\';
        r += key;
        r += '\\';
        r += value;
    };
    // The order of an Operation Flashpoint server's reply; clients read values by position.
    add("gamename", d.gamename);
    add("gamever", d.gamever);
    add("groupid", "261");
    add("hostname", d.hostname);
    add("hostport", d.hostport);
    add("mapname", d.island);
    add("gametype", d.mission);
    // A numplayers that is set changes only the number reported, not how many player entries
    // follow.
    add("numplayers", d.numplayers.empty() ? std::to_string(shown) : d.numplayers);
    add("maxplayers", d.maxplayers);
    add("gamemode", d.gamemode);
    add("timelimit", "0");
    add("param1", "0");
    add("param2", "0");
    add("currentVersion", "196");
    add("requiredVersion", "196");
    add("mod", d.mod);
    add("equalModRequired", d.equalModRequired);
    add("password", d.password);
    add("gstate", step.state);
    add("impl", "sockets");
    add("platform", d.platform);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& p = d.players[i];
        const auto n = std::to_string(i);
        add("player_" + n, p.name);
        add("team_" + n, p.team);
        add("score_" + n, p.score);
        add("deaths_" + n, p.deaths);
    }
    // The closing backslash leaves this key with an empty value, so the reply to query 5 ends in
    // \final\\queryid\5.1.
    r += "\\final\\";
    add("queryid", std::to_string(queryId) + ".1");
    return r;
}

std::optional<Reply> replyFor(const Description& d, const Step& step, int queryId)
{
    switch (d.mode) {
    case Mode::Silent:
        return std::nullopt;
    case Mode::Garbage:
        return Reply { garbage(queryId) };
    case Mode::Oversize: {
        std::string reply = buildReply(d, step, queryId);
        // A reply that is already long enough goes out unpadded. Otherwise the filler goes in
        // before the last byte: 400 bytes with oversizeBytes 9000 get 8600 'x' at index 399, and
        // the reply keeps its final character.
        if (static_cast<int>(reply.size()) < d.oversizeBytes)
            reply.insert(reply.size() - 1, static_cast<std::size_t>(d.oversizeBytes) - reply.size(), 'x');
        return Reply { reply };
    }
    case Mode::Late:
        return Reply { buildReply(d, step, queryId), d.delayMs };
    case Mode::Normal:
        break;
    }
    return Reply { buildReply(d, step, queryId) };
}

std::string garbage(int queryId)
{
    std::string g;
    unsigned x = 2463534242u + static_cast<unsigned>(queryId);
    for (int i = 0; i < 96; ++i) {
        // Three shift-and-xor steps make the next state from the last one, so equal query numbers
        // give equal bytes. A state of zero would stay zero for ever.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const char c = static_cast<char>(x & 0xff);
        g += c == '\\' ? '/' : c;
    }
    return g;
}

socklen_t socketAddress(const std::string& text, int port, sockaddr_storage& addr)
{
    addr = {};
    auto* in = reinterpret_cast<sockaddr_in*>(&addr);
    if (inet_pton(AF_INET, text.c_str(), &in->sin_addr) == 1) {
        in->sin_family = AF_INET;
        in->sin_port = htons(static_cast<uint16_t>(port));
        return sizeof(sockaddr_in);
    }
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&addr);
    if (inet_pton(AF_INET6, text.c_str(), &in6->sin6_addr) == 1) {
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(static_cast<uint16_t>(port));
        return sizeof(sockaddr_in6);
    }
    return 0;
}

bool isLoopback(const sockaddr_storage& a)
{
    if (a.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&a);
        return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    }
    if (a.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&a);
        return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
    }
    return false;
}

// Signal 0 delivers nothing and only tests for the process. A failure with EPERM means that it
// exists but may not be signalled, so ESRCH alone counts as gone.
bool processGone(long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

} // namespace responder
