// SPDX-License-Identifier: GPL-3.0-or-later
// HTTP(S) GET with certificate validation and bounded waits.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

struct HttpOptions {
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000; // 0: no total limit (downloads use the low-speed abort)
    long lowSpeedLimitBytes = 1; // abort when slower than this ...
    long lowSpeedTimeS = 30;     // ... for this long
    std::string caFile;          // an additional certificate authority file (PEM); empty: system CAs
};

struct HttpResponse {
    long status = 0;
    std::string body;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Throws NetworkError on any failure, an HTTP status of 400 or more included.
    // progress(received, total) may return false to cancel (NetworkError "cancelled").
    virtual HttpResponse get(const std::string& url, const HttpOptions& options,
                             const std::function<bool(std::uint64_t, std::uint64_t)>& progress = {})
        = 0;
};

class CurlHttpClient : public HttpClient {
public:
    HttpResponse get(const std::string& url, const HttpOptions& options,
                     const std::function<bool(std::uint64_t, std::uint64_t)>& progress = {}) override;
};

} // namespace platform
