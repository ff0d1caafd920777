// A TCP server on a free local port that answers every connection with the same
// script of raw bytes, each piece after its own pause: for answers no real HTTP
// server would give (garbage, headers or bodies trickled a byte at a time, a
// redirect anywhere). Connections are answered one after the other on the server's
// one thread, so it adds no threads of its own as clients come and go. Pauses are
// cut short when the server stops.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace ink {

class ScriptedHttpServer {
  public:
    struct Piece {
        std::string bytes;
        std::chrono::milliseconds pauseBefore{0};
    };
    // `repeatLast`: the last piece is sent again and again until the peer or the server gives up.
    ScriptedHttpServer(std::vector<Piece> script, bool repeatLast = false)
        : script_(std::move(script)), repeatLast_(repeatLast) {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listen_, 64);
        socklen_t len = sizeof a;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~ScriptedHttpServer() {
        stop_ = true;
        acceptor_.join();
        close(listen_);
    }
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::atomic<int> connections{0};

  private:
    void acceptLoop() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            int fd = accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            ++connections;
            answer(fd);
        }
    }
    bool pause(std::chrono::milliseconds d) {
        const auto until = std::chrono::steady_clock::now() + d;
        while (!stop_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return !stop_;
    }
    void answer(int fd) {
        drainRequest(fd);
        for (size_t i = 0; i < script_.size(); ++i) {
            const Piece& piece = script_[i];
            do {
                if (!pause(piece.pauseBefore)) break;
                if (send(fd, piece.bytes.data(), piece.bytes.size(), MSG_NOSIGNAL) < 0) {
                    close(fd);
                    return;
                }
            } while (repeatLast_ && i + 1 == script_.size() && !stop_);
        }
        shutdown(fd, SHUT_WR);
        close(fd);
    }
    // Reads what the client sends up to the blank line ending its request.
    void drainRequest(int fd) {
        std::string seen;
        char buf[512];
        while (!stop_ && seen.find("\r\n\r\n") == std::string::npos) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            seen.append(buf, static_cast<size_t>(n));
        }
    }

    std::vector<Piece> script_;
    bool repeatLast_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
};

}  // namespace ink
