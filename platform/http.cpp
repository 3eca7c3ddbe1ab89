// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/http.h"

#include "platform/errors.h"

#include <curl/curl.h>

#include <memory>

namespace platform {

namespace {

struct Transfer {
    std::string body;
    const std::function<bool(std::uint64_t, std::uint64_t)>* progress = nullptr;
    bool cancelled = false;
};

std::size_t onData(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    t->body.append(data, size * count);
    return size * count;
}

int onProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    if (*t->progress && !(*t->progress)(static_cast<std::uint64_t>(received), static_cast<std::uint64_t>(total))) {
        t->cancelled = true;
        return 1;
    }
    return 0;
}

void initOnce()
{
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

std::string reasonPhrase(long status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return status < 500 ? "Client Error" : "Server Error";
    }
}

} // namespace

HttpResponse CurlHttpClient::get(const std::string& url, const HttpOptions& options,
                                 const std::function<bool(std::uint64_t, std::uint64_t)>& progress)
{
    initOnce();
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        throw NetworkError("Cannot start an HTTP request");
    CURL* h = curl.get();

    Transfer transfer;
    transfer.progress = &progress;
    char errorDetail[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never leaves HTTPS: that would drop the certificate check.
    const bool secure = url.size() >= 8 && (url.compare(0, 8, "https://") == 0 || url.compare(0, 8, "HTTPS://") == 0);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, options.caFile.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    if (options.totalTimeoutMs > 0)
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    if (options.lowSpeedLimitBytes > 0 && options.lowSpeedTimeS > 0) {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedLimitBytes);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, options.lowSpeedTimeS);
    }
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorDetail);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, progress ? 0L : 1L);

    CURLcode rc = curl_easy_perform(h);
    if (transfer.cancelled)
        throw NetworkError("cancelled");
    if (rc != CURLE_OK) {
        std::string message = curl_easy_strerror(rc);
        if (errorDetail[0] != '\0')
            message += std::string(": ") + errorDetail;
        throw NetworkError(message);
    }

    HttpResponse response;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    if (response.status >= 400)
        throw NetworkError("HTTP/1.1 " + std::to_string(response.status) + " " + reasonPhrase(response.status));
    response.body = std::move(transfer.body);
    return response;
}

} // namespace platform
