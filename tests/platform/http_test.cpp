// SPDX-License-Identifier: GPL-3.0-or-later
#include "https_server.h"
#include "platform/errors.h"
#include "platform/http.h"

#include <gtest/gtest.h>

#include <chrono>

using platform::CurlHttpClient;
using platform::HttpOptions;

namespace {

HttpOptions trusting(const testutil::HttpsServer& server)
{
    HttpOptions o;
    o.caFile = server.caFile();
    o.connectTimeoutMs = 2000;
    o.totalTimeoutMs = 5000;
    return o;
}

std::string failureOf(const std::string& url, const HttpOptions& options)
{
    try {
        CurlHttpClient().get(url, options);
    } catch (const platform::NetworkError& e) {
        return e.what();
    }
    return "no failure";
}

} // namespace

TEST(Http, GetsTheBodyOverATrustedCertificate)
{
    testutil::HttpsServer server;
    server.setBody("/update/version.txt", "4.0.5.3\n");
    platform::HttpResponse r = CurlHttpClient().get(server.url("update/version.txt"), trusting(server));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "4.0.5.3\n");

    // the certificate names localhost too
    std::string byName = "https://localhost:" + std::to_string(server.port()) + "/update/version.txt";
    EXPECT_EQ(CurlHttpClient().get(byName, trusting(server)).body, "4.0.5.3\n");
}

TEST(Http, ErrorStatusesAndUntrustedCertificatesFail)
{
    testutil::HttpsServer server;
    server.setBody("/gone", "bye", 410);
    server.setBody("/ok", "fine");
    EXPECT_EQ(failureOf(server.url("missing.txt"), trusting(server)), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(failureOf(server.url("gone"), trusting(server)), "HTTP/1.1 410 Gone");

    HttpOptions systemOnly = trusting(server);
    systemOnly.caFile.clear();
    EXPECT_NE(failureOf(server.url("ok"), systemOnly).find("certificate"), std::string::npos);
    HttpOptions wrongCa = trusting(server);
    wrongCa.caFile = server.otherCaFile();
    EXPECT_NE(failureOf(server.url("ok"), wrongCa), "no failure");
    EXPECT_EQ(server.hits("/ok"), 0); // no request got through the failed handshakes
}

TEST(Http, FollowsRedirectsButNotForever)
{
    testutil::HttpsServer server;
    server.setBody("/final", "arrived");
    testutil::HttpsRoute hop;
    hop.status = 302;
    hop.location = server.url("final");
    server.setRoute("/start", hop);
    EXPECT_EQ(CurlHttpClient().get(server.url("start"), trusting(server)).body, "arrived");

    testutil::HttpsRoute loop;
    loop.status = 302;
    loop.location = server.url("loop");
    server.setRoute("/loop", loop);
    EXPECT_NE(failureOf(server.url("loop"), trusting(server)), "no failure");
    EXPECT_LE(server.hits("/loop"), 6);

    // leaving HTTPS would drop the certificate check
    testutil::HttpsRoute downgrade;
    downgrade.status = 301;
    downgrade.location = "http://127.0.0.1:" + std::to_string(server.port()) + "/final";
    server.setRoute("/plain", downgrade);
    EXPECT_NE(failureOf(server.url("plain"), trusting(server)).find("not supported"), std::string::npos)
        << failureOf(server.url("plain"), trusting(server));
    // also when the address spells its scheme in mixed case
    const std::string mixed = "Https" + server.url("plain").substr(5);
    EXPECT_NE(failureOf(mixed, trusting(server)).find("not supported"), std::string::npos) << failureOf(mixed, trusting(server));
}

TEST(Http, AHangingServerEndsByTheTimeOut)
{
    testutil::HttpsServer server;
    server.setHanging("/version.txt", 3000, "late");
    HttpOptions o = trusting(server);
    o.totalTimeoutMs = 300;
    auto start = std::chrono::steady_clock::now();
    std::string failure = failureOf(server.url("version.txt"), o);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_NE(failure.find("Timeout"), std::string::npos) << failure;
    EXPECT_LT(elapsed, std::chrono::milliseconds(2500));
}

TEST(Http, AStalledDownloadEndsByTheLowSpeedAbort)
{
    testutil::HttpsServer server;
    testutil::HttpsRoute stall;
    stall.body = std::string(64 * 1024, 'z');
    stall.stallAfter = 1000;
    stall.stallMs = 4000;
    server.setRoute("/big.zip", stall);
    HttpOptions o = trusting(server);
    o.totalTimeoutMs = 0;
    // curl measures the speed over the last seconds, so the limit sits above what the first
    // kilobyte gives
    o.lowSpeedLimitBytes = 10000;
    o.lowSpeedTimeS = 1;
    std::string failure = failureOf(server.url("big.zip"), o);
    EXPECT_NE(failure.find("Timeout"), std::string::npos) << failure;
}

TEST(Http, ProgressIsReportedAndCanCancel)
{
    testutil::HttpsServer server;
    const std::string body(300 * 1024, 'p');
    server.setBody("/file.bin", body);
    std::uint64_t lastReceived = 0, lastTotal = 0;
    int calls = 0;
    platform::HttpResponse r = CurlHttpClient().get(server.url("file.bin"), trusting(server),
                                                    [&](std::uint64_t received, std::uint64_t total) {
                                                        EXPECT_GE(received, lastReceived);
                                                        lastReceived = received;
                                                        lastTotal = total;
                                                        ++calls;
                                                        return true;
                                                    });
    EXPECT_EQ(r.body, body);
    EXPECT_GT(calls, 0);
    EXPECT_EQ(lastReceived, body.size());
    EXPECT_EQ(lastTotal, body.size());

    try {
        CurlHttpClient().get(server.url("file.bin"), trusting(server),
                             [](std::uint64_t received, std::uint64_t) { return received == 0; });
        FAIL() << "not cancelled";
    } catch (const platform::NetworkError& e) {
        EXPECT_STREQ(e.what(), "cancelled");
    }
}

TEST(Http, ARefusedConnectionFails)
{
    int port;
    {
        testutil::HttpsServer server;
        port = server.port();
    }
    HttpOptions o;
    o.connectTimeoutMs = 1000;
    std::string failure = failureOf("https://127.0.0.1:" + std::to_string(port) + "/version.txt", o);
    EXPECT_NE(failure.find("connect"), std::string::npos) << failure;
}
