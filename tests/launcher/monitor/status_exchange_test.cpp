// SPDX-License-Identifier: GPL-3.0-or-later
// The status exchange over real loopback sockets, against the project's status responder.
#include "forging_server.h"
#include "launcher/monitor/status_query.h"
#include "monitor_responder.h"
#include "platform/errors.h"
#include "platform/udp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using testutil::StatusResponder;

namespace {

// Sends real status queries over loopback and checks the three ways they can end: a reply, an
// empty string or an exception. query() takes the path the launcher takes, where the port is read
// from the server text and is 2303 if none is given; tests that need another port or waiting time
// without that reading call exchange() directly. A responder has to be constructed before the
// query and stay in scope until the query is over, so each test keeps its own as local variables.
std::string query(const std::string& host)
{
    platform::PosixUdpExchange udp;
    return monitor::QueryServerStatus(udp, host, "\\status\\");
}

TEST(StatusExchange, ReplyKeepsTheFieldPositionsOfAGameServer)
{
    StatusResponder server(QStringLiteral("127.0.0.11"),
        { QStringLiteral("hostname=Zarn Test"), QStringLiteral("mission=Attack"),
            QStringLiteral("island=Noe"), QStringLiteral("state=13"), QStringLiteral("player=Alpha;West;5;0"),
            QStringLiteral("player=Bravo;East;2;1"), QStringLiteral("maxplayers=12"),
            QStringLiteral("mod=RES;@ww4") });
    const std::string reply = query("127.0.0.11");
    ASSERT_FALSE(reply.empty());
    // rfind with position 0 tests that the reply starts with this text; the numbered entries
    // checked below depend on that fixed beginning.
    EXPECT_EQ(reply.rfind("\\gamename\\opflashr\\gamever\\1.96\\", 0), 0u);

    monitor::StatusFields f {};
    std::uint8_t answered = 0;
    monitor::SplitStatusReply(reply, f, answered);
    namespace fld = monitor::field;
    EXPECT_EQ(f[fld::version], "1.96");
    EXPECT_EQ(f[fld::hostname], "Zarn Test");
    EXPECT_EQ(f[fld::island], "Noe");
    EXPECT_EQ(f[fld::mission], "Attack");
    EXPECT_EQ(f[fld::players], "2");
    EXPECT_EQ(f[fld::maxPlayers], "12");
    EXPECT_EQ(f[fld::addons], "RES;@ww4");
    EXPECT_EQ(f[fld::state], "13");
    EXPECT_EQ(f[fld::os], "win");
    EXPECT_EQ(f[44], "Alpha");
    // Keys take entries of their own: 45 holds the key team_0 and 46 would hold its value, which
    // is why player values lie two entries apart. Entry 58 is 50 + 8, the fourth value of the
    // second player.
    EXPECT_EQ(f[45], "team_0");
    EXPECT_EQ(f[52], "Bravo");
    EXPECT_EQ(f[58], "1");
    EXPECT_NE(reply.find("\\final\\\\queryid\\1.1"), std::string::npos);
}

TEST(StatusExchange, Ipv6LiteralAndHostName)
{
    StatusResponder v6(QStringLiteral("::1"), { QStringLiteral("hostname=six") });
    EXPECT_NE(query("::1").find("\\hostname\\six\\"), std::string::npos);

    // "localhost" names both loopback forms; a server on the IPv4 one alone is reached (on a
    // port of its own, so that a demo server on 127.0.0.1:2303 is left alone).
    StatusResponder b(QStringLiteral("127.0.0.1"), { QStringLiteral("hostname=named") }, 23303);
    platform::PosixUdpExchange udp;
    EXPECT_NE(
        udp.exchange("localhost", 23303, "\\status\\", 1000).find("\\hostname\\named\\"), std::string::npos);
}

TEST(StatusExchange, SilentOrLateServerGivesEmptyReply)
{
    StatusResponder silent(QStringLiteral("127.0.0.12"), { QStringLiteral("mode=silent") });
    EXPECT_EQ(query("127.0.0.12"), "");
    // The delay of 1300 ms outlasts the one second the query waits, so the reply is sent but no
    // longer counts.
    StatusResponder late(
        QStringLiteral("127.0.0.13"), { QStringLiteral("mode=late"), QStringLiteral("delay=1300") });
    EXPECT_EQ(query("127.0.0.13"), "");
}

TEST(StatusExchange, OnlyTheServerAskedMayAnswer)
{
    // Strangers send first (another address, a second port of the server's own address).
    testutil::ForgingServer server("127.0.0.17", "127.0.0.18");
    platform::PosixUdpExchange udp;
    // The port comes from the forging server, so exchange() is called directly. join() has to
    // follow before the comparison ends the test, so that the server's work is finished.
    const std::string reply = udp.exchange("127.0.0.17", server.port(), "\\status\\", 2000);
    server.join();
    EXPECT_EQ(reply, testutil::ForgingServer::kReal);
}

TEST(StatusExchange, Failures)
{
    // 8193 is one byte more than the largest datagram accepted. It must end in an error and not in
    // a reply cut short.
    StatusResponder big(
        QStringLiteral("127.0.0.15"), { QStringLiteral("mode=oversize"), QStringLiteral("oversize=8193") });
    EXPECT_THROW(query("127.0.0.15"), platform::NetworkError);
    // Names that are no host names fail in the resolver itself, so no name server off this
    // machine is asked; a port out of range is part of the name.
    EXPECT_THROW(query("no such server"), platform::NetworkError);
    EXPECT_THROW(query("127.0.0.15:99999"), platform::NetworkError);
}

TEST(StatusExchange, ServerTextWithAQueryPort)
{
    // A port is split off only where the text leaves no doubt. Several colons without brackets, as
    // in fe80::1:2403, are one address, and with the ports 0 and 65536 or an empty port the whole
    // text stays the host and 2303 is used. Brackets are removed unless something other than a
    // port follows them, as in "[::1]x".
    struct Case {
        const char* text;
        const char* host;
        int port;
    } cases[] = {
        { "127.0.0.1", "127.0.0.1", 2303 },
        { "game.invalid", "game.invalid", 2303 },
        { "127.0.0.1:2403", "127.0.0.1", 2403 },
        { "[::1]:2404", "::1", 2404 },
        { "::1", "::1", 2303 },
        { "fe80::1:2403", "fe80::1:2403", 2303 },
        { "host:0", "host:0", 2303 },
        { "host:65536", "host:65536", 2303 },
        { "host:", "host:", 2303 },
        { ":2403", ":2403", 2303 },
        { "[::1]", "::1", 2303 },
        { "[::1]x", "[::1]x", 2303 },
    };
    for (const Case& c : cases) {
        const monitor::StatusTarget t = monitor::statusTarget(c.text);
        EXPECT_EQ(t.host, c.host) << c.text;
        EXPECT_EQ(t.port, c.port) << c.text;
    }
    StatusResponder four(QStringLiteral("127.0.0.19"), { QStringLiteral("hostname=on 2403") }, 2403);
    EXPECT_NE(query("127.0.0.19:2403").find("\\hostname\\on 2403\\"), std::string::npos);
    // The responder above holds the same address but port 2403, so only the port decides here: the
    // refusal arrives as an exception of its own type instead of an empty reply after the wait.
    EXPECT_THROW(query("127.0.0.19"), platform::PortUnreachableError) << "nothing listens on 2303 there";
    StatusResponder six(QStringLiteral("::1"), { QStringLiteral("hostname=six on 2405") }, 2405);
    EXPECT_NE(query("[::1]:2405").find("\\hostname\\six on 2405\\"), std::string::npos);
}

TEST(StatusExchange, DatagramOfExactlyTheBufferSizeIsAccepted)
{
    StatusResponder edge(
        QStringLiteral("127.0.0.16"), { QStringLiteral("mode=oversize"), QStringLiteral("oversize=8192") });
    EXPECT_EQ(query("127.0.0.16").size(), 8192u);
}

} // namespace
