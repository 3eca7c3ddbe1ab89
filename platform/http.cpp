// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/http.h"

#include "platform/errors.h"

#include <QString>
#include <curl/curl.h>
#include <dlfcn.h>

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

// libcurl and the two dozen libraries it needs are loaded on the first request, not at program
// start: most runs of the launcher make none, and loading them is a fifth of its start-up.
struct Curl {
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
};

template <class F>
bool bindSymbol(void* lib, const char* name, F& f)
{
    f = reinterpret_cast<F>(dlsym(lib, name));
    return f != nullptr;
}

const Curl& curlApi()
{
    static const Curl* api = []() -> const Curl* {
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return nullptr;
        static Curl c{};
        const bool bound = bindSymbol(lib, "curl_global_init", c.global_init)
                           && bindSymbol(lib, "curl_easy_init", c.easy_init)
                           && bindSymbol(lib, "curl_easy_cleanup", c.easy_cleanup)
                           && bindSymbol(lib, "curl_easy_setopt", c.easy_setopt)
                           && bindSymbol(lib, "curl_easy_perform", c.easy_perform)
                           && bindSymbol(lib, "curl_easy_getinfo", c.easy_getinfo)
                           && bindSymbol(lib, "curl_easy_strerror", c.easy_strerror);
        if (!bound)
            return nullptr;
        c.global_init(CURL_GLOBAL_DEFAULT);
        return &c;
    }();
    if (!api)
        throw NetworkError("Cannot load the HTTP library libcurl.so.4");
    return *api;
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
    const Curl& api = curlApi();
    std::unique_ptr<CURL, void (*)(CURL*)> curl(api.easy_init(), api.easy_cleanup);
    if (!curl)
        throw NetworkError("Cannot start an HTTP request");
    CURL* h = curl.get();

    Transfer transfer;
    transfer.progress = &progress;
    char errorDetail[CURL_ERROR_SIZE] = {};

    api.easy_setopt(h, CURLOPT_URL, url.c_str());
    api.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never leaves HTTPS: that would drop the certificate check.
    // The scheme is compared without regard to case, as libcurl reads it ("Https://" is HTTPS).
    const bool secure = url.size() >= 8
        && QString::fromLatin1(url.data(), 8).compare(QStringLiteral("https://"), Qt::CaseInsensitive) == 0;
    api.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    api.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    api.easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    api.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    api.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty())
        api.easy_setopt(h, CURLOPT_CAINFO, options.caFile.c_str());
    api.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    if (options.totalTimeoutMs > 0)
        api.easy_setopt(h, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    if (options.lowSpeedLimitBytes > 0 && options.lowSpeedTimeS > 0) {
        api.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedLimitBytes);
        api.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, options.lowSpeedTimeS);
    }
    api.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(h, CURLOPT_ERRORBUFFER, errorDetail);
    api.easy_setopt(h, CURLOPT_WRITEFUNCTION, onData);
    api.easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    api.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    api.easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    api.easy_setopt(h, CURLOPT_NOPROGRESS, progress ? 0L : 1L);

    CURLcode rc = api.easy_perform(h);
    if (transfer.cancelled)
        throw NetworkError("cancelled");
    if (rc != CURLE_OK) {
        std::string message = api.easy_strerror(rc);
        if (errorDetail[0] != '\0')
            message += std::string(": ") + errorDetail;
        throw NetworkError(message);
    }

    HttpResponse response;
    api.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    if (response.status >= 400)
        throw NetworkError("HTTP/1.1 " + std::to_string(response.status) + " " + reasonPhrase(response.status));
    response.body = std::move(transfer.body);
    return response;
}

} // namespace platform
