/*
 * Checks the remote configuration kit, from converting single texts to fetching, activating and
 * storing whole documents. A local HTTP server supplies body and status, and a temporary folder
 * holds the store, so a second kit on that folder sees what a later run would. Values pass through
 * stages the tests keep apart: defaults answer first, a fetch only holds the new document ready,
 * and activation puts it in force and makes it last. Fetches and the dependency check return a
 * task, and finishes waits for it where the result may come later.
 */
#include "platform/services/remote_config_kit.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include <atomic>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/core/json.h"
#include "support/local_http_server.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDirPrefix = "inkguard-remote-";

// Guards against a hang only; nothing here measures time.
bool finishes(const std::shared_ptr<KitTask>& task) {
    // 4000 sleeps of 5 ms allow at least 20 seconds; after that the last isDone() decides, so a
    // task that never ends becomes a failed assertion.
    for (int i = 0; i < 4000 && !task->isDone(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return task->isDone();
}

TEST(RemoteValue, ConversionsOfText) {
    struct Case {
        const char* text;
        bool asBool;
        std::optional<double> asNumber;
        std::optional<long long> asLong;
    };
    // A text converts as a whole or not at all, so "2.5x" is no number. 1e400 overflows a double
    // and gives nothing rather than infinity. asLong needs a whole value that fits: "-3.0" gives
    // -3, while "12.50" and "1e30" give nothing. asBool does not mean nonzero: "45" is false.
    const Case cases[] = {
        {"0", false, 0.0, 0},
        {"1", true, 1.0, 1},
        {"true", true, std::nullopt, std::nullopt},
        {"TRUE", true, std::nullopt, std::nullopt},
        {"2.5", false, 2.5, std::nullopt},
        {"", false, std::nullopt, std::nullopt},
        {"45", false, 45.0, 45},
        {"12.50", false, 12.5, std::nullopt},
        {"-3.0", false, -3.0, -3},
        {"abc", false, std::nullopt, std::nullopt},
        {"2.5x", false, std::nullopt, std::nullopt},
        {"nan", false, std::nullopt, std::nullopt},
        {"1e400", false, std::nullopt, std::nullopt},
        {"1e30", false, 1e30, std::nullopt},
    };
    for (const Case& c : cases) {
        RemoteValue v{c.text, ValueSource::Remote};
        EXPECT_EQ(v.asString(), c.text);
        EXPECT_EQ(v.asBool(), c.asBool) << c.text;
        EXPECT_EQ(v.asNumber(), c.asNumber) << c.text;
        EXPECT_EQ(v.asLong(), c.asLong) << c.text;
    }
}

TEST(RemoteValues, OnlyAFlatObjectOfScalarsIsAccepted) {
    auto ok = parseRemoteValues(R"({"delay": 45, "rate": 12.50, "warn": "0", "on": true, "delay": 50})",
                                "doc", nullptr);
    ASSERT_TRUE(ok);
    // For a repeated key the last value wins, so delay is 50. Numbers keep their spelling, 12.50
    // and not 12.5, and true becomes the text "true".
    EXPECT_EQ(*ok, (RemoteValues{{"delay", "50"}, {"rate", "12.50"}, {"warn", "0"}, {"on", "true"}}));

    struct Case {
        std::string text;
        std::string error;
    };
    // The two deepest documents must be refused at their outer level, without following 200000
    // brackets down. The last one is never closed, yet the expected error names "a" and not the
    // syntax, so the refusal has to come before the end of the text is reached.
    const std::vector<Case> cases = {
        {"not json", "JSON syntax error"},
        {"", "JSON syntax error"},
        {R"({"a": 1} trailing)", "JSON syntax error"},
        {"[1, 2]", "the document is an array"},
        {"42", "the document is a number"},
        {R"({"a": {"b": 1}})", "\"a\" is an object"},
        {R"({"a": [1]})", "\"a\" is an array"},
        {R"({"a": null})", "\"a\" is null"},
        {std::string(200000, '[') + std::string(200000, ']'), "the document is an array"},
        {"{\"a\":" + std::string(200000, '{'), "\"a\" is an object"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Only the first 40 characters go into the message, since some texts are hundreds of
        // thousands long.
        EXPECT_FALSE(parseRemoteValues(c.text, "doc", &error)) << c.text.substr(0, 40);
        // The name given as second argument leads the error, which tells the reader which document
        // was refused.
        EXPECT_NE(error.find("doc: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text.substr(0, 40) << " -> " << error;
    }
}

TEST(RemoteConfigKit, DefaultsAnswerUntilValuesAreActivated) {
    TempDir data{kDirPrefix};
    RemoteConfigKit kit(data.str());
    kit.setDefaults({{"delay", "30"}, {"warn", "1"}});
    EXPECT_EQ(kit.value("delay").text, "30");
    EXPECT_EQ(kit.value("delay").source, ValueSource::Default);
    EXPECT_EQ(kit.value("nothing").text, "");
    // An unknown key also answers with an empty text; the Static source is what sets it apart from
    // a default that is empty.
    EXPECT_EQ(kit.value("nothing").source, ValueSource::Static);
    EXPECT_EQ(kit.lastFetchStatus(), FetchStatus::NoFetchYet);
    // Nothing has been fetched, so there is nothing to put in force.
    EXPECT_FALSE(kit.activate());
}

TEST(RemoteConfigKit, FetchedValuesShowOnlyAfterActivateAndSurviveANewKit) {
    LocalHttpServer server("/config");
    server.serve(R"({"delay": 45, "warn": "0", "unused": true})");
    TempDir data{kDirPrefix};
    {
        RemoteConfigKit kit(data.str());
        kit.setDefaults({{"delay", "30"}, {"warn", "1"}, {"other", "x"}});
        kit.setFetchAddress(server.url());
        // Zero accepts no earlier fetch as fresh enough, so the server is asked.
        auto task = kit.fetch(0);
        ASSERT_TRUE(finishes(task));
        EXPECT_EQ(task->state(), TaskState::Completed) << task->error();
        EXPECT_EQ(kit.lastFetchStatus(), FetchStatus::Success);
        // The fetch has succeeded, yet the default still answers: new values must not appear
        // before the caller activates them.
        EXPECT_EQ(kit.value("delay").text, "30");

        ASSERT_TRUE(kit.activate());
        // The first call used up the fetched document; a second has nothing new and returns false.
        EXPECT_FALSE(kit.activate());
        EXPECT_EQ(kit.value("delay").text, "45");
        EXPECT_EQ(kit.value("delay").source, ValueSource::Remote);
        EXPECT_EQ(kit.value("warn").text, "0");
        EXPECT_EQ(kit.value("other").text, "x");  // not on the server: the default
    }
    // This kit gets neither address nor defaults, so its values can only come from the store the
    // first one left.
    RemoteConfigKit nextRun(data.str());
    EXPECT_EQ(nextRun.value("delay").text, "45");
    EXPECT_EQ(nextRun.value("delay").source, ValueSource::Remote);
    EXPECT_EQ(nextRun.value("unused").asBool(), true);
    // Neither the activation nor the second kit went back to the server.
    EXPECT_EQ(server.hits, 1);
}

TEST(RemoteConfigKit, FetchAndActivateUsesAFreshFetchWithoutAskingAgain) {
    LocalHttpServer server("/config");
    server.serve(R"({"delay": "12.5"})");
    TempDir data{kDirPrefix};
    RemoteConfigKit kit(data.str());
    kit.setFetchAddress(server.url());
    ASSERT_TRUE(finishes(kit.fetch(0)));
    // Called without an age, it still counts the fetch made just above as fresh: the task is done
    // on return, the held document is activated, and hits stays at 1.
    auto activation = kit.fetchAndActivate();
    EXPECT_TRUE(activation->isDone());
    EXPECT_EQ(kit.value("delay").asNumber(), 12.5);
    EXPECT_EQ(server.hits, 1);

    server.serve(R"({"delay": "20"})");
    // With zero the same call must ask again, which brings in 20 and raises hits to 2.
    ASSERT_TRUE(finishes(kit.fetchAndActivate(0)));
    EXPECT_EQ(kit.value("delay").text, "20");
    EXPECT_EQ(server.hits, 2);
}

TEST(RemoteConfigKit, AFailedOrHostileFetchKeepsThePreviousValues) {
    struct Case {
        std::string body;
        int status;
        FetchFailure reason;
    };
    // The first five bodies fail on their content despite status 200. The long one holds a text of
    // exactly kMaxDocumentBytes, so with the 13 bytes around it the document is over the limit.
    // The last two are well-formed and fail on the status alone, with 429 set apart as Throttled.
    const std::vector<Case> cases = {
        {"not json at all", 200, FetchFailure::Error},
        {R"({"delay": {"nested": 1}})", 200, FetchFailure::Error},
        {R"(["delay", 1])", 200, FetchFailure::Error},
        {std::string(100000, '['), 200, FetchFailure::Error},
        {R"({"delay": ")" + std::string(RemoteConfigKit::kMaxDocumentBytes, 'x') + "\"}", 200,
         FetchFailure::Error},
        {R"({"delay": 1})", 500, FetchFailure::Error},
        {R"({"delay": 1})", 429, FetchFailure::Throttled},
    };
    LocalHttpServer server("/config");
    TempDir data{kDirPrefix};
    {
        RemoteConfigKit kit(data.str());
        kit.setFetchAddress(server.url());
        server.serve(R"({"delay": 45})");
        ASSERT_TRUE(finishes(kit.fetchAndActivate(0)));
        // Every case below is measured against this activated 45, so the test stops here if it is
        // missing.
        ASSERT_EQ(kit.value("delay").text, "45");

        for (const Case& c : cases) {
            SCOPED_TRACE(c.body.substr(0, 30) + " / " + std::to_string(c.status));
            server.serve(c.body, c.status);
            auto task = kit.fetch(0);
            ASSERT_TRUE(finishes(task));
            EXPECT_EQ(task->state(), TaskState::Faulted);
            EXPECT_FALSE(task->error().empty());
            // What the server sent stays out of the reason, and so out of the log.
            for (const char* quoted : {"delay", "last read"})
                EXPECT_EQ(task->error().find(quoted), std::string::npos) << task->error();
            EXPECT_EQ(kit.lastFetchStatus(), FetchStatus::Failure);
            EXPECT_EQ(kit.lastFailureReason(), c.reason);
            // A failed fetch must leave nothing behind to activate, not even part of a document.
            EXPECT_FALSE(kit.activate());
            EXPECT_EQ(kit.value("delay").text, "45");
        }
    }
    // A new kit reads the store, so this shows that the failures did not overwrite the saved
    // values either.
    EXPECT_EQ(RemoteConfigKit(data.str()).value("delay").text, "45");
}

TEST(RemoteConfigKit, WithoutAnAddressTheFetchFaultsAtOnce) {
    TempDir data{kDirPrefix};
    RemoteConfigKit kit(data.str());
    auto task = kit.fetch(0);
    // No wait is needed here: the task is already faulted when fetch returns.
    EXPECT_EQ(task->state(), TaskState::Faulted);
    EXPECT_EQ(kit.lastFailureReason(), FetchFailure::Error);
}

TEST(RemoteConfigKit, AnUnreadableStoreStartsFromTheDefaults) {
    TempDir data{kDirPrefix};
    // The store is cut off in the middle of an array and is in place before the kit is built.
    writeTextFile(data.str() + "/" + RemoteConfigKit::kStoreFile, R"({"delay": [1)");
    RemoteConfigKit kit(data.str());
    kit.setDefaults({{"delay", "30"}});
    EXPECT_EQ(kit.value("delay").text, "30");
}

TEST(RemoteConfigKit, AStoreBeyondItsSizeIsNotReadAndTheDefaultsAnswer) {
    TempDir data{kDirPrefix};
    // The JSON is well-formed and only its size is wrong: the nines alone fill kMaxStoreFileBytes.
    // Had the file been read, the value would be the nines and not 30.
    std::string huge = R"({"delay": ")" + std::string(RemoteConfigKit::kMaxStoreFileBytes, '9') + "\"}";
    writeTextFile(data.str() + "/" + RemoteConfigKit::kStoreFile, huge);
    RemoteConfigKit kit(data.str());
    kit.setDefaults({{"delay", "30"}});
    EXPECT_EQ(kit.value("delay").text, "30");
}

TEST(RemoteConfigKit, DependencyCheckContinuesOnAWorkerWithTheConfiguredStatus) {
    TempDir data{kDirPrefix};
    RemoteConfigKit kit(data.str());
    for (DependencyStatus status : {DependencyStatus::Available, DependencyStatus::UnavailableDisabled}) {
        kit.setDependencyStatus(status);
        std::atomic<bool> ready{false};
        // ranOn and seen are plain variables written by the worker, so they may be read only after
        // finishes has seen the task done.
        std::thread::id ranOn;
        DependencyStatus seen{};
        auto task = kit.checkAndFixDependencies([&](DependencyStatus s) {
            ranOn = std::this_thread::get_id();
            seen = s;
            kit.setDefaults({{"delay", "30"}});  // the continuation installs defaults off the main thread
            ready = s == DependencyStatus::Available;
        });
        ASSERT_TRUE(finishes(task));
        EXPECT_EQ(task->state(), TaskState::Completed);
        EXPECT_EQ(seen, status);
        EXPECT_EQ(ready, status == DependencyStatus::Available);
        // A continuation run directly inside the call would have this thread's id and fail here.
        EXPECT_NE(ranOn, std::this_thread::get_id());
    }
    EXPECT_STREQ(dependencyStatusName(DependencyStatus::UnavailableDisabled), "UnavailableDisabled");
}

}  // namespace
}  // namespace ink
