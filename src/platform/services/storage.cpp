/*
 * Stores text pairs in one SQLite table over a single connection. The constructor gets the file
 * ready: open() examines and opens it, an unreadable file is moved aside before a second open(),
 * and a write-protected one falls back to a read-only connection. The first change after a save
 * begins a transaction that later changes join, and save() commits it. Reads share the connection,
 * so they see changes not yet saved. If nothing could be opened, db_ stays null and reads, changes
 * and saves fail quietly.
 */
#include "platform/services/storage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/services/data_folder.h"

namespace ink {

namespace {
constexpr const char* kSelect = "SELECT value FROM kv WHERE key = ?1";
constexpr const char* kUpsert =
    "INSERT INTO kv (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kDelete = "DELETE FROM kv WHERE key = ?1";

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    // If the SQL does not compile, stmt stays null, which open() uses as its test of the table's
    // shape; finalizing null does nothing.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    void bind(int i, const std::string& text) {
        sqlite3_bind_text(stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
};
}  // namespace

KeyValueStore::KeyValueStore(const std::string& path) : path_(path) {
    std::error_code ec;
    std::filesystem::path p(path);
    if (p.has_parent_path()) makeOwnerOnlyFolder(p.parent_path().string());
    int code = open();
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
        // An unreadable file would stop every later save: keep it aside for a look and start afresh.
        std::string aside = path + ".unreadable";
        // Earlier set-aside files are not overwritten: the names run .unreadable, .unreadable.2,
        // .unreadable.3 until one is free.
        for (int n = 2; std::filesystem::exists(aside, ec); ++n)
            aside = path + ".unreadable." + std::to_string(n);
        log::problem("key-value store " + error_ + "; kept as " + aside + ", starting a new store");
        // The side files must move too, or SQLite could take the old journal for the new store's.
        // They are often absent, so rename errors are ignored.
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::rename(path + suffix, aside + suffix, ec);
        code = open();
    }
    // A write-protected store (or folder) cannot take a journal; what it holds can still be read.
    if (code != SQLITE_OK && code != SQLITE_NOTADB && code != SQLITE_CORRUPT && writeProtected())
        openReadOnly();
    // Any other failure is the caller's to report: it knows what could not be read or saved.
}

bool KeyValueStore::writeProtected() const {
    std::filesystem::path p(path_);
    std::string folder = p.has_parent_path() ? p.parent_path().string() : ".";
    // The folder counts as well as the file, since SQLite creates its journal files beside the
    // store.
    return ::access(path_.c_str(), F_OK) == 0 &&
           (::access(path_.c_str(), W_OK) != 0 || ::access(folder.c_str(), W_OK) != 0);
}

void KeyValueStore::openReadOnly() {
    // As a URI, so "immutable" spares SQLite the journal it could not create.
    std::string uri = "file:";
    for (char c : path_) {
        // These characters have a meaning in a URI and would cut or change the path: "a?b.db"
        // becomes "file:a%3Fb.db?immutable=1". Four bytes hold the percent sign, two hex digits
        // and the terminator.
        if (c == '?' || c == '#' || c == '%') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    uri += "?immutable=1";
    int code = sqlite3_open_v2(uri.c_str(), &db_,
                               SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr);
    // Compiling the select proves that the file is a database with a readable kv table; otherwise
    // the handle is closed and error_ keeps the reason open() gave.
    if (code == SQLITE_OK && Statement(db_, kSelect).stmt) return;
    sqlite3_close(db_);
    db_ = nullptr;
}

int KeyValueStore::open() {
    // Created by us, for the owner only (SQLite gives its journal the same rights),
    // and never through a link planted in its place.
    int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    // A file we may read but not write still goes through the checks below. O_NONBLOCK keeps the
    // open from hanging on a named pipe, which is then refused as not regular.
    if (fd < 0 && errno == EACCES) fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error_ = path_ + ": " + (errno == ELOOP ? "is a symbolic link" : std::strerror(errno));
        return SQLITE_CANTOPEN;
    }
    struct stat st {};
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) {
        error_ = path_ + ": not a regular file";
        return SQLITE_CANTOPEN;
    }
    int code = sqlite3_open_v2(path_.c_str(), &db_,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (code != SQLITE_OK) {
        error_ = path_ + ": " + (db_ ? sqlite3_errmsg(db_) : "cannot open");
        sqlite3_close(db_);
        db_ = nullptr;
        return code;
    }
    // Waits up to two seconds for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db_, 2000);
    // WAL with full sync: a commit is durable once save() returns.
    for (const char* sql :
         {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
          "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)"}) {
        // SQLite does not read the file until it is first used, so one that is no database usually
        // passes the open above and fails here. The code returned decides whether the constructor
        // sets the file aside.
        if (exec(sql)) continue;
        code = sqlite3_errcode(db_);
        sqlite3_close(db_);
        db_ = nullptr;
        return code;
    }
    // A "kv" table of another shape would make every read miss and every save fail in silence.
    for (const char* sql : {kSelect, kUpsert, kDelete}) {
        // Compiling checks the columns without running anything; the upsert also needs key to be
        // unique. Returning SQLITE_CORRUPT sends a misfit table down the same set-aside path as a
        // damaged file.
        Statement s(db_, sql);
        if (s.stmt) continue;
        error_ = path_ + ": not a key-value store (" + sqlite3_errmsg(db_) + ")";
        sqlite3_close(db_);
        db_ = nullptr;
        return SQLITE_CORRUPT;
    }
    return SQLITE_OK;
}

KeyValueStore::~KeyValueStore() {
    // Unsaved changes are dropped, as after a crash: only save() makes them stick.
    if (db_ && inTransaction_) exec("ROLLBACK");
    if (db_) sqlite3_close(db_);
}

bool KeyValueStore::exec(const char* sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        error_ = path_ + ": " + (msg ? msg : "error");
        sqlite3_free(msg);
        return false;
    }
    return true;
}

bool KeyValueStore::readOnly() const {
    // SQLite answers 1 for read-only, 0 for writable and -1 for an unknown database name, hence
    // the exact comparison.
    if (!db_ || sqlite3_db_readonly(db_, "main") != 1) return false;
    error_ = path_ + ": the file is read-only";
    return true;
}

bool KeyValueStore::beginIfNeeded() {
    if (inTransaction_) return true;
    if (readOnly()) return false;
    // IMMEDIATE takes the write lock now, so a competing writer shows up at the first change
    // instead of in the middle of the batch.
    if (!exec("BEGIN IMMEDIATE")) return false;
    inTransaction_ = true;
    return true;
}

std::optional<std::string> KeyValueStore::get(const std::string& key) const {
    if (!db_) return std::nullopt;
    Statement s(db_, kSelect);
    s.bind(1, key);
    if (sqlite3_step(s.stmt) != SQLITE_ROW) return std::nullopt;
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
    // The byte count is asked for after the text, as it describes the form just fetched, and it
    // keeps any zero bytes inside the value.
    int n = sqlite3_column_bytes(s.stmt, 0);
    return std::string(text ? text : "", static_cast<size_t>(n));
}

bool KeyValueStore::set(const std::string& key, const std::string& value) {
    if (!db_ || !beginIfNeeded()) return false;
    Statement s(db_, kUpsert);
    s.bind(1, key);
    s.bind(2, value);
    if (sqlite3_step(s.stmt) != SQLITE_DONE) {
        error_ = path_ + ": " + sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

bool KeyValueStore::remove(const std::string& key) {
    if (!db_ || !beginIfNeeded()) return false;
    Statement s(db_, kDelete);
    s.bind(1, key);
    // Removing a key that is not there also ends in SQLITE_DONE and counts as success.
    return sqlite3_step(s.stmt) == SQLITE_DONE;
}

bool KeyValueStore::save() {
    if (!db_) return false;
    if (!inTransaction_) return true;
    // Cleared before the commit, so that after a failure and its rollback the next change begins a
    // fresh transaction. The changes since the last save are then gone and must be set again.
    inTransaction_ = false;
    if (!exec("COMMIT")) {
        exec("ROLLBACK");
        return false;
    }
    return true;
}

std::string defaultDataDir() {
    // A variable that is set but empty counts as unset; without either one, the folder is relative
    // to the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/inkguard";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/inkguard";
    return "./inkguard-data";
}

}  // namespace ink
