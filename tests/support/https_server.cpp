// SPDX-License-Identifier: GPL-3.0-or-later
#include "https_server.h"

#include <httplib.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace testutil {

namespace {

    // Builds a throwaway certificate chain, then serves scripted HTTPS answers from a background
    // thread. The constructor makes the keys, certificates and PEM files, registers one handler
    // for GET and POST, binds and starts listening. For each request the handler logs it, takes a
    // copy of the matching route, and answers with a fixed body, a stalling one or a generated
    // one. Waits set by a route poll stopping_, which the destructor sets first so that the join
    // need not sit them out.
    struct KeyFree {
        void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    };
    struct CertFree {
        void operator()(X509* c) const { X509_free(c); }
    };
    using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
    using Cert = std::unique_ptr<X509, CertFree>;

    [[noreturn]] void fail(const char* what)
    {
        throw std::runtime_error(std::string("test HTTPS server: ") + what);
    }

    Key makeKey()
    {
        Key key(EVP_EC_gen("P-256"));
        if (!key)
            fail("cannot make a key");
        return key;
    }

    void addExtension(X509* cert, X509V3_CTX* ctx, int nid, const char* value)
    {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value);
        if (!ext)
            fail("cannot make a certificate extension");
        // The certificate takes a copy, so ext still belongs to this function and is freed below.
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }

    // A certificate for key, signed by issuer (self-signed when issuer is null).
    Cert makeCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial)
    {
        Cert cert(X509_new());
        X509* x = cert.get();
        // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 7L * 24 * 3600);
        X509_set_pubkey(x, key);
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(
            name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
        X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);

        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, issuer ? issuer : x, x, nullptr, nullptr, 0);
        // Order matters here. "hash" digests the public key set above, and "keyid:always" below
        // copies the key identifier from the issuer, which has one because this line also runs for
        // an authority.
        addExtension(x, &ctx, NID_subject_key_identifier, "hash");
        if (issuer) {
            addExtension(x, &ctx, NID_basic_constraints, "critical,CA:FALSE");
            addExtension(x, &ctx, NID_key_usage, "critical,digitalSignature,keyEncipherment");
            addExtension(x, &ctx, NID_ext_key_usage, "serverAuth");
            addExtension(x, &ctx, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
            addExtension(x, &ctx, NID_authority_key_identifier, "keyid:always");
        } else {
            addExtension(x, &ctx, NID_basic_constraints, "critical,CA:TRUE");
            addExtension(x, &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
        }
        // Signing comes last because the signature covers all the fields and extensions set before
        // it. Without an issuer key the certificate signs itself with its own key.
        if (X509_sign(x, issuerKey ? issuerKey : key, EVP_sha256()) == 0)
            fail("cannot sign a certificate");
        return cert;
    }

    void writePem(const std::string& file, X509* cert)
    {
        FILE* f = std::fopen(file.c_str(), "w");
        if (!f)
            fail("cannot write the CA file");
        PEM_write_X509(f, cert);
        std::fclose(f);
    }

} // namespace

// Keeps the httplib and OpenSSL types out of the header. As a nested struct it may use the private
// members of HttpsServer, which serveGenerated does.
struct HttpsServer::Impl {
    Key caKey, serverKey;
    Cert caCert, serverCert;
    std::unique_ptr<httplib::SSLServer> server;
    static void serveGenerated(HttpsServer& self, const HttpsRoute& route, httplib::Response& res);
};

HttpsServer::HttpsServer()
    : impl_(std::make_unique<Impl>())
{
    // mkdtemp overwrites the six X characters in place, so it needs a writable string, not a
    // constant.
    std::string templ = (std::filesystem::temp_directory_path() / "zarn-https-XXXXXX").string();
    if (!mkdtemp(templ.data()))
        fail("cannot make a temporary folder");
    dir_ = templ;

    impl_->caKey = makeKey();
    impl_->caCert = makeCert(impl_->caKey.get(), "Zarn Test CA", nullptr, nullptr, 1);
    impl_->serverKey = makeKey();
    impl_->serverCert
        = makeCert(impl_->serverKey.get(), "localhost", impl_->caCert.get(), impl_->caKey.get(), 2);
    // This authority's key is dropped when the constructor ends; only its certificate lives on, as
    // a file.
    Key otherKey = makeKey();
    Cert otherCa = makeCert(otherKey.get(), "Zarn Other CA", nullptr, nullptr, 3);
    caFile_ = dir_ + "/ca.pem";
    otherCaFile_ = dir_ + "/other-ca.pem";
    writePem(caFile_, impl_->caCert.get());
    writePem(otherCaFile_, otherCa.get());

    impl_->server = std::make_unique<httplib::SSLServer>(impl_->serverCert.get(), impl_->serverKey.get());
    httplib::SSLServer& server = *impl_->server;
    if (!server.is_valid())
        fail("cannot set up TLS");

    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        {
            // The lock covers only the log entry. It must be released before routeFor, which takes
            // the same non-recursive mutex, and a delayed answer must not block setRoute or
            // requests().
            std::lock_guard<std::mutex> lock(mutex_);
            std::string target = req.target.empty() ? req.path : req.target;
            requests_.push_back({ req.method, req.path, target, req.body, req.get_header_value("Accept"),
                req.get_header_value("User-Agent") });
        }
        HttpsRoute route = routeFor(req.path);
        if (route.delayMs > 0 && !sleepUnlessStopping(route.delayMs))
            return;
        res.status = route.status;
        if (!route.location.empty())
            res.set_header("Location", route.location);
        if (route.endless || route.declaredLength > 0) {
            Impl::serveGenerated(*this, route, res);
            return;
        }
        // A stall counts only when it falls inside the body. With a 10-byte body, stallAfter 10 or
        // more sends everything at once.
        if (route.stallAfter == std::string::npos || route.stallAfter >= route.body.size()) {
            res.set_content(route.body, route.contentType.c_str());
            return;
        }
        // The provider runs after this handler has returned, so it shares ownership of the body
        // and holds its own copy of the route; references to these locals would dangle.
        auto body = std::make_shared<std::string>(route.body);
        res.set_content_provider(body->size(), route.contentType.c_str(),
            [this, body, route](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                // With a 10-byte body and stallAfter 4, the first call sends bytes 0 to 3. The
                // next call comes with offset 4, waits stallMs and sends the other 6. Returning
                // false breaks off the answer.
                if (offset < route.stallAfter) {
                    std::size_t n = std::min(length, route.stallAfter - offset);
                    return sink.write(body->data() + offset, n);
                }
                if (offset == route.stallAfter && !sleepUnlessStopping(route.stallMs))
                    return false;
                return sink.write(body->data() + offset, length);
            });
    };
    server.Get(".*", handler);
    server.Post(".*", handler);
    // One request per connection, so no idle kept-alive connection lingers when the server stops.
    server.set_keep_alive_max_count(1);

    // Binding happens before the thread starts, so the port is known and a failure can be thrown
    // from here.
    port_ = server.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        fail("cannot bind to 127.0.0.1");
    thread_ = std::thread([&server] { server.listen_after_bind(); });
    // Waits up to about a second (500 times 2 ms) for the listening loop to run.
    for (int i = 0; i < 500 && !server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

HttpsServer::~HttpsServer()
{
    // Must come before stop and join: a handler in a long delay or stall sees the flag and
    // returns.
    stopping_ = true;
    impl_->server->stop();
    if (thread_.joinable())
        thread_.join();
    impl_->server.reset();
    std::error_code ec;
    // The error_code overload reports a failed removal instead of throwing out of the destructor.
    std::filesystem::remove_all(dir_, ec);
}

void HttpsServer::Impl::serveGenerated(HttpsServer& self, const HttpsRoute& route, httplib::Response& res)
{
    auto pattern = std::make_shared<std::string>();
    const std::string unit = route.body.empty() ? std::string("x") : route.body;
    // Repeats whole units until there are at least 16384 bytes: a 3-byte body is repeated 5462
    // times, giving 16386. An empty body becomes "x", since appending nothing would never end this
    // loop.
    while (pattern->size() < 16384)
        *pattern += unit;
    const std::size_t piece = route.trickleBytes > 0 ? route.trickleBytes : pattern->size();
    auto send
        = [&self, pattern, piece, route](std::size_t offset, std::size_t room, httplib::DataSink& sink) {
              // The first piece goes out at once; the pause comes before each later one.
              if (route.trickleBytes > 0 && offset > 0 && !self.sleepUnlessStopping(route.trickleEveryMs))
                  return false;
              if (self.stopping_)
                  return false;
              // Ignores room on purpose: with declaredLength 4 and a 10-byte body, all 10 bytes go
              // out in the first call.
              if (route.overrun && offset == 0) {
                  self.generatedSent_ += route.body.size();
                  return sink.write(route.body.data(), route.body.size());
              }
              // The smallest limit wins: with trickleBytes 5 and 3 bytes of room left, 3 are sent,
              // so the declared length is not exceeded.
              const std::size_t n = std::min({ piece, room, pattern->size() });
              self.generatedSent_ += n;
              return sink.write(pattern->data(), n);
          };
    if (route.endless) {
        res.set_chunked_content_provider(
            route.contentType.c_str(), [send](std::size_t offset, httplib::DataSink& sink) {
                // A chunked body has no remaining length, so the largest value stands in for room
                // and the piece size decides.
                return send(offset, std::string::npos, sink);
            });
    } else {
        res.set_content_provider(
            static_cast<std::size_t>(route.declaredLength), route.contentType.c_str(), send);
    }
}

std::string HttpsServer::baseUrl() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

std::string HttpsServer::url(const std::string& path) const
{
    // The base already ends in a slash, so a leading one is cut: "/a" and "a" give the same URL.
    return baseUrl() + (path.rfind('/', 0) == 0 ? path.substr(1) : path);
}

void HttpsServer::setRoute(const std::string& path, HttpsRoute route)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Request paths begin with a slash, so the key gets one if it has none. An existing route for
    // the path is replaced.
    routes_[path.rfind('/', 0) == 0 ? path : "/" + path] = std::move(route);
}

void HttpsServer::setBody(const std::string& path, std::string body, int status)
{
    HttpsRoute r;
    r.body = std::move(body);
    r.status = status;
    setRoute(path, std::move(r));
}

void HttpsServer::setHanging(const std::string& path, int ms, std::string body)
{
    HttpsRoute r;
    r.body = std::move(body);
    r.delayMs = ms;
    setRoute(path, std::move(r));
}

void HttpsServer::removeRoute(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    routes_.erase(path.rfind('/', 0) == 0 ? path : "/" + path);
}

std::vector<HttpsRequest> HttpsServer::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy made under the lock, so the caller can walk it while new requests arrive.
    return requests_;
}

int HttpsServer::hits(const std::string& path) const
{
    // Uses the same slash rule as setRoute. Requests answered with 404 count too, because the
    // handler logs before it looks up the route.
    const std::string p = path.rfind('/', 0) == 0 ? path : "/" + path;
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const HttpsRequest& r : requests_)
        n += r.path == p ? 1 : 0;
    return n;
}

// Returns a copy, so changing or removing a route does not disturb an answer already under way.
HttpsRoute HttpsServer::routeFor(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = routes_.find(path);
    if (it != routes_.end())
        return it->second;
    HttpsRoute missing;
    missing.status = 404;
    missing.body = "not found";
    return missing;
}

// Sleeps in 5 ms steps to notice stopping_ soon. True means the full time passed, at once for
// zero; false tells the caller to give up the answer.
bool HttpsServer::sleepUnlessStopping(int ms) const
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (stopping_)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace testutil
