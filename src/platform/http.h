// HTTP GET for text and images, run off the main thread. The request object is
// polled from the main thread (a timed routine waits on isDone()); the body is
// complete and safe to read once isDone() is true.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

namespace ink {

struct HttpOptions {
    size_t maxBodyBytes = 8u << 20;  // larger bodies are refused
    double timeoutSeconds = 10;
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
    std::string url_;
    HttpResponse response_;
    std::atomic<bool> done_{false};
};

// Starts a GET of an http:// or https:// address; any other scheme fails at once.
std::shared_ptr<HttpRequest> httpGet(const std::string& url, const HttpOptions& options = {});

}  // namespace ink
