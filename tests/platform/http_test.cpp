// SPDX-License-Identifier: GPL-3.0-or-later
#include "https_server.h"
#include "platform/errors.h"
#include "platform/http.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>

using platform::CurlHttpClient;
using platform::HttpOptions;

namespace {

// Options that accept the certificate of the test server. The short time limits keep a request
// that gets stuck from holding up the run, and tests about other limits change a copy.
HttpOptions trusting(const testutil::HttpsServer& server)
{
    HttpOptions o;
    o.caFile = server.caFile();
    o.connectTimeoutMs = 2000;
    o.totalTimeoutMs = 5000;
    return o;
}

// Turns a failed request into its message so that tests can compare texts. A request that succeeds
// gives "no failure", and an exception of another type is not caught and fails the test.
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
    // The body is there to show that the status decides: an answer of 410 is a failure although it
    // has content.
    server.setBody("/gone", "bye", 410);
    server.setBody("/ok", "fine");
    EXPECT_EQ(failureOf(server.url("missing.txt"), trusting(server)), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(failureOf(server.url("gone"), trusting(server)), "HTTP/1.1 410 Gone");

    // Without a CA file the test server's issuer is unknown, and the message has to name the
    // certificate. Only the CA differs from the working options, so nothing else can cause the
    // failure.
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
    // The first request and at most five redirects make six hits.
    EXPECT_LE(server.hits("/loop"), 6);

    // leaving HTTPS would drop the certificate check
    testutil::HttpsRoute downgrade;
    downgrade.status = 301;
    // The address has the same host and port and differs in its scheme only. The text "not
    // supported" shows that the scheme was refused, not that a plain request was tried and failed.
    downgrade.location = "http://127.0.0.1:" + std::to_string(server.port()) + "/final";
    server.setRoute("/plain", downgrade);
    EXPECT_NE(failureOf(server.url("plain"), trusting(server)).find("not supported"), std::string::npos)
        << failureOf(server.url("plain"), trusting(server));
    // also when the address spells its scheme in mixed case
    const std::string mixed = "Https" + server.url("plain").substr(5);
    EXPECT_NE(failureOf(mixed, trusting(server)).find("not supported"), std::string::npos)
        << failureOf(mixed, trusting(server));
}

TEST(Http, AHangingServerEndsByTheTimeOut)
{
    testutil::HttpsServer server;
    server.setHanging("/version.txt", 3000, "late");
    HttpOptions o = trusting(server);
    // The limit of 300 ms is far below the 3000 ms the server waits, and the bound of 2500 ms
    // below leaves a slow machine some time while still proving that the answer was not awaited.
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
    // The server sends 1000 of the 65536 bytes and then pauses for four seconds, so the connection
    // is up and data has begun to flow when it stalls.
    stall.stallAfter = 1000;
    stall.stallMs = 4000;
    server.setRoute("/big.zip", stall);
    HttpOptions o = trusting(server);
    // Zero takes the overall limit out of play, so that the low speed rule has to end the request.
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
    platform::HttpResponse r = CurlHttpClient().get(
        server.url("file.bin"), trusting(server), [&](std::uint64_t received, std::uint64_t total) {
            // The count may stay the same between two reports but must not go back.
            EXPECT_GE(received, lastReceived);
            lastReceived = received;
            lastTotal = total;
            ++calls;
            return true;
        });
    EXPECT_EQ(r.body, body);
    EXPECT_GT(calls, 0);
    // The last report has to be the complete one, with received and total both at 307200 bytes.
    EXPECT_EQ(lastReceived, body.size());
    EXPECT_EQ(lastTotal, body.size());

    // This callback answers true while nothing has arrived and false from the first bytes on, so
    // the request is cancelled in the middle of the body.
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
        // The server lives only in this block. Once it is gone its port is known and nothing of
        // the test listens there any more.
        testutil::HttpsServer server;
        port = server.port();
    }
    // No CA file is needed, since the connection is refused before a certificate could be looked
    // at.
    HttpOptions o;
    o.connectTimeoutMs = 1000;
    std::string failure = failureOf("https://127.0.0.1:" + std::to_string(port) + "/version.txt", o);
    EXPECT_NE(failure.find("connect"), std::string::npos) << failure;
}

TEST(Http, EveryRequestSendsTheSameAcceptAndUserAgent)
{
    testutil::HttpsServer server;
    server.setBody("/a", "a");
    CurlHttpClient().get(server.url("a"), trusting(server));
    // The second way to make a request is called as well, since both must send the same headers.
    // The sink drops the data.
    CurlHttpClient().getInto(server.url("a"), trusting(server), [](const char*, std::size_t) {});
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.accept, "text/html, */*");
        EXPECT_EQ(r.userAgent, "Mozilla/3.0 (compatible; Indy Library)");
    }
}

TEST(Http, BodiesAreBounded)
{
    testutil::HttpsServer server;
    testutil::HttpsRoute endless;
    endless.endless = true;
    server.setRoute("/endless", endless);
    testutil::HttpsRoute huge; // 8 GiB declared
    // The ULL suffix matters: 8 << 30 does not fit an int of 32 bits.
    huge.declaredLength = 8ULL << 30;
    server.setRoute("/huge", huge);
    testutil::HttpsRoute overrun; // says 10 bytes, sends 100,000
    overrun.body = std::string(100000, 'o');
    overrun.declaredLength = 10;
    overrun.overrun = true;
    server.setRoute("/overrun", overrun);
    // A body of exactly the limit, to show further down that the bound itself is still allowed.
    server.setBody("/exact", std::string(platform::kSmallBodyLimit, 'e'));

    const HttpOptions small = trusting(server); // the default bound: 1 MiB
    EXPECT_EQ(failureOf(server.url("endless"), small), "The answer is larger than 1048576 bytes");
    EXPECT_EQ(failureOf(server.url("huge"), small), "The answer is larger than 1048576 bytes");
    // The declared length alone fails the request: the client takes no body bytes of it.
    std::uint64_t received = 0;
    // The callback returns true each time, so the exception cannot come from a cancelled request.
    // It records the largest count reported.
    EXPECT_THROW(CurlHttpClient().get(server.url("huge"), small,
                     [&received](std::uint64_t got, std::uint64_t) {
                         received = std::max(received, got);
                         return true;
                     }),
        platform::NetworkError);
    // A quarter of the limit is 262144 bytes. A client that read on until the bound was passed
    // would have reported far more.
    EXPECT_LT(received, platform::kSmallBodyLimit / 4);
    // The declared length ends the body, so the 99990 bytes after the tenth do not become part of
    // it and do not make the request fail.
    EXPECT_EQ(CurlHttpClient().get(server.url("overrun"), small).body, std::string(10, 'o'));
    EXPECT_EQ(CurlHttpClient().get(server.url("exact"), small).body.size(), platform::kSmallBodyLimit);

    // A download into a sink has a bound of its own.
    HttpOptions file = trusting(server);
    file.totalTimeoutMs = 0;
    // Three MiB are 3145728 bytes, the number the message has to show. The value differs from the
    // default so that the two bounds can be told apart.
    file.maxBodyBytes = 3 * 1024 * 1024;
    std::uint64_t sunk = 0;
    try {
        CurlHttpClient().getInto(server.url("endless"), file, [&](const char*, std::size_t n) { sunk += n; });
        FAIL() << "an endless body ended";
    } catch (const platform::NetworkError& e) {
        EXPECT_STREQ(e.what(), "The answer is larger than 3145728 bytes");
    }
    // The sink must not get a byte beyond the bound. More than two MiB must have reached it, which
    // shows that the larger bound was in force and not the default of one MiB.
    EXPECT_LE(sunk, file.maxBodyBytes);
    EXPECT_GT(sunk, 2u * 1024 * 1024);
}

TEST(Http, ADownloadGoesToTheSinkAsItArrives)
{
    testutil::HttpsServer server;
    std::string body;
    // The numbers make each part of the body different, so a piece that is lost, repeated or out
    // of order changes the result. A body of one repeated letter would hide a swap.
    for (int i = 0; i < 40000; ++i)
        body += std::to_string(i) + ",";
    server.setBody("/file.bin", body);
    server.setBody("/error", "an error page", 503);

    std::string sunk;
    int pieces = 0;
    const platform::HttpResponse r = CurlHttpClient().getInto(
        server.url("file.bin"), trusting(server), [&](const char* data, std::size_t n) {
            sunk.append(data, n);
            ++pieces;
        });
    EXPECT_EQ(sunk, body);
    // More than one piece shows that the data was handed on while it arrived and not collected
    // first.
    EXPECT_GT(pieces, 1);
    EXPECT_EQ(r.status, 200);
    // The sink has the data, so the response carries only the status and no second copy of the
    // body.
    EXPECT_TRUE(r.body.empty());

    // Emptied so that the check after the request sees only what the error answer may have
    // written.
    sunk.clear();
    try {
        CurlHttpClient().getInto(
            server.url("error"), trusting(server), [&](const char* d, std::size_t n) { sunk.append(d, n); });
        FAIL() << "no failure";
    } catch (const platform::NetworkError& e) {
        EXPECT_STREQ(e.what(), "HTTP/1.1 503 Service Unavailable");
    }
    EXPECT_EQ(sunk, "") << "the error page is not the file";

    // A sink that fails (a full disk) ends the request with its own error.
    EXPECT_THROW(CurlHttpClient().getInto(server.url("file.bin"), trusting(server),
                     [](const char*, std::size_t) { throw platform::IoError("disk full"); }),
        platform::IoError);
}

TEST(Http, ATrickleEndsByTheLowSpeedBound)
{
    testutil::HttpsServer server;
    testutil::HttpsRoute trickle; // 20 bytes a second of a 100 MB body
    // The large declared length keeps the body far from finished, so the server goes on sending
    // for as long as the client listens.
    trickle.declaredLength = 100ULL * 1000 * 1000;
    trickle.trickleBytes = 2;
    trickle.trickleEveryMs = 100;
    server.setRoute("/slow.rar", trickle);
    HttpOptions o = trusting(server);
    o.totalTimeoutMs = 0;
    // Zero lifts the size bound. With the default of one MiB the declared 100 MB alone would fail
    // the request, before its speed could matter.
    o.maxBodyBytes = 0;
    // Two bytes each 100 ms are about 20 bytes a second, well below 1024. Data keeps coming, so a
    // rule that waited for complete silence would not end this request.
    o.lowSpeedLimitBytes = 1024;
    o.lowSpeedTimeS = 1;
    std::uint64_t sunk = 0;
    try {
        CurlHttpClient().getInto(server.url("slow.rar"), o, [&](const char*, std::size_t n) { sunk += n; });
        FAIL() << "the trickle never ended";
    } catch (const platform::NetworkError& e) {
        EXPECT_NE(std::string(e.what()).find("too slow"), std::string::npos) << e.what();
    }
    // At 20 bytes a second, 1000 bytes take about 50 seconds, so a smaller count shows that the
    // request ended well before that.
    EXPECT_LT(sunk, 1000u);
}
