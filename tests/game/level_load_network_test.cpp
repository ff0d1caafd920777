// Level loads while the network misbehaves: the remote configuration and the level
// list are fetched from servers that trickle, stall or answer garbage.
#include <gtest/gtest.h>

#include <thread>

#include "analytics/event_controller.h"
#include "game/gameplay_fixture.h"
#include "support/process_stats.h"
#include "support/scripted_http_server.h"

namespace ink {
namespace {

using namespace std::chrono_literals;
using Piece = ScriptedHttpServer::Piece;

class LevelLoadNetworkTest : public gametest::GameplayTest {
  protected:
    // Frames from the scene load until the level is drawable.
    int framesToPlay(int position) {
        EXPECT_TRUE(startLevel(position));
        int frames = 0;
        while (!(GameController::instance && game().state == GameController::STATE::PLAY) && frames < 600) {
            frame();
            ++frames;
        }
        return frames;
    }
};

TEST_F(LevelLoadNetworkTest, HostileServersNeitherDelayThePlayableFrameNorPileUpThreads) {
    struct Case {
        const char* name;
        std::vector<Piece> script;
        bool stalls;  // the exchange is still going when the loads are done
    };
    const Case cases[] = {
        {"trickled headers", {{"HTTP/1.1 200 OK\r\n"}, {"X-Slow: 1\r\n", 20ms}}, true},
        {"trickled body", {{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n{"}, {" ", 20ms}}, true},
        {"garbage", {{"\x16\x03\x01 not http\r\n\r\n"}}, false},
        {"server error", {{"HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n"}}, false},
    };
    addLevel(1, gametest::levelTemplate());
    useCatalogue({1, 1});
    const int quietFrames = framesToPlay(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server(c.script, c.stalls);
        Settings::set(EventController::kRemoteConfigUrlSetting, server.url("/config?key=1"));
        EXPECT_EQ(framesToPlay(1), quietFrames);
        // The stalling exchange is under way before the next loads ask again.
        for (int i = 0; i < 1000 && c.stalls && server.connections == 0; ++i)
            std::this_thread::sleep_for(5ms);
        const int threadsAfterFirstLoad = process_stats::threads();
        for (int load = 0; load < 20; ++load) EXPECT_EQ(framesToPlay(load % 2), quietFrames) << load;
        // The HTTP pool may still grow to its four workers; nothing grows with the loads.
        EXPECT_LE(process_stats::threads(), threadsAfterFirstLoad + 3) << "a thread per level load";
        if (c.stalls) {
            EXPECT_EQ(server.connections, 1) << "one fetch of the address at a time";
        }
        Settings::clear();
    }
}

}  // namespace
}  // namespace ink
