// An HTTP server on a free local port for tests: answers GET on one path with the
// status and body the test sets. hold() keeps answers back until release(), to stand
// for a slow network.
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace ink {

class LocalHttpServer {
  public:
    explicit LocalHttpServer(std::string path, std::string body = "{}")
        : path_(std::move(path)), body_(std::move(body)) {
        server_.Get(path_, [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            std::unique_lock lock(mutex_);
            released_.wait(lock, [this] { return !held_; });
            res.status = status_;
            res.set_content(body_, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~LocalHttpServer() {
        release();
        server_.stop();
        thread_.join();
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void serve(std::string body, int status = 200) {
        std::lock_guard lock(mutex_);
        body_ = std::move(body);
        status_ = status;
    }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + path_; }

    std::atomic<int> hits{0};  // requests received, answered or held

  private:
    httplib::Server server_;
    std::string path_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    std::string body_;
    int status_ = 200;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace ink
