#include "platform/services/analytics_kit.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include <filesystem>
#include <random>
#include <sstream>

#include "platform/core/json.h"
#include "platform/services/attribution_kit.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDirPrefix = "inkguard-events-";

std::vector<std::string> journalLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(readTextFile(path).value_or(""));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(EventJournal, BothKitsAppendExactlyOneEscapedLinePerEventInOrder) {
    struct Case {
        KitEvent event;
        std::string line;
    };
    const std::vector<Case> cases = {
        {{"analytics", "ver1.0.0_play_level_event", {{"play_level_para", "play_level_009"}}},
         R"({"kit":"analytics","event":"ver1.0.0_play_level_event","params":{"play_level_para":"play_level_009"}})"},
        {{"analytics", "ab_hint_20", {}}, R"({"kit":"analytics","event":"ab_hint_20","params":{}})"},
        {{"attribution", "inter_show_10", {{"inter_show_10", ""}}},
         R"({"kit":"attribution","event":"inter_show_10","params":{"inter_show_10":""}})"},
        // Outside text is data: quotes, backslashes, control characters and format
        // directives come out escaped or as they are, never interpreted.
        {{"analytics", "say \"hi\"\n%s{}", {{"n\\%d", "Chơi \"x\"\t✓"}}},
         R"({"kit":"analytics","event":"say \"hi\"\n%s{}","params":{"n\\%d":"Chơi \"x\"\t✓"}})"},
        // Member order is kept; a repeated name keeps its place and takes the last value.
        {{"attribution", "order", {{"z", "1"}, {"a", "2"}, {"z", "3"}}},
         R"({"kit":"attribution","event":"order","params":{"z":"3","a":"2"}})"},
        {{"analytics", "bad\xff", {}}, "{\"kit\":\"analytics\",\"event\":\"bad\xEF\xBF\xBD\",\"params\":{}}"},
    };

    TempDir data{kDirPrefix};
    AnalyticsKit analytics(data.str());
    AttributionKit attribution(data.str());
    EventRecorder recorder;
    analytics.setRecorder(&recorder);
    attribution.setRecorder(&recorder);
    for (const Case& c : cases) {
        EXPECT_EQ(eventJournalLine(c.event), c.line);
        if (c.event.kit == "analytics")
            analytics.logEvent(c.event.event, c.event.params);
        else
            attribution.sendEvent(c.event.event, c.event.params);
    }

    auto lines = journalLines(data.str() + "/analytics.jsonl");
    ASSERT_EQ(lines.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(lines[i], cases[i].line);
        EXPECT_TRUE(parseJson(lines[i], "line")) << lines[i];
        EXPECT_EQ(recorder.events[i], cases[i].event);
    }
}

TEST(EventJournal, AnUnwritableJournalLosesTheLineButNotTheRecordOrTheGame) {
    TempDir data{kDirPrefix};
    std::string notAFolder = data.str() + "/file";
    writeTextFile(notAFolder, "x");
    AnalyticsKit analytics(notAFolder);
    EventRecorder recorder;
    analytics.setRecorder(&recorder);
    analytics.logEvent("more_game", "more_game_para", "more_game_click");
    EXPECT_EQ(recorder.events.size(), 1u);
    EXPECT_FALSE(fs::exists(notAFolder + "/analytics.jsonl"));
}

struct ConversionLog : AttributionListener {
    std::vector<std::string> calls;
    void conversionDataReceived(const std::string& d) override { calls.push_back("received " + d); }
    void conversionDataFailed(const std::string& e) override { calls.push_back("failed " + e); }
    void appOpenAttributionReceived(const std::string& d) override { calls.push_back("open " + d); }
    void appOpenAttributionFailed(const std::string& e) override { calls.push_back("open failed " + e); }
};

TEST(AttributionKit, StartAnswersTheListenerWithAnOrganicInstallAndEventsNeedNoStart) {
    TempDir data{kDirPrefix};
    AttributionKit kit(data.str());
    kit.sendEvent("af_level_achieved", {{"af_level_achieved", ""}});

    ConversionLog listener;
    kit.init("dev-key", "app-id", &listener);
    EXPECT_TRUE(listener.calls.empty());
    kit.start();
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0], std::string("received ") + AttributionKit::kOrganicConversion);
    auto data0 = parseJson(AttributionKit::kOrganicConversion, "conversion");
    ASSERT_TRUE(data0);
    EXPECT_EQ((*data0)["status"], "organic");

    EXPECT_EQ(journalLines(data.str() + "/analytics.jsonl").size(), 1u);
}

}  // namespace
}  // namespace ink
