// HTTP GET for text and images, run off the main thread. The request object is
// polled from the main thread (a timed routine waits on isDone()); the body is
// complete and safe to read once isDone() is true.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ink {

struct HttpOptions {
    size_t maxBodyBytes = 8u << 20;  // larger bodies are refused
    double timeoutSeconds = 10;      // for the whole exchange: connect, headers, body, redirects
    int maxRedirects = 5;
    // When set, the only certificate authorities trusted for https (a PEM file);
    // otherwise the system's.
    std::string trustedCertFile;
};

struct HttpResponse {
    int status = 0;     // HTTP status; 0 when no answer came
    std::string body;   // text, or the raw bytes of an image
    std::string error;  // why it failed, empty on success
    bool ok() const { return error.empty() && status >= 200 && status < 300; }
};

class HttpRequest {
  public:
    bool isDone() const { return done_.load(std::memory_order_acquire); }
    // Only meaningful once isDone().
    const HttpResponse& response() const { return response_; }
    const std::string& url() const { return url_; }

  private:
    friend std::shared_ptr<HttpRequest> httpGet(const std::string& url, const HttpOptions& options);
    friend class HttpWorkers;
    void finish(HttpResponse response) {
        response_ = std::move(response);
        done_.store(true, std::memory_order_release);
    }
    std::string url_;
    HttpOptions options_;
    HttpResponse response_;
    std::atomic<bool> done_{false};
};

// Starts a GET of an http:// or https:// address; any other scheme, or a malformed
// address, fails at once (isDone() is already true). While a GET of the same address
// with the same options is in flight, that request is handed back instead of a new one.
// Redirects go only to https, or to the same host over the same scheme.
std::shared_ptr<HttpRequest> httpGet(const std::string& url, const HttpOptions& options = {});

// The address as it may be logged: its query and fragment can carry keys.
std::string addressForLog(std::string_view url);

// An http(s) address split for a request.
struct HttpUrl {
    std::string scheme;  // "http" or "https"
    std::string host;    // without brackets for IPv6
    int port = 0;        // the scheme's default when the address names none
    std::string target;  // path and query, at least "/"; bytes outside ASCII percent-encoded
};

// Splits an address; nullopt with `error` filled for another scheme, user names,
// white space or control characters, a bad host or port.
std::optional<HttpUrl> parseHttpUrl(std::string_view url, std::string* error = nullptr);

}  // namespace ink
