#include "platform/services/device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/core/json.h"
#include "platform/services/data_folder.h"
#include "platform/services/settings.h"

namespace ink {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("inkguard-device-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        Settings::clear();
        Device::setReachabilityOverride(std::nullopt);
        Device::setServiceMode(ServiceMode::Recorded);
        Device::clearOpenedUrls();
        fs::remove_all(dir);
    }
    std::string write(const std::string& name, const std::string& text) {
        std::string path = (dir / name).string();
        writeTextFile(path, text);
        return path;
    }
    fs::path dir;
};

TEST_F(DeviceTest, ReachabilityOverrideWinsOverTheSetting) {
    struct Case {
        std::optional<bool> override;
        std::optional<bool> setting;
        bool reachable;
    } cases[] = {
        {true, false, true},
        {false, true, false},
        {std::nullopt, false, false},
        {std::nullopt, true, true},
    };
    for (const auto& c : cases) {
        Settings::clear();
        if (c.setting) Settings::set("networkReachable", *c.setting);
        Device::setReachabilityOverride(c.override);
        EXPECT_EQ(Device::isNetworkReachable(), c.reachable);
    }
}

TEST_F(DeviceTest, OnlyPlainWebAddressesAreOpened) {
    const std::string store = "https://play.google.com/store/apps/details?id=com.inkguard.game";
    const std::string query = "http://127.0.0.1:8080/more?a=1&b=2%20c";
    for (const auto& url : {store, query}) EXPECT_TRUE(Device::openUrl(url)) << url;
    for (const char* url : {
             "",  // the video channel button hands over nothing
             "file:///etc/passwd",
             "javascript:alert(1)",
             "intent://scan#Intent;scheme=zxing;end",
             "https://example.com/$(touch /tmp/inkguard-pwned)",
             "https://example.com/`id`",
             "https://example.com/a;reboot",
             "https://example.com/a|sh",
             "https://example.com/'quoted'",
             "https://example.com/a>out",
             "https://example.com/%zz",
             "https://example.com/a b",
         })
        EXPECT_FALSE(Device::openUrl(url)) << url;
    EXPECT_EQ(Device::openedUrls(), (std::vector<std::string>{store, query}));
}

TEST_F(DeviceTest, LiveModeHandsTheAddressToTheLauncherAsOneArgument) {
    // A stand-in launcher on PATH that writes down its first argument.
    std::string out = (dir / "opened.txt").string();
    std::string launcher = write("xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + out + ".tmp'\nmv '" + out +
                                                 ".tmp' '" + out + "'\n");
    chmod(launcher.c_str(), 0755);
    std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
    Device::setServiceMode(ServiceMode::Live);

    EXPECT_FALSE(Device::openUrl("https://example.com/$(id)"));
    const std::string url = "https://example.com/details?id=com.x&hl=en";
    EXPECT_TRUE(Device::openUrl(url));
    for (int i = 0; i < 1000 && !fs::exists(out); ++i) std::this_thread::sleep_for(5ms);
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(readTextFile(out).value_or("<not launched>"), url);
}

TEST_F(DeviceTest, CultureKeepsNumbersWithADecimalPoint) {
    // A locale with a decimal comma, where one is installed.
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            comma = name;
            break;
        }
    if (!comma) std::setlocale(LC_NUMERIC, "C.UTF-8");
    Device::setCulture("en-us");
    EXPECT_EQ(Device::culture(), "en-us");
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", 1.25);
    EXPECT_STREQ(text, "1.25");
    EXPECT_FLOAT_EQ(std::stof("3.5"), 3.5f);
}

TEST_F(DeviceTest, SettingsFileOverridesAuthoredValues) {
    std::string first = write("settings.json", R"({
        "urlLevelAndroid": "http://127.0.0.1:8080/level.json",
        "debug": true,
        "timeDelayShowAds": 12.5,
        "maxCount": 40,
        "packageId": "com.inkguard.test"
    })");
    std::string second = write("more.json", R"({"debug": false})");
    ASSERT_TRUE(Settings::load(first));
    ASSERT_TRUE(Settings::load(second));  // a later file wins key by key

    std::string url = "https://levels.example.com/level.json";
    bool debug = true, anAds = true;
    float delay = 30;
    int count = 10;
    Settings::apply("urlLevelAndroid", url);
    Settings::apply("debug", debug);
    Settings::apply("anAds", anAds);  // not set: authored value stays
    Settings::apply("timeDelayShowAds", delay);
    Settings::apply("maxCount", count);
    EXPECT_EQ(url, "http://127.0.0.1:8080/level.json");
    EXPECT_FALSE(debug);
    EXPECT_TRUE(anAds);
    EXPECT_FLOAT_EQ(delay, 12.5f);
    EXPECT_EQ(count, 40);
    EXPECT_EQ(Device::packageId(), "com.inkguard.test");

    // A value of the wrong kind keeps the authored one.
    std::string notAString = "authored";
    int notWhole = 7;
    Settings::apply("debug", notAString);
    Settings::apply("timeDelayShowAds", notWhole);
    EXPECT_EQ(notAString, "authored");
    EXPECT_EQ(notWhole, 7);

    Settings::clear();
    EXPECT_EQ(Device::packageId(), "com.inkguard.game");
}

TEST_F(DeviceTest, BadSettingsFileNamesWhereAndChangesNothing) {
    struct Case {
        const char* text;
        const char* where;  // after the file's path
    } cases[] = {
        {"{\n  \"debug\": true,\n  \"packageId\": \"x\",,\n}", ":3:"},
        {"[\"debug\", true]", ":1: settings must be one JSON object"},
        {"{\n  \"debug\": true,\n  \"urls\": [\"http://a\"]\n}", ":3: setting \"urls\" must be a string"},
        {"{\"debug\": true, \"level\": {\"url\": \"x\"}}", ":1: setting \"level\""},
    };
    for (const auto& c : cases) {
        Settings::clear();
        Settings::set("debug", false);
        std::string path = write("bad.json", c.text);
        std::string error;
        EXPECT_FALSE(Settings::load(path, &error)) << c.text;
        EXPECT_EQ(error.rfind(path + c.where, 0), 0u) << error;
        EXPECT_EQ(Settings::boolean("debug"), false) << c.text;  // not even the good part applied
        EXPECT_FALSE(Settings::has("packageId"));
    }
    std::string error;
    EXPECT_FALSE(Settings::load((dir / "absent.json").string(), &error));
    EXPECT_NE(error.find("absent.json: cannot read"), std::string::npos) << error;

    // The data folder's file is optional.
    std::string previous = dataFolder();
    setDataFolder(dir.string());
    EXPECT_TRUE(Settings::loadFromDataFolder());
    write("settings.json", R"({"networkReachable": false})");
    EXPECT_TRUE(Settings::loadFromDataFolder());
    EXPECT_FALSE(Device::isNetworkReachable());
    setDataFolder(previous);
}

// The player's folder holds files of any kind: a settings file that is a FIFO or an
// endless device must neither block the start nor be read without end.
TEST_F(DeviceTest, TheDataFoldersSettingsMustBeASmallRegularFile) {
    const std::string previous = dataFolder();
    setDataFolder(dir.string());
    const fs::path file = dir / "settings.json";
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* why;
    };
    const Case cases[] = {
        {"a FIFO", [&] { mkfifo(file.c_str(), 0600); }, "not a regular file"},
        {"an endless device", [&] { fs::create_symlink("/dev/zero", file); }, "symbolic link"},
        {"a link to a good file",
         [&] {
             write("elsewhere.json", R"({"debug": true})");
             fs::create_symlink(dir / "elsewhere.json", file);
         },
         "symbolic link"},
        {"too big",
         [&] { write("settings.json", "{" + std::string(Settings::kMaxSettingsFileBytes, ' ') + "}"); },
         "larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        c.make();
        std::string error;
        EXPECT_FALSE(Settings::loadFromDataFolder(&error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_FALSE(Settings::has("debug"));
    }
    // Many names load, and the last of a repeated one wins.
    std::string many = "{";
    for (int i = 0; i < 10000; ++i) many += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    fs::remove(file);
    write("settings.json", many + "\"k7\": \"seven\"}");
    EXPECT_TRUE(Settings::loadFromDataFolder());
    EXPECT_EQ(Settings::number("k9999"), 9999);
    EXPECT_EQ(Settings::string("k7"), "seven");
    setDataFolder(previous);
}

}  // namespace
}  // namespace ink
