// SPDX-License-Identifier: GPL-3.0-or-later
// A loopback HTTPS server for tests: a certificate authority and a server certificate
// (localhost, 127.0.0.1) made at start, routes set by the test, a port chosen by the system.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testutil {

struct HttpsRoute {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    int delayMs = 0; // wait this long before answering
    std::size_t stallAfter = std::string::npos; // send this many body bytes, then ...
    int stallMs = 0; // ... stop sending for this long
    std::string location; // a Location header (redirects)
    // A generated body, `body` repeated: without end and without a length (chunked) when
    // endless, else declaredLength bytes under that Content-Length. trickleBytes set: that
    // many bytes every trickleEveryMs. overrun: all of `body` at once, whatever the length says.
    bool endless = false;
    std::uint64_t declaredLength = 0;
    std::size_t trickleBytes = 0;
    int trickleEveryMs = 0;
    bool overrun = false;
};

struct HttpsRequest {
    std::string method;
    std::string path; // without the query
    std::string target; // path and query as sent
    std::string body;
    std::string accept; // the Accept header
    std::string userAgent; // the User-Agent header
};

class HttpsServer {
public:
    // Throws std::runtime_error when it cannot start.
    HttpsServer();
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    int port() const { return port_; }
    // "https://127.0.0.1:<port>/"; localhost works too (the certificate names both).
    std::string baseUrl() const;
    std::string url(const std::string& path) const; // path with or without a leading "/"
    // The PEM file of the authority that signed the server certificate.
    const std::string& caFile() const { return caFile_; }
    // The PEM file of an authority that signed nothing here: trusting it must not be enough.
    const std::string& otherCaFile() const { return otherCaFile_; }

    // Unknown paths answer 404. Paths are matched exactly, without the query.
    void setRoute(const std::string& path, HttpsRoute route);
    void setBody(const std::string& path, std::string body, int status = 200);
    // Answers after hanging for ms milliseconds (the server stops hanging when it is destroyed).
    void setHanging(const std::string& path, int ms, std::string body = {});
    void removeRoute(const std::string& path);

    std::vector<HttpsRequest> requests() const;
    int hits(const std::string& path) const;
    // Bytes of generated bodies sent so far.
    std::uint64_t generatedBytesSent() const { return generatedSent_; }

private:
    struct Impl;
    friend struct Impl;
    HttpsRoute routeFor(const std::string& path) const;
    bool sleepUnlessStopping(int ms) const;

    std::unique_ptr<Impl> impl_;
    std::string dir_;
    std::string caFile_;
    std::string otherCaFile_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, HttpsRoute> routes_;
    std::vector<HttpsRequest> requests_;
    std::atomic<bool> stopping_ { false };
    std::atomic<std::uint64_t> generatedSent_ { 0 };
    std::thread thread_;
};

} // namespace testutil
