/*
 * Checks how JSON text is parsed, quoted in errors and kept in order, and how text files are read
 * and replaced on disk. The parsing tests work on strings alone; the file tests share a fixture
 * that gives each an empty folder. In the tables an empty expectation means success; otherwise the
 * message must open with the place or path and contain the reason.
 */
#include "platform/core/json.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace ink {
namespace {

namespace fs = std::filesystem;

// nested(2, "[", "1", "]") gives "[[1]]": inner stands once, however deep the nesting.
std::string nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += inner;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

TEST(JsonRead, NestingBeyondTheLimitIsRefusedWithItsPlace) {
    struct Case {
        const char* name;
        std::string text;
        std::string where;  // "" when the text must parse
    };
    // The place is source, line and column. At one character a level the 129th bracket sits in
    // column 129; an object level takes the five characters {"a":, so the 129th opens at 128 * 5 +
    // 1 = 641. In the last row the escaped quote must not end the string, or the bracket behind it
    // would be read as JSON.
    const Case cases[] = {
        {"arrays at the limit", nested(kMaxJsonDepth, "[", "1", "]"), ""},
        {"arrays one past", nested(kMaxJsonDepth + 1, "[", "1", "]"), "t:1:129:"},
        {"a hostile array", nested(100000, "[", "", "]"), "t:1:129:"},
        {"objects", nested(20000, "{\"a\":", "1", "}"), "t:1:" + std::to_string(128 * 5 + 1) + ":"},
        {"brackets inside strings do not count", "[\"" + std::string(1000, '[') + "\\\"]\"]", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonError error;
        auto j = parseJson(c.text, "t", &error);
        if (c.where.empty()) {
            EXPECT_TRUE(j) << error.message;
            continue;
        }
        ASSERT_FALSE(j);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(error.message.rfind(c.where, 0), 0u) << error.message;
        EXPECT_NE(error.message.find("nested deeper than 128 levels"), std::string::npos) << error.message;
    }
}

TEST(JsonRead, ErrorsQuoteOnlyAShortExcerptOfTheOffendingText) {
    const std::string huge(1 << 20, 'x');
    // In turn a string never closed, a bare word and a number out of range, each long enough to
    // swamp a message that quoted it whole.
    for (const std::string& text :
         {"\"" + huge, "[" + huge + "]", "[1e999" + std::string(100000, '9') + "]"}) {
        JsonError error;
        EXPECT_FALSE(parseJson(text, "t", &error));
        EXPECT_FALSE(error.message.empty());
        EXPECT_LT(error.message.size(), 300u) << error.message.substr(0, 300);
    }
    // The limit counts the opening quote: ten characters are kept, the quote and nine x, and the
    // dots come on top.
    EXPECT_EQ(jsonExcerpt(Json(huge), 10), "\"xxxxxxxxx...");
    EXPECT_EQ(jsonExcerpt(Json::array({1, 2})), "[1,2]");
}

TEST(JsonRead, ObjectsKeepOrderAndTheLastOfARepeatedKey) {
    // Past the size at which members are indexed as well as before it.
    std::string text = "{";
    // These 40 keys plus "z" make 41 members. The repeated k3 and k30 replace values without
    // adding any, and k3 keeps its fourth place.
    for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    text += R"("k3": "again", "k30": [true], "z": {"b": 1, "a": 2, "b": 3}})";
    auto j = parseJson(text, "t");
    ASSERT_TRUE(j);
    ASSERT_EQ(j->size(), 41u);
    EXPECT_EQ(j->begin().key(), "k0");
    EXPECT_EQ((*j)["k3"], "again");
    EXPECT_EQ((*j)["k30"], Json::array({true}));
    EXPECT_EQ((*j)["z"].dump(), R"({"b":3,"a":2})");
    EXPECT_EQ(std::next(j->begin(), 3).key(), "k3");
}

class JsonFiles : public ::testing::Test {
  protected:
    fs::path dir = fs::temp_directory_path() / ("inkguard-json-" + std::to_string(getpid()));
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string file(const std::string& name, const std::string& text) {
        // The unnamed stream closes at the end of this statement, so the text is written out
        // before the path is returned.
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
};

TEST_F(JsonFiles, OnlyRegularFilesWithinTheLimitAreRead) {
    const std::string real = file("real.json", "{\"a\": 1}");
    fs::create_symlink(real, dir / "link.json");
    // Nothing writes to this FIFO, so a plain blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    // At most 64 bytes, and links are not followed; the default limits in the other rows do follow
    // them.
    const FileLimits dataFile{64, false};
    struct Case {
        const char* name;
        std::string path;
        FileLimits limits;
        const char* why;  // "" when it reads
    };
    const Case cases[] = {
        {"a small file", real, dataFile, ""},
        {"a link, followed for resources", (dir / "link.json").string(), {}, ""},
        {"a link in the data folder", (dir / "link.json").string(), dataFile, "symbolic link"},
        {"a FIFO, which must not block", (dir / "fifo.json").string(), dataFile, "not a regular file"},
        {"an endless device", "/dev/zero", {}, "not a regular file"},
        {"a folder", dir.string(), {}, "not a regular file"},
        {"too big", file("big.json", std::string(65, ' ')), dataFile, "larger than 64 bytes"},
        {"missing", (dir / "none.json").string(), dataFile, "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto text = readTextFile(c.path, &error, c.limits);
        if (!*c.why) {
            EXPECT_TRUE(text) << error;
            continue;
        }
        EXPECT_FALSE(text);
        EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

TEST_F(JsonFiles, ReplacingAFileNeverWritesThroughALinkAndCanBeOwnerOnly) {
    const std::string victim = file("victim.txt", "keep me");
    const std::string target = (dir / "cache.json").string();
    // The link waits at a name that a write through a temporary file could use. If it were
    // followed, the victim would end up holding "{}".
    fs::create_symlink(victim, target + ".tmp");
    ASSERT_TRUE(writeTextFile(target, "{}", true));
    EXPECT_EQ(readTextFile(victim), "keep me");
    EXPECT_EQ(readTextFile(target), "{}");
    EXPECT_FALSE(fs::is_symlink(target));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A folder it has to make for such a file is the owner's alone too.
    ASSERT_TRUE(writeTextFile((dir / "made" / "values.json").string(), "{}", true));
    ASSERT_EQ(::stat((dir / "made").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace ink
