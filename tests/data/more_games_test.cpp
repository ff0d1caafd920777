// The more-games catalogue: the strict list reader, and the download with its icons
// against a local server, through the display lists, the panel and the badge.
#include <httplib.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "../game/gameplay_fixture.h"
#include "data/more_games.h"
#include "platform/render/renderer.h"
#include "platform/services/data_folder.h"
#include "ui/more_game_panel.h"
#include "ui/result_panel.h"

namespace ink {
namespace {

// One entry with a wrong type refuses the whole text, rather than being skipped. Each refusal must
// also give a reason. In contrast, an unknown member and absent link, icon or package members do
// not refuse a list.
TEST(MoreGamesList, RefusesWhatIsNotAListOfGames) {
    struct Case {
        const char* name;
        std::string text;
    };
    std::string tooMany = R"({"infoMoreGame": [)";
    // The loop includes the limit itself, so it writes kMaxMoreGamesEntries + 1 entries, the
    // smallest count that is too many. The comma goes before every entry but the first.
    for (size_t i = 0; i <= kMaxMoreGamesEntries; ++i) tooMany += std::string(i ? "," : "") + "{}";
    tooMany += "]}";
    const Case cases[] = {
        {"not JSON", "<html>"},
        {"no list", R"({"games": []})"},
        {"entry not an object", R"({"infoMoreGame": [3]})"},
        {"index of the wrong type", R"({"infoMoreGame": [{"index": "1"}]})"},
        {"negative index", R"({"infoMoreGame": [{"index": -1}]})"},
        {"link of the wrong type", R"({"infoMoreGame": [{"link": 5}]})"},
        {"too many entries", tooMany},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(GetMoreGame::fromJson(c.text, &why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
    auto good = GetMoreGame::fromJson(R"({"infoMoreGame": [{"index": 4, "nameGame": "Tide", "extra": 1}]})");
    ASSERT_TRUE(good);
    ASSERT_EQ(good->infoMoreGame.size(), 1u);
    EXPECT_EQ(good->infoMoreGame[0].index, 4);
    EXPECT_EQ(good->infoMoreGame[0].nameGame, "Tide");
}

// Serves a list and its icons: two good pictures, one that is not an image.
class MoreGamesServer {
  public:
    // The port is chosen by the system, so parallel runs do not collide. The icon addresses need
    // that port, but the list handler calls base() only when a request arrives, by which time
    // port_ is set.
    explicit MoreGamesServer(std::string png) : png_(std::move(png)) {
        server_.Get("/icon.png", [this](const httplib::Request&, httplib::Response& r) {
            r.set_content(png_, "image/png");
        });
        server_.Get("/broken.png", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("not a picture", "image/png");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        server_.Get("/games.json", [this](const httplib::Request&, httplib::Response& r) {
            auto game = [this](int index, const char* name, const char* package, const char* icon,
                               const char* link) {
                return std::string("{\"index\": ") + std::to_string(index) + ", \"nameGame\": \"" + name +
                       "\", \"packageName\": \"" + package + "\", \"linkIcon\": \"" + base() + icon +
                       "\", \"link\": \"" + link + "\"}";
            };
            // Each entry is there for one rule: 0 has the game's own package name, 1 is good in
            // every way, 2 has an icon that cannot be decoded, and 3 has a good icon but a link
            // that is not a web address.
            r.set_content("{\"infoMoreGame\": [" +
                              game(0, "Us", "com.inkguard.game", "/icon.png", "https://x.test/0") + "," +
                              game(1, "Tide", "com.other.tide", "/icon.png", "https://x.test/1") + "," +
                              game(2, "Broken", "com.other.broken", "/broken.png", "https://x.test/2") + "," +
                              game(3, "Kite", "com.other.kite", "/icon.png", "file:///etc/passwd") + "]}",
                          "application/json");
        });
        // Waiting until the server runs keeps a test from sending a request, or the destructor a
        // stop, before it listens.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    // The listening thread ends only after the stop, so the join must come second. It also ensures
    // that no handler is still using png_ or port_ when the members are destroyed.
    ~MoreGamesServer() {
        server_.stop();
        thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  private:
    std::string png_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Renders an empty draw list, which gives a plain 8 by 8 picture, and passes it through a
// temporary file because savePng writes to a path. EXPECT is used since ASSERT cannot return from
// a function with a result.
std::string smallPng() {
    OffscreenTarget target(8, 8);
    DrawList empty;
    target.render(empty, {0.4f, 0.7f, 0.9f, 1});
    std::string path = std::filesystem::temp_directory_path() / "inkguard-more-games-icon.png";
    EXPECT_TRUE(target.savePng(path));
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::filesystem::remove(path);
    return bytes.str();
}

class MoreGamesTest : public gametest::GameplayTest {
  protected:
    // Frames until the condition holds, waiting in real time for the network.
    bool runUntilReal(const std::function<bool()>& done, double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before each frame, so one that already holds costs no frame. The
        // short sleep gives the server thread time to answer.
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The last frame may have met the condition just as the time ran out.
        return done();
    }
};

TEST_F(MoreGamesTest, TheListLeavesOutOurOwnGameBrokenIconsAndBadgeClicksAndOpensOnlyWebLinks) {
    MoreGamesServer server(smallPng());
    Settings::set("Datacontroller.urlMoreGame", server.base() + "/games.json");
    // Stored before the level starts, so the controller reads game 3 as clicked in an earlier run.
    playerStore().set("savemoregame", R"({"indexClicked":[3]})");
    // Makes the download independent of whether the test machine is online; the last line of the
    // test lifts the override.
    Device::setReachabilityOverride(true);
    ASSERT_TRUE(startLevel(3));
    Datacontroller& dc = *Datacontroller::instance;
    auto iconsIn = [&] {
        int n = 0;
        for (const auto& e : dc.getMoreGame.infoMoreGame) n += e.myTexture != 0;
        // Games 0, 1 and 3 share the good picture, so three textures is the most that can arrive.
        return n == 3;
    };
    ASSERT_TRUE(runUntilReal(iconsIn, 10));
    // The condition is never true, so this runs frames for the full 0.3 s.
    runUntilReal([] { return false; }, 0.3);  // the broken icon has had its chance
    dc.CalculateListMoreGameBegin();
    auto indices = [](const GetMoreGame& list) {
        std::vector<int> out;
        for (const auto& e : list.infoMoreGame) out.push_back(e.index);
        return out;
    };
    // Of 0 to 3, game 0 goes as our own, 2 for lack of a texture and 3 as already clicked, leaving
    // 1. The panel's list skips only the clicked test, so it keeps 1 and 3.
    EXPECT_EQ(indices(dc.moreGameLst), (std::vector<int>{1})) << "not ours, with an icon, not clicked";
    EXPECT_EQ(indices(dc.moreGameLstToComingSoon), (std::vector<int>{1, 3}))
        << "clicked games stay in the panel";

    ResultPanel* result = game().resultPanel.get();
    ASSERT_TRUE(result && result->moreGamePanel && result->moreGameObj);
    MoreGamePanel& panel = *result->moreGamePanel;
    panel.Open();
    EXPECT_TRUE(panel.gameObject()->activeSelf());
    for (size_t i = 0; i < panel.bouderMoreGame.size(); ++i)
        EXPECT_EQ(panel.bouderMoreGame[i]->gameObject()->activeSelf(), i < 2) << "cell " << i;

    Device::clearOpenedUrls();
    // Cell 1 shows the second game of the panel's list, index 3, whose link is a file address.
    panel.bouderMoreGame[1]->BtnClick();
    EXPECT_TRUE(Device::openedUrls().empty()) << "a file address is never opened";

    BouderMoreGame& badge = *result->moreGameObj;
    badge.ShowBadge();
    EXPECT_TRUE(badge.gameObject()->activeSelf());
    badge.BtnMoreGame();
    EXPECT_EQ(Device::openedUrls(), (std::vector<std::string>{"https://x.test/1"}));
    EXPECT_FALSE(badge.gameObject()->activeSelf()) << "every offered game was clicked";
    // Game 1 is appended after 3, and 3 stays a single entry although its cell was clicked again
    // above.
    EXPECT_EQ(playerStore().get("savemoregame"), std::optional<std::string>(R"({"indexClicked":[3,1]})"));
    Device::setReachabilityOverride(std::nullopt);
}

// The bad text is moved under a key of its own and the click record starts empty, so a later save
// cannot overwrite the only copy.
TEST_F(MoreGamesTest, AnUnreadableClickRecordIsKeptAside) {
    playerStore().set("savemoregame", "{broken");
    ASSERT_TRUE(startLevel(3));
    EXPECT_TRUE(Datacontroller::instance->saveMoreGame.indexClicked.empty());
    EXPECT_EQ(playerStore().get("savemoregame.unreadable"), std::optional<std::string>("{broken"));
}

}  // namespace
}  // namespace ink
