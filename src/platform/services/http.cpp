/*
 * Runs HTTP GETs on up to four worker threads and hands the results back through a polled request
 * object. A valid address goes from httpGet to submit, which queues it or joins an identical
 * request in flight; a worker then follows redirects in perform, with one fetchOnce per hop, and
 * finish publishes the response. A watchdog thread stops clients that run past their deadline. The
 * queue, the in-flight map and the active clients share one mutex, which is released during
 * network work but held whenever a client is stopped, so that the client still exists.
 */
#include "platform/services/http.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace ink {

namespace {

using Clock = std::chrono::steady_clock;

// The returned nullopt converts to any optional type, so a parser can report and leave in one
// statement. A null error pointer just discards the text.
std::nullopt_t fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return std::nullopt;
}

bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Checks characters only. Bytes outside ASCII are refused, so an international name has to arrive
// in its ASCII form.
bool validHostName(std::string_view host) {
    if (host.empty()) return false;
    for (char c : host)
        if (!isAsciiAlnum(c) && c != '-' && c != '.' && c != '_') return false;
    return true;
}

// The dot admits an embedded IPv4 tail; a zone suffix is refused because '%' is not in the set.
bool validIpv6Literal(std::string_view host) {
    if (host.empty()) return false;
    for (char c : host)
        if (!isHexDigit(c) && c != ':' && c != '.') return false;
    return true;
}

// "é", the bytes C3 A9, becomes "%C3%A9". An existing '%' is copied as it is, so escapes already
// present are not encoded twice.
std::string percentEncodeNonAscii(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    // The bytes must be unsigned: with a signed char, those from 0x80 up would be negative and
    // pass for ASCII.
    for (unsigned char c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// "host", "host:port" or "[v6]:port", leaving out the scheme's default port.
std::string authorityOf(const HttpUrl& u) {
    // A colon in the host can only mean IPv6, since validHostName refuses it. For https, port 443
    // is left out and port 8443 is appended as ":8443".
    std::string host = u.host.find(':') != std::string::npos ? "[" + u.host + "]" : u.host;
    int defaultPort = u.scheme == "https" ? 443 : 80;
    return u.port == defaultPort ? host : host + ":" + std::to_string(u.port);
}

// A plain answer can be forged by anyone on the way, so it may send us on only to https
// (which proves its host) or back to the host it came from; https never drops to http.
bool redirectAllowed(const HttpUrl& from, const HttpUrl& to) {
    // The parser keeps the host as it was written, so letter case is evened out here. Ports are
    // not compared: the same host on another port counts as the same host.
    return to.scheme == "https" || (to.scheme == from.scheme && lowerAscii(to.host) == lowerAscii(from.host));
}

// 300 and 304 are not followed; perform reports them as a plain status error.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<HttpUrl> resolveRedirect(const HttpUrl& base, const std::string& location, std::string* error) {
    std::string origin = base.scheme + "://" + authorityOf(base);
    // Must be tested before the single slash, which would match too and turn the new host into a
    // path.
    if (location.rfind("//", 0) == 0) return parseHttpUrl(base.scheme + ":" + location, error);
    if (location.rfind("/", 0) == 0) return parseHttpUrl(origin + location, error);
    // A colon counts as the end of a scheme only when it comes before any slash, '?' or '#', so
    // "a/b:c" is still a relative path.
    size_t first = location.find_first_of(":/?#");
    if (first != std::string::npos && location[first] == ':') return parseHttpUrl(location, error);
    // A path relative to the current one's folder.
    std::string path = base.target.substr(0, base.target.find('?'));
    // From "/a/b.png?x=1" the query is cut first, then the last name: "/a/" plus "c.png" gives
    // "/a/c.png". The query has to go first because it may hold slashes of its own.
    return parseHttpUrl(origin + path.substr(0, path.rfind('/') + 1) + location, error);
}

std::optional<uint64_t> declaredLength(const httplib::Response& res) {
    if (!res.has_header("Content-Length")) return std::nullopt;
    std::string text = res.get_header_value("Content-Length");
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole value must be a number that fits. Otherwise the length counts as undeclared, and
    // the limit is enforced only while the body arrives.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string describe(httplib::Error e, const HttpUrl& u) {
    static constexpr std::pair<httplib::Error, const char*> kTexts[] = {
        {httplib::Error::Connection, "could not connect to "},
        {httplib::Error::ConnectionTimeout, "timed out connecting to "},
        {httplib::Error::Read, "connection broken while reading the answer from "},
        {httplib::Error::Write, "connection broken while sending the request to "},
        {httplib::Error::SSLConnection, "TLS handshake failed with "},
        {httplib::Error::SSLLoadingCerts, "cannot load the trusted certificates for "},
        {httplib::Error::SSLServerVerification, "certificate not trusted for "},
        {httplib::Error::Compression, "cannot decompress the answer from "},
        {httplib::Error::Canceled, "request cancelled to "},
    };
    for (auto& [error, text] : kTexts)
        if (error == e) return text + authorityOf(u);
    // Errors without a text above fall back to the library's own name. Messages name host and port
    // only, so path and query stay out of them.
    return "request to " + authorityOf(u) + " failed (" + httplib::to_string(e) + ")";
}

std::chrono::microseconds toDuration(double seconds) {
    // Negative time-outs become zero, which makes fetchOnce report a time-out before it connects.
    return std::chrono::microseconds(static_cast<long long>(std::max(0.0, seconds) * 1e6));
}

constexpr char kClosing[] = "cancelled: the game is closing";

}  // namespace

std::optional<HttpUrl> parseHttpUrl(std::string_view url, std::string* error) {
    // Line breaks are among the refused bytes; in the target they would end the request line
    // early. The unsigned type keeps bytes from 0x80 up out of this test.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f)
            return fail(error, "the address contains white space or a control character");
    size_t sep = url.find("://");
    if (sep == std::string_view::npos) return fail(error, "not an http or https address");
    HttpUrl u;
    u.scheme = lowerAscii(url.substr(0, sep));
    if (u.scheme != "http" && u.scheme != "https")
        return fail(error, "unsupported scheme \"" + u.scheme + "\" (only http and https)");

    std::string_view rest = url.substr(sep + 3);
    size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view tail =
        authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
    // Only the part before the path is searched, so an '@' in a path or query is fine.
    if (authority.find('@') != std::string_view::npos)
        return fail(error, "addresses with a user name are not supported");

    std::string_view host = authority, portText;
    bool hasPort = false;
    // Brackets are handled first because an IPv6 host contains colons itself, and the split at the
    // first colon below would cut it apart.
    if (!authority.empty() && authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return fail(error, "unclosed IPv6 host");
        host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return fail(error, "unexpected text after the IPv6 host");
            portText = after.substr(1);
            hasPort = true;
        }
        if (!validIpv6Literal(host)) return fail(error, "bad IPv6 host \"" + std::string(host) + "\"");
    } else {
        size_t colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            portText = authority.substr(colon + 1);
            hasPort = true;
        }
        if (host.empty()) return fail(error, "the address has no host");
        if (!validHostName(host)) return fail(error, "bad host name \"" + std::string(host) + "\"");
    }
    u.host = std::string(host);

    u.port = u.scheme == "https" ? 443 : 80;
    if (hasPort) {
        int port = 0;
        auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // Each test catches a different input: "host:" has empty text, a huge number sets ec,
        // "80x" stops before the end, and 0 or 70000 parse but lie out of range.
        if (portText.empty() || ec != std::errc() || end != portText.data() + portText.size() || port < 1 ||
            port > 65535)
            return fail(error, "bad port \"" + std::string(portText) + "\"");
        u.port = port;
    }

    std::string_view target = tail.substr(0, tail.find('#'));
    u.target = percentEncodeNonAscii(target);
    // A request line needs a path. For "?q=1#top" the fragment has been dropped above, and the
    // slash added here gives "/?q=1".
    if (u.target.empty() || u.target.front() == '?') u.target.insert(0, "/");
    return u;
}

// The threads that run requests. Created on first use; at exit it cancels what
// is in flight and joins every thread, so no worker outlives the statics it uses.
class HttpWorkers {
  public:
    // Built by the first valid request, so a game that makes none starts no threads. The
    // destructor is registered once the constructor has finished, which the OpenSSL call there
    // relies on.
    static HttpWorkers& instance() {
        static HttpWorkers workers;
        return workers;
    }

    // Queues the request, or hands back the one in flight under the same key.
    std::shared_ptr<HttpRequest> submit(std::shared_ptr<HttpRequest> request, const std::string& key) {
        std::unique_lock lock(mutex_);
        if (stopping_) {
            lock.unlock();
            // Finished at once, because no worker may be left to do it and a poller would wait for
            // ever.
            request->finish({0, {}, kClosing});
            return request;
        }
        // The map holds weak pointers, so an entry counts only while its request is alive. The
        // queue or a worker keeps it alive until it is finished, even if the caller lets go.
        if (auto it = inFlight_.find(key); it != inFlight_.end())
            if (auto running = it->second.lock()) return running;
        inFlight_[key] = request;
        queue_.push_back({std::move(request), key});
        // Threads are added only when more jobs wait than workers are idle. With one idle worker
        // the first job starts none; a second queued before that worker wakes makes 2 > 1 and
        // starts one, up to four.
        if (queue_.size() > idle_ && threads_.size() < kMaxThreads) threads_.emplace_back([this] { run(); });
        if (!watchdog_.joinable()) watchdog_ = std::thread([this] { watch(); });
        wake_.notify_one();
        // request was moved into the queue, so the result is copied from there, before the lock is
        // released and a worker can pop it.
        return queue_.back().request;
    }

    ~HttpWorkers() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            stop_.store(true);
            // Stopping the sockets wakes workers blocked on the network. The lock keeps each
            // client in the map alive meanwhile.
            for (auto& [client, deadline] : active_) client->stop();
        }
        wake_.notify_all();
        watchWake_.notify_all();
        // Joined after the lock is released, since the workers need it to leave. submit adds no
        // threads once stopping_ is set, so the list cannot change under this loop.
        for (auto& t : threads_) t.join();
        if (watchdog_.joinable()) watchdog_.join();
    }

  private:
    static constexpr size_t kMaxThreads = 4;
    static constexpr auto kWatchTick = std::chrono::milliseconds(20);

    // The result of one hop. A redirect comes back with an empty error, so perform can tell it
    // from a failure.
    struct Fetched {
        int status = 0;
        std::string body;
        std::string location;
        std::string error;
    };

    HttpWorkers() {
        // OpenSSL's exit handler must run after our destructor, so it is registered first.
        OPENSSL_init_ssl(0, nullptr);
        // A peer closing the connection mid-write is an error for the request, not the end of the game.
        std::signal(SIGPIPE, SIG_IGN);
    }

    struct Queued {
        std::shared_ptr<HttpRequest> request;
        std::string key;
    };

    void run() {
        for (;;) {
            Queued job;
            {
                std::unique_lock lock(mutex_);
                ++idle_;
                // The wait releases the lock, and idle_ changes only while it is held, so submit
                // sees a matching count and queue.
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                --idle_;
                // An empty queue here means shutdown. Jobs still waiting are taken first:
                // fetchOnce refuses them as closing, so their pollers see an end too.
                if (queue_.empty()) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            HttpResponse response = perform(job.request->url_, job.request->options_);
            {
                std::lock_guard lock(mutex_);
                auto it = inFlight_.find(job.key);
                // Removed before finish, so a caller who has seen isDone() and asks again gets a
                // new exchange, not the old answer. The comparison spares an entry that belongs to
                // another request.
                if (it != inFlight_.end() && it->second.lock() == job.request) inFlight_.erase(it);
            }
            job.request->finish(std::move(response));
        }
    }

    // The socket time-outs bound each wait, not the exchange: a server that sends a byte
    // now and then would hold a request for ever. Past its deadline a client is stopped,
    // and stopped again until its request gives up (a stop before the socket exists is lost).
    void watch() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            // With nothing to time the watchdog sleeps without ticking. The lock is held from this
            // test until the wait begins, so a client added in between cannot go unnoticed.
            if (active_.empty()) {
                watchWake_.wait(lock);
                continue;
            }
            watchWake_.wait_for(lock, kWatchTick);
            const auto now = Clock::now();
            for (auto& [client, deadline] : active_)
                if (now >= deadline) client->stop();
        }
    }

    HttpResponse perform(const std::string& url, const HttpOptions& options) {
        // One deadline serves every hop: with 10 seconds allowed and 7 spent on the first answer,
        // the redirect target gets the remaining 3.
        const auto deadline = Clock::now() + toDuration(options.timeoutSeconds);
        std::string error;
        auto current = parseHttpUrl(url, &error);
        if (!current) return {0, {}, error};
        for (int redirects = 0;; ++redirects) {
            Fetched f = fetchOnce(*current, options, deadline);
            if (!f.error.empty()) return {f.status, std::move(f.body), std::move(f.error)};
            if (isRedirect(f.status)) {
                std::string status = std::to_string(f.status);
                if (f.location.empty())
                    return {f.status, {}, "HTTP " + status + " redirect without a Location"};
                // With a limit of 5, five redirects are followed and a sixth is the error, so up
                // to six exchanges take place. A limit of 0 refuses the first.
                if (redirects >= options.maxRedirects)
                    return {f.status,
                            {},
                            "too many redirects (more than " + std::to_string(options.maxRedirects) + ")"};
                auto next = resolveRedirect(*current, f.location, &error);
                if (!next) return {f.status, {}, "redirect to a refused address: " + error};
                if (!redirectAllowed(*current, *next))
                    return {f.status,
                            {},
                            "redirect from " + current->scheme + "://" + authorityOf(*current) + " to " +
                                next->scheme + "://" + authorityOf(*next) +
                                " refused (only to https, or to the same host and scheme)"};
                current = std::move(next);
                continue;
            }
            HttpResponse r{f.status, std::move(f.body), {}};
            if (f.status < 200 || f.status >= 300) r.error = "HTTP status " + std::to_string(f.status);
            return r;
        }
    }

    Fetched fetchOnce(const HttpUrl& u, const HttpOptions& options, Clock::time_point deadline) {
        Fetched f;
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            f.error = "timed out";
            return f;
        }

        std::unique_ptr<httplib::ClientImpl> client;
        if (u.scheme == "https") {
            auto tls = std::make_unique<httplib::SSLClient>(u.host, u.port);
            tls->enable_server_certificate_verification(true);
            // An empty path leaves the library's default certificates in use.
            if (!options.trustedCertFile.empty()) tls->set_ca_cert_path(options.trustedCertFile);
            client = std::move(tls);
        } else {
            client = std::make_unique<httplib::ClientImpl>(u.host, u.port);
        }
        if (!client->is_valid()) {
            f.error = "cannot set up a connection to " + authorityOf(u);
            return f;
        }
        // The socket waits a little past the deadline, so a wait cut short by it is known for a time-out.
        auto socketWait = left + std::chrono::milliseconds(100);
        client->set_connection_timeout(socketWait);
        client->set_read_timeout(socketWait);
        client->set_write_timeout(socketWait);
        client->set_keep_alive(false);
        client->set_follow_location(false);  // redirects are followed here, under our limits
        client->set_url_encode(false);       // the target is already encoded

        bool redirecting = false, tooLarge = false, timedOut = false;
        // Runs before the body is read. Returning false ends the exchange and makes the library
        // report an error, so the flags record the real reason for the tests after Get.
        auto onHeaders = [&](const httplib::Response& res) {
            f.status = res.status;
            if (isRedirect(res.status)) {
                f.location = res.get_header_value("Location");
                redirecting = true;
                return false;  // the redirect's own body is of no use
            }
            auto length = declaredLength(res);
            // The limit itself is allowed: with the default of 8388608 bytes, a declared 8388609
            // is refused before any body is read.
            tooLarge = length && *length > options.maxBodyBytes;
            return !tooLarge;
        };
        auto onBody = [&](const char* data, size_t size) {
            if (stop_.load()) return false;
            if (Clock::now() > deadline) {
                timedOut = true;
                return false;
            }
            // Needed besides the header check, because a chunked answer declares no length.
            if (f.body.size() + size > options.maxBodyBytes) {
                tooLarge = true;
                return false;
            }
            f.body.append(data, size);
            return true;
        };
        httplib::Headers headers = {{"Host", authorityOf(u)}, {"User-Agent", "Inkguard/" INKGUARD_VERSION}};

        {
            std::lock_guard lock(mutex_);
            // The destructor sets stopping_ and stops the active clients under this same lock, so
            // a client is either refused here or already in the map when that happens.
            if (stopping_) {
                f.error = kClosing;
                return f;
            }
            active_[client.get()] = deadline;
        }
        watchWake_.notify_one();
        httplib::Result result = client->Get(u.target, headers, onHeaders, onBody);
        {
            std::lock_guard lock(mutex_);
            // Must happen before client is destroyed at the end of this function; the watchdog
            // would otherwise call stop on a dead object.
            active_.erase(client.get());
        }

        // The order decides which reason is reported. Size comes first because the callback has
        // also caused a library error, and a redirect is exempted last for the same cause. A
        // library error past the deadline counts as a time-out, since the watchdog's stop looks
        // like a broken connection.
        if (tooLarge) {
            f.body.clear();
            f.error = "response body is larger than " + std::to_string(options.maxBodyBytes) + " bytes";
        } else if (stop_.load()) {
            f.error = kClosing;
        } else if (timedOut || (result.error() != httplib::Error::Success && Clock::now() >= deadline)) {
            f.error = "timed out waiting for " + authorityOf(u);
        } else if (result.error() != httplib::Error::Success && !redirecting) {
            f.error = describe(result.error(), u);
        }
        return f;
    }

    // Guards the containers, idle_ and stopping_. It is not held during Get or finish.
    std::mutex mutex_;
    // Separate from watchWake_, so that notify_one for a new job wakes a worker and not the
    // watchdog.
    std::condition_variable wake_;
    std::condition_variable watchWake_;
    std::deque<Queued> queue_;
    std::map<std::string, std::weak_ptr<HttpRequest>> inFlight_;  // by address and options
    std::vector<std::thread> threads_;
    std::thread watchdog_;
    std::map<httplib::ClientImpl*, Clock::time_point> active_;  // with their deadlines
    size_t idle_ = 0;
    bool stopping_ = false;
    std::atomic<bool> stop_{false};  // read by the body receivers without the lock
};

std::string addressForLog(std::string_view url) {
    // Without a '?' or '#' the search gives npos, and the whole address is kept.
    return std::string(url.substr(0, url.find_first_of("?#")));
}

std::shared_ptr<HttpRequest> httpGet(const std::string& url, const HttpOptions& options) {
    auto request = std::make_shared<HttpRequest>();
    request->url_ = url;
    request->options_ = options;
    std::string error;
    // Checked here so a bad address fails before the worker pool is touched. It also rules out
    // line breaks in the address, which keeps the first field of the key below distinct from the
    // options.
    if (!parseHttpUrl(url, &error)) {
        request->finish({0, {}, "refused address \"" + addressForLog(url) + "\": " + error});
        return request;
    }
    // Repeated asks (a fetch per level load) share one exchange instead of queueing behind it.
    const std::string key = url + '\n' + std::to_string(options.maxBodyBytes) + '\n' +
                            std::to_string(options.timeoutSeconds) + '\n' +
                            std::to_string(options.maxRedirects) + '\n' + options.trustedCertFile;
    // The key uses the address as written: two that differ only in fragment or host case are
    // fetched separately. The result may be an earlier caller's request, so the object can be
    // shared.
    return HttpWorkers::instance().submit(std::move(request), key);
}

}  // namespace ink
