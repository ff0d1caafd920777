#include "platform/services/http.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "support/scripted_http_server.h"

namespace ink {
namespace {

using namespace std::chrono_literals;

const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01", 20);

bool waitDone(const std::shared_ptr<HttpRequest>& r) {
    for (int i = 0; i < 2000 && !r->isDone(); ++i) std::this_thread::sleep_for(5ms);
    return r->isDone();
}

// A gate the server's handlers wait at until the test opens it (or the test ends).
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void release() {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
    void wait() {
        std::unique_lock lock(m);
        cv.wait_for(lock, 5s, [this] { return open; });
    }
};

int closedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

template <class Server>
class Running {
  public:
    explicit Running(Server& s) : server_(s), port_(s.bind_to_any_port("127.0.0.1")) {
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop before the listen loop runs is ignored and the join would never return.
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Running() {
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }

  private:
    Server& server_;
    int port_;
    std::thread thread_;
};

class HttpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello, inklings", "text/plain");
        });
        server.Get("/icon.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kPng, "image/png");
        });
        server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such level", "text/plain");
        });
        auto redirect = [this](const char* path, std::string to) {
            server.Get(path, [to](const httplib::Request&, httplib::Response& res) { res.set_redirect(to); });
        };
        redirect("/moved", "/text");
        server.Get("/moved-far", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(url("/icon.png"));
        });
        redirect("/loop", "/loop");
        redirect("/to-file", "file:///etc/passwd");
        server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(5000, 'x'), "text/plain");
        });
        server.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                static const std::string block(1024, 'y');
                return sink.write(block.data(), block.size());
            });
        });
        server.Get("/halves", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
                if (offset == 0) {
                    sink.write("first half|", 11);
                    firstHalfSent.set_value();
                    gate.wait();
                    return true;
                }
                sink.write("second half", 11);
                sink.done();
                return true;
            });
        });
        server.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            gate.wait();
            res.set_content("late", "text/plain");
        });
        running = std::make_unique<Running<httplib::Server>>(server);
    }
    void TearDown() override {
        gate.release();
        running.reset();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(running->port()) + path;
    }

    httplib::Server server;
    std::unique_ptr<Running<httplib::Server>> running;
    Gate gate;
    std::promise<void> firstHalfSent;
};

TEST_F(HttpTest, TextImageBytesAndRedirectsArriveWhole) {
    struct Case {
        std::string path;
        std::string body;
    } cases[] = {{"/text", "hello, inklings"},
                 {"/icon.png", kPng},
                 {"/moved", "hello, inklings"},
                 {"/moved-far", kPng}};
    for (const auto& c : cases) {
        auto r = httpGet(url(c.path));
        ASSERT_TRUE(waitDone(r)) << c.path;
        EXPECT_TRUE(r->response().ok()) << c.path << ": " << r->response().error;
        EXPECT_EQ(r->response().status, 200) << c.path;
        EXPECT_EQ(r->response().body, c.body) << c.path;
        EXPECT_EQ(r->url(), url(c.path));
    }
}

TEST_F(HttpTest, FailuresKeepTheStatusAndSayWhy) {
    struct Case {
        std::string url;
        int status;
        std::string error;
    } cases[] = {
        {url("/missing"), 404, "HTTP status 404"},
        {"http://127.0.0.1:" + std::to_string(closedPort()) + "/text", 0, "could not connect to 127.0.0.1:"},
        {url("/loop"), 302, "too many redirects"},
        {url("/to-file"), 302, "redirect to a refused address: unsupported scheme \"file\""},
    };
    for (const auto& c : cases) {
        auto r = httpGet(c.url);
        ASSERT_TRUE(waitDone(r)) << c.url;
        EXPECT_FALSE(r->response().ok()) << c.url;
        EXPECT_EQ(r->response().status, c.status) << c.url;
        EXPECT_NE(r->response().error.find(c.error), std::string::npos)
            << c.url << ": " << r->response().error;
    }
}

TEST_F(HttpTest, BodyOverTheLimitIsRefusedWithoutReadingItAll) {
    HttpOptions small;
    small.maxBodyBytes = 1000;
    // One declares its length up front; the other streams without end, so this only finishes if reading
    // stops.
    for (std::string path : {"/big", "/endless"}) {
        auto r = httpGet(url(path), small);
        ASSERT_TRUE(waitDone(r)) << path;
        EXPECT_FALSE(r->response().ok()) << path;
        EXPECT_EQ(r->response().error, "response body is larger than 1000 bytes") << path;
        EXPECT_TRUE(r->response().body.empty()) << path;
    }
    auto fits = httpGet(url("/big"), HttpOptions{.maxBodyBytes = 5000});
    ASSERT_TRUE(waitDone(fits));
    EXPECT_TRUE(fits->response().ok()) << fits->response().error;
}

TEST_F(HttpTest, DoneOnlyOnceTheWholeBodyHasArrived) {
    auto r = httpGet(url("/halves"));
    ASSERT_EQ(firstHalfSent.get_future().wait_for(5s), std::future_status::ready);
    std::this_thread::sleep_for(50ms);  // room for a premature done flag to show
    EXPECT_FALSE(r->isDone());
    gate.release();
    ASSERT_TRUE(waitDone(r));
    EXPECT_EQ(r->response().body, "first half|second half");
}

TEST_F(HttpTest, AbandonedRequestIsFinishedAndFreedByItsWorker) {
    std::weak_ptr<HttpRequest> watch;
    {
        auto r = httpGet(url("/stall"));
        watch = r;
    }
    EXPECT_FALSE(watch.expired());  // the worker still holds it
    gate.release();
    for (int i = 0; i < 1000 && !watch.expired(); ++i) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(watch.expired());
}

TEST_F(HttpTest, SlowServerTimesOut) {
    auto r = httpGet(url("/stall"), HttpOptions{.timeoutSeconds = 0.2});
    ASSERT_TRUE(waitDone(r));
    EXPECT_EQ(r->response().status, 0);
    EXPECT_NE(r->response().error.find("timed out"), std::string::npos) << r->response().error;
}

TEST_F(HttpTest, ExitWithARequestInFlightCancelsItCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto r = httpGet(url("/stall"));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(HttpTest, RepeatedAsksShareTheExchangeInFlight) {
    std::atomic<int> hits{0};
    server.Get("/counted", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        gate.wait();
        res.set_content("once", "text/plain");
    });
    auto first = httpGet(url("/counted"));
    auto second = httpGet(url("/counted"));
    EXPECT_EQ(first, second);
    gate.release();
    ASSERT_TRUE(waitDone(first));
    EXPECT_EQ(second->response().body, "once");
    EXPECT_EQ(hits, 1);
    auto later = httpGet(url("/counted"));  // the first is over: a new exchange
    ASSERT_TRUE(waitDone(later));
    EXPECT_NE(later, first);
    EXPECT_EQ(hits, 2);
}

// Servers that answer badly, slowly or not at all: every request ends, by its deadline at
// the latest, with a reason, and the address in a message never carries its query.
TEST(HttpHostileTest, EveryBadAnswerEndsWithAReason) {
    using Piece = ScriptedHttpServer::Piece;
    const std::string block(64 << 10, 'x');
    struct Case {
        const char* name;
        std::vector<Piece> script;
        bool repeatLast;
        const char* error;  // expected in the reason
    };
    const Case cases[] = {
        {"garbage", {{"SSH-2.0-hello\r\n\r\n"}}, false, "127.0.0.1"},
        {"huge declared body",
         {{"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n"}, {block}},
         true,
         "larger than"},
        {"huge undeclared body",
         {{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"}, {block}},
         true,
         "larger than"},
        {"trickled headers", {{"HTTP/1.1 200 OK\r\n"}, {"X-Slow: 1\r\n", 50ms}}, true, "timed out"},
        {"trickled body",
         {{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n"}, {"y", 50ms}},
         true,
         "timed out"},
        {"server error",
         {{"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\noops"}},
         false,
         "HTTP status 500"},
        {"redirect loop",
         {{"HTTP/1.1 302 Found\r\nLocation: /again?k=1\r\nContent-Length: 0\r\n\r\n"}},
         false,
         "too many redirects"},
        {"redirect to another scheme",
         {{"HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/x\r\nContent-Length: 0\r\n\r\n"}},
         false,
         "redirect to a refused address"},
        {"redirect to another host over http",
         {{"HTTP/1.1 302 Found\r\nLocation: http://localhost:1/x\r\nContent-Length: 0\r\n\r\n"}},
         false,
         "to http://localhost:1 refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server(c.script, c.repeatLast);
        HttpOptions options{.maxBodyBytes = 1u << 20, .timeoutSeconds = 0.5};
        auto r = httpGet(server.url("/config?key=SECRET"), options);
        ASSERT_TRUE(waitDone(r)) << "no deadline held";
        EXPECT_FALSE(r->response().ok());
        EXPECT_NE(r->response().error.find(c.error), std::string::npos) << r->response().error;
        EXPECT_EQ(r->response().error.find("SECRET"), std::string::npos) << r->response().error;
    }
}

TEST(HttpUrlTest, RefusedAddressesAreNamedWithoutTheirQuery) {
    auto r = httpGet("gopher://example.com/list?token=SECRET");
    ASSERT_TRUE(r->isDone());
    EXPECT_NE(r->response().error.find("gopher://example.com/list"), std::string::npos);
    EXPECT_EQ(r->response().error.find("SECRET"), std::string::npos) << r->response().error;
    EXPECT_EQ(addressForLog("https://a.example/p?k=1#f"), "https://a.example/p");
}

TEST(HttpUrlTest, BadAddressesFailAtOnce) {
    struct Case {
        const char* url;
        const char* error;
    } cases[] = {
        {"ftp://127.0.0.1/level.json", "unsupported scheme \"ftp\""},
        {"file:///etc/passwd", "unsupported scheme \"file\""},
        {"javascript:alert(1)", "not an http or https address"},
        {"", "not an http or https address"},
        {"http://", "no host"},
        {"http://:80/", "no host"},
        {"http://127.0.0.1:0/", "bad port"},
        {"http://127.0.0.1:70000/", "bad port"},
        {"http://127.0.0.1:80x/", "bad port"},
        {"http://[::1/", "unclosed IPv6"},
        {"http://user:secret@127.0.0.1/", "user name"},
        {"http://127.0.0.1/a level", "white space"},
        {"http://127.0.0.1/a\r\nHost: evil", "control character"},
        {"http://bad!host/", "bad host name"},
    };
    for (const auto& c : cases) {
        auto r = httpGet(c.url);
        ASSERT_TRUE(r->isDone()) << c.url;
        EXPECT_FALSE(r->response().ok()) << c.url;
        EXPECT_NE(r->response().error.find(c.error), std::string::npos)
            << c.url << ": " << r->response().error;
    }
}

TEST(HttpUrlTest, AddressesSplitIntoSchemeHostPortAndTarget) {
    struct Case {
        const char* url;
        HttpUrl want;
    } cases[] = {
        {"HTTP://Example.com", {"http", "Example.com", 80, "/"}},
        {"https://cdn.example.com/levels/level.json",
         {"https", "cdn.example.com", 443, "/levels/level.json"}},
        {"https://h:8443/p?id=com.x&hl=en#top", {"https", "h", 8443, "/p?id=com.x&hl=en"}},
        {"http://h?x=1", {"http", "h", 80, "/?x=1"}},
        {"http://[::1]:9/x", {"http", "::1", 9, "/x"}},
        {"http://h/caf\xc3\xa9", {"http", "h", 80, "/caf%C3%A9"}},
    };
    for (const auto& c : cases) {
        std::string error;
        auto u = parseHttpUrl(c.url, &error);
        ASSERT_TRUE(u) << c.url << ": " << error;
        EXPECT_EQ(u->scheme, c.want.scheme) << c.url;
        EXPECT_EQ(u->host, c.want.host) << c.url;
        EXPECT_EQ(u->port, c.want.port) << c.url;
        EXPECT_EQ(u->target, c.want.target) << c.url;
    }
}

// A certificate for 127.0.0.1 signed by itself, written where the client can be told to trust it.
struct SelfSigned {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    std::string pemPath =
        (std::filesystem::temp_directory_path() / ("inkguard-test-cert-" + std::to_string(getpid()) + ".pem"))
            .string();
    SelfSigned() {
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
        X509_add_ext(cert, san, -1);
        X509_EXTENSION_free(san);
        X509_sign(cert, key, EVP_sha256());
        FILE* f = std::fopen(pemPath.c_str(), "w");
        PEM_write_X509(f, cert);
        std::fclose(f);
    }
    ~SelfSigned() {
        std::filesystem::remove(pemPath);
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

TEST(HttpsTest, ServerCertificateIsVerified) {
    SelfSigned tls;
    httplib::SSLServer server(tls.cert, tls.key);
    server.Get("/text", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("sealed hello", "text/plain");
    });
    server.Get("/downgrade", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("http://127.0.0.1:1/text");
    });
    Running<httplib::SSLServer> running(server);
    std::string origin = "https://127.0.0.1:" + std::to_string(running.port());
    HttpOptions trust{.trustedCertFile = tls.pemPath};

    auto trusted = httpGet(origin + "/text", trust);
    auto unknown = httpGet(origin + "/text");
    auto downgrade = httpGet(origin + "/downgrade", trust);
    for (auto* r : {&trusted, &unknown, &downgrade}) ASSERT_TRUE(waitDone(*r));
    EXPECT_TRUE(trusted->response().ok()) << trusted->response().error;
    EXPECT_EQ(trusted->response().body, "sealed hello");
    EXPECT_FALSE(unknown->response().ok());
    EXPECT_NE(unknown->response().error.find("certificate not trusted"), std::string::npos)
        << unknown->response().error;
    EXPECT_NE(downgrade->response().error.find("to http://127.0.0.1:1 refused"), std::string::npos)
        << downgrade->response().error;
}

}  // namespace
}  // namespace ink
