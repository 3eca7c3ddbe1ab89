// SPDX-License-Identifier: GPL-3.0-or-later
// HTTP(S) GET with certificate validation and bounded waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// The bound of a small text (a version, a file list, the shoutbox board).
inline constexpr std::uint64_t kSmallBodyLimit = std::uint64_t { 1024 } * 1024;

// Sent with every request.
inline constexpr const char* kHttpAccept = "text/html, */*";
inline constexpr const char* kHttpUserAgent = "Mozilla/3.0 (compatible; Indy Library)";

struct HttpOptions {
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000; // 0: no total limit (downloads use the low-speed abort)
    long lowSpeedLimitBytes = 1; // abort when slower than this many bytes a second ...
    long lowSpeedTimeS = 30; // ... for this long
    // A longer body fails the request, whether the server declares it or keeps on sending.
    std::uint64_t maxBodyBytes = kSmallBodyLimit;
    std::string caFile; // an additional certificate authority file (PEM); empty: system CAs
};

struct HttpResponse {
    long status = 0;
    std::string body;
};

using HttpProgress = std::function<bool(std::uint64_t received, std::uint64_t total)>;
// Takes the body piece by piece as it arrives; throwing ends the request with that error.
using HttpSink = std::function<void(const char* data, std::size_t size)>;

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Throws NetworkError on any failure, an HTTP status of 400 or more and a body over
    // options.maxBodyBytes included.
    // progress(received, total) may return false to cancel (NetworkError "cancelled").
    virtual HttpResponse get(
        const std::string& url, const HttpOptions& options, const HttpProgress& progress = {})
        = 0;
    // The same, with the body handed to sink as it arrives instead of kept in the response,
    // so a large download needs no memory of its size. The body of an error status never
    // reaches the sink. This default fetches the whole body first.
    virtual HttpResponse getInto(const std::string& url, const HttpOptions& options, const HttpSink& sink,
        const HttpProgress& progress = {});
};

class CurlHttpClient : public HttpClient {
public:
    HttpResponse get(
        const std::string& url, const HttpOptions& options, const HttpProgress& progress = {}) override;
    HttpResponse getInto(const std::string& url, const HttpOptions& options, const HttpSink& sink,
        const HttpProgress& progress = {}) override;
};

} // namespace platform
