// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/http.h"

#include "platform/errors.h"

#include <QString>
#include <curl/curl.h>
#include <dlfcn.h>

#include <exception>
#include <memory>

namespace platform {

namespace {

    struct Transfer {
        std::string body;
        const HttpSink* sink = nullptr; // null: the body is kept
        const HttpProgress* progress = nullptr;
        std::uint64_t limit = 0;
        std::uint64_t received = 0;
        CURL* handle = nullptr;
        CURLcode (*getinfo)(CURL*, CURLINFO, ...) = nullptr;
        long errorStatus = 0; // an HTTP error status seen before its body
        bool cancelled = false;
        bool tooLarge = false;
        std::exception_ptr sinkFailure;
    };

    std::size_t onData(char* data, std::size_t size, std::size_t count, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        if (t->received == 0) {
            // The body of an error status is a page about the error, not the file asked for.
            long status = 0;
            t->getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
            if (status >= 400) {
                t->errorStatus = status;
                return 0;
            }
        }
        if (t->limit > 0 && n > t->limit - t->received) {
            t->tooLarge = true;
            return 0;
        }
        t->received += n;
        if (!t->sink) {
            t->body.append(data, n);
            return n;
        }
        try {
            (*t->sink)(data, n);
        } catch (...) {
            t->sinkFailure = std::current_exception();
            return 0;
        }
        return n;
    }

    int onProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t /*uploadTotal*/,
        curl_off_t /*uploaded*/)
    {
        auto* t = static_cast<Transfer*>(user);
        if (*t->progress
            && !(*t->progress)(static_cast<std::uint64_t>(received), static_cast<std::uint64_t>(total))) {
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
        curl_slist* (*slist_append)(curl_slist*, const char*);
        void (*slist_free_all)(curl_slist*);
    };

    template <class F> bool bindSymbol(void* lib, const char* name, F& f)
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
            static Curl c {};
            const bool bound = bindSymbol(lib, "curl_global_init", c.global_init)
                && bindSymbol(lib, "curl_easy_init", c.easy_init)
                && bindSymbol(lib, "curl_easy_cleanup", c.easy_cleanup)
                && bindSymbol(lib, "curl_easy_setopt", c.easy_setopt)
                && bindSymbol(lib, "curl_easy_perform", c.easy_perform)
                && bindSymbol(lib, "curl_easy_getinfo", c.easy_getinfo)
                && bindSymbol(lib, "curl_easy_strerror", c.easy_strerror)
                && bindSymbol(lib, "curl_slist_append", c.slist_append)
                && bindSymbol(lib, "curl_slist_free_all", c.slist_free_all);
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
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 410:
            return "Gone";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return status < 500 ? "Client Error" : "Server Error";
        }
    }

    std::string tooLargeMessage(std::uint64_t limit)
    {
        return "The answer is larger than " + std::to_string(limit) + " bytes";
    }

    std::string statusMessage(long status)
    {
        return "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status);
    }

    HttpResponse perform(const std::string& url, const HttpOptions& options, const HttpSink* sink,
        const HttpProgress& progress)
    {
        const Curl& api = curlApi();
        std::unique_ptr<CURL, void (*)(CURL*)> curl(api.easy_init(), api.easy_cleanup);
        if (!curl)
            throw NetworkError("Cannot start an HTTP request");
        CURL* h = curl.get();

        Transfer transfer;
        transfer.sink = sink;
        transfer.progress = &progress;
        transfer.limit = options.maxBodyBytes;
        transfer.handle = h;
        transfer.getinfo = api.easy_getinfo;
        char errorDetail[CURL_ERROR_SIZE] = {};

        curl_slist* rawHeaders = api.slist_append(nullptr, (std::string("Accept: ") + kHttpAccept).c_str());
        std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(rawHeaders, api.slist_free_all);
        if (!headers)
            throw NetworkError("Cannot start an HTTP request");

        api.easy_setopt(h, CURLOPT_URL, url.c_str());
        api.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        // A redirect never leaves HTTPS: that would drop the certificate check.
        // The scheme is compared without regard to case, as libcurl reads it ("Https://" is HTTPS).
        const bool secure = url.size() >= 8
            && QString::fromLatin1(url.data(), 8).compare(QStringLiteral("https://"), Qt::CaseInsensitive)
                == 0;
        api.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        api.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        api.easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
        api.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        api.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.caFile.empty())
            api.easy_setopt(h, CURLOPT_CAINFO, options.caFile.c_str());
        api.easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
        api.easy_setopt(h, CURLOPT_USERAGENT, kHttpUserAgent);
        api.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
        if (options.totalTimeoutMs > 0)
            api.easy_setopt(h, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
        if (options.lowSpeedLimitBytes > 0 && options.lowSpeedTimeS > 0) {
            api.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedLimitBytes);
            api.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, options.lowSpeedTimeS);
        }
        // A declared length over the bound fails before any of the body is read.
        if (options.maxBodyBytes > 0)
            api.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
        api.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        api.easy_setopt(h, CURLOPT_ERRORBUFFER, errorDetail);
        api.easy_setopt(h, CURLOPT_WRITEFUNCTION, onData);
        api.easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
        api.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
        api.easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
        api.easy_setopt(h, CURLOPT_NOPROGRESS, progress ? 0L : 1L);

        CURLcode rc = api.easy_perform(h);
        if (transfer.sinkFailure)
            std::rethrow_exception(transfer.sinkFailure);
        if (transfer.cancelled)
            throw NetworkError("cancelled");
        if (transfer.errorStatus != 0)
            throw NetworkError(statusMessage(transfer.errorStatus));
        if (transfer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
            throw NetworkError(tooLargeMessage(options.maxBodyBytes));
        if (rc != CURLE_OK) {
            std::string message = api.easy_strerror(rc);
            if (errorDetail[0] != '\0')
                message += std::string(": ") + errorDetail;
            throw NetworkError(message);
        }

        HttpResponse response;
        api.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
        if (response.status >= 400)
            throw NetworkError(statusMessage(response.status));
        response.body = std::move(transfer.body);
        return response;
    }

} // namespace

HttpResponse HttpClient::getInto(
    const std::string& url, const HttpOptions& options, const HttpSink& sink, const HttpProgress& progress)
{
    HttpResponse response = get(url, options, progress);
    sink(response.body.data(), response.body.size());
    response.body.clear();
    return response;
}

HttpResponse CurlHttpClient::get(
    const std::string& url, const HttpOptions& options, const HttpProgress& progress)
{
    return perform(url, options, nullptr, progress);
}

HttpResponse CurlHttpClient::getInto(
    const std::string& url, const HttpOptions& options, const HttpSink& sink, const HttpProgress& progress)
{
    return perform(url, options, &sink, progress);
}

} // namespace platform
