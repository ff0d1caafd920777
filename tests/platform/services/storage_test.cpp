/*
 * Checks the key-value store that keeps the player's record in an SQLite file, and the event
 * journal beside it. A value passed to set is readable at once in the same store but lasts only
 * after save, so the tests close one store and open another on the same path to see what stayed.
 * Files that cannot be used are moved aside, links are refused, and a write-protected store is
 * still read. Where a process has to die or give up root, a forked child does the work and answers
 * through its exit code or a pipe.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/json.h"
#include "platform/services/analytics_kit.h"
#include "platform/services/storage.h"

namespace ink {
namespace {

class StorageTest : public ::testing::Test {
  protected:
    // The test name and process id keep tests and parallel runs apart, and remove_all clears what
    // an earlier process with the same id may have left. The folder is not created here: the store
    // makes it, and tests that write files first create it themselves.
    void SetUp() override {
        dir =
            std::filesystem::temp_directory_path() /
            ("inkguard-store-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        path = (dir / "inkguard.sqlite").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    std::string path;
};

TEST_F(StorageTest, OnlySavedChangesSurviveAndTextsComeBackExactly) {
    // Quotes, an SQL statement and a non-ASCII letter would damage the record, or the table, if
    // the text were pasted into a statement.
    const std::string record = R"({"currentLevel":3,"name":"it's \"ok\"; DROP TABLE kv; -- ü"})";
    {
        KeyValueStore store(path);
        ASSERT_TRUE(store.ok()) << store.error();
        EXPECT_TRUE(store.set("savedata", record));
        EXPECT_TRUE(store.set("empty", ""));
        EXPECT_EQ(store.get("savedata"), record);  // readable before it is saved
        EXPECT_TRUE(store.save());
        EXPECT_TRUE(store.set("savedata", "unsaved"));
        // A removal waits for save just as a set does, so "empty" is still there after reopening.
        EXPECT_TRUE(store.remove("empty"));
    }  // closed without saving: as if the game had stopped here
    KeyValueStore again(path);
    EXPECT_EQ(again.get("savedata"), record);
    // A stored empty text comes back as a text, whereas a key that was never stored gives nullopt.
    EXPECT_EQ(again.get("empty"), "");
    EXPECT_EQ(again.get("missing"), std::nullopt);
}

TEST_F(StorageTest, AnUnreadableFileIsKeptAsideAndANewStoreStarted) {
    std::filesystem::create_directories(dir);
    const std::string garbage = "this was never a store, but somebody may want to look at it";
    ASSERT_TRUE(writeTextFile(path, garbage));
    {
        KeyValueStore store(path);
        ASSERT_TRUE(store.ok()) << store.error();
        EXPECT_EQ(store.get("savedata"), std::nullopt);
        EXPECT_TRUE(store.set("savedata", "fresh") && store.save());
    }
    EXPECT_EQ(readTextFile(path + ".unreadable"), garbage);
    EXPECT_EQ(KeyValueStore(path).get("savedata"), "fresh");

    // A later unreadable file is kept beside the first, not over it.
    ASSERT_TRUE(writeTextFile(path, garbage + ", and again"));
    // Opening alone moves the bad file aside; nothing has to be set or saved first.
    EXPECT_TRUE(KeyValueStore(path).ok());
    EXPECT_EQ(readTextFile(path + ".unreadable"), garbage);
    EXPECT_EQ(readTextFile(path + ".unreadable.2"), garbage + ", and again");
}

// A real database whose "kv" table has another shape cannot hold the record either.
TEST_F(StorageTest, AStoreOfAnotherShapeIsKeptAsideAndANewStoreStarted) {
    const char* shapes[] = {
        "CREATE TABLE kv (a INTEGER)",
        "CREATE TABLE kv (key TEXT, value TEXT)",  // no unique key: no save could replace a value
    };
    for (const char* shape : shapes) {
        SCOPED_TRACE(shape);
        // Each shape needs an empty folder, or the .unreadable file left by the first would
        // satisfy the check for the second.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, shape, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        {
            KeyValueStore store(path);
            ASSERT_TRUE(store.ok()) << store.error();
            EXPECT_TRUE(store.set("savedata", "fresh") && store.save());
        }
        EXPECT_EQ(KeyValueStore(path).get("savedata"), "fresh");
        EXPECT_TRUE(std::filesystem::exists(path + ".unreadable"));
    }
}

// Uses lstat, so a link would be judged itself and not its target. Only the permission bits are
// returned; a failed call gives 0, which matches none of the modes expected below.
unsigned modeOf(const std::filesystem::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST_F(StorageTest, ThePlayersFilesAreTheOwnersAloneAndNoLinkIsFollowed) {
    {
        KeyValueStore store(path);
        ASSERT_TRUE(store.ok()) << store.error();
        ASSERT_TRUE(store.set("savedata", "{}") && store.save());
        ASSERT_TRUE(appendEventLine((dir / "analytics.jsonl").string(), {"analytics", "e", {}}));
        // Checked while the store is open, because SQLite normally deletes the -wal file when the
        // last connection closes.
        EXPECT_EQ(modeOf(dir), 0700u);
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_EQ(modeOf(path + "-wal"), 0600u);
        EXPECT_EQ(modeOf(dir / "analytics.jsonl"), 0600u);
    }
    // Links planted in place of the store and the journal lead elsewhere: neither is written.
    const auto victim = dir / "victim";
    ASSERT_TRUE(writeTextFile(victim.string(), "keep"));
    // The real files have to go first, since create_symlink throws when the name is already taken.
    for (const auto& name :
         {std::string("inkguard.sqlite"), std::string("inkguard.sqlite-wal"), std::string("analytics.jsonl")})
        std::filesystem::remove(dir / name);
    std::filesystem::create_symlink(victim, path);
    std::filesystem::create_symlink(victim, dir / "analytics.jsonl");
    KeyValueStore store(path);
    EXPECT_FALSE(store.ok());
    EXPECT_NE(store.error().find("symbolic link"), std::string::npos) << store.error();
    EXPECT_FALSE(appendEventLine((dir / "analytics.jsonl").string(), {"analytics", "e", {}}));
    EXPECT_EQ(readTextFile(victim.string()), "keep");
}

// A write-protected store still gives back what it holds, and says why it cannot save.
TEST_F(StorageTest, AReadOnlyStoreIsReadAndRefusesSavesWithTheReason) {
    std::filesystem::create_directories(dir);
    // The child below may run as another user and must be able to enter the folder; mode 0700
    // would shut it out before the file's own mode mattered.
    std::filesystem::permissions(dir, std::filesystem::perms(0755));
    {
        KeyValueStore store(path);
        ASSERT_TRUE(store.set("savedata", "kept") && store.save());
    }
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // Root writes through any mode: the check runs as an ordinary user.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because a process that has given up root may no longer
        // change it. Each exit code names the step that failed: 10 giving up root, 11 opening, 12
        // reading, 13 a write that was accepted, 14 an error without the reason.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        KeyValueStore store(path);
        if (!store.ok()) _exit(11);
        if (store.get("savedata") != "kept") _exit(12);
        if (!store.readOnly() || store.set("savedata", "lost")) _exit(13);
        // _exit ends the child on the spot; returning would carry on with the test run in a second
        // process, whose TearDown would delete the folder under the parent.
        _exit(store.error().find("read-only") != std::string::npos ? 0 : 14);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The exit code means something only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The process dies without closing anything: right after a save, or killed while saving again and again.
TEST_F(StorageTest, ProcessKilledAfterSaveLeavesTheLastSavedStateReadable) {
    {
        SCOPED_TRACE("exit right after save");
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KeyValueStore store(path);
            // The last set is never saved, and _exit runs no destructor, so the parent must find
            // "saved" in a store that nobody closed.
            bool ok = store.set("savedata", "saved") && store.save() && store.set("savedata", "not saved");
            _exit(ok ? 0 : 3);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        KeyValueStore store(path);
        ASSERT_TRUE(store.ok()) << store.error();
        EXPECT_EQ(store.get("savedata"), "saved");
    }
    {
        SCOPED_TRACE("killed at some moment");
        int acks[2];
        ASSERT_EQ(pipe(acks), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(acks[0]);
            KeyValueStore store(path);
            for (int n = 1;; ++n) {
                if (!store.set("count", std::to_string(n)) || !store.set("pad", std::string(4096, 'x')) ||
                    !store.save())
                    _exit(3);
                // The number is sent only after its save has returned, so each one the parent
                // reads stands for a finished save.
                if (write(acks[1], &n, sizeof n) != sizeof n) _exit(4);
            }
        }
        // While the parent held its own write end, read would never report the end of the pipe if
        // the child died early.
        close(acks[1]);
        int saved = 0;
        // The numbers come in order from 1, so the loop stops at exactly 20. If the child ends
        // sooner, read returns 0, saved stays lower and the assertion below fails.
        while (saved < 20 && read(acks[0], &saved, sizeof saved) == sizeof saved) {
        }
        // SIGKILL cannot be caught, and the child is still looping, so it may strike in the middle
        // of a later save.
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(acks[0]);
        ASSERT_EQ(saved, 20);
        KeyValueStore store(path);
        ASSERT_TRUE(store.ok()) << store.error();
        auto count = store.get("count");
        ASSERT_TRUE(count.has_value());
        // The child may save a few more times before the signal arrives: 23 is fine, but 19 would
        // mean that an acknowledged save was lost.
        EXPECT_GE(std::stoi(*count), saved);
        EXPECT_EQ(store.get("pad"), std::string(4096, 'x'));
    }
}

}  // namespace
}  // namespace ink
