#include "platform/core/json.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <vector>

namespace ink {

namespace {

std::string placeOf(std::string_view text, std::string_view sourceName, size_t end) {
    size_t line = 1, column = 1;
    end = std::min(end, text.size());
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::string(sourceName) + ":" + std::to_string(line) + ":" + std::to_string(column);
}

std::string shortened(std::string s, size_t maxChars) {
    if (s.size() <= maxChars) return s;
    s.resize(maxChars);
    return s + "...";
}

// Offset of the first bracket that opens level kMaxJsonDepth + 1, if any. Linear,
// and run before the parser so no over-deep tree is ever built.
std::optional<size_t> tooDeepAt(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::nullopt;
}

// Builds the tree from parser events. nlohmann's own builder looks each key up in
// the ordered object (a linear scan), which makes an object of n members cost n^2;
// here a member is appended, and a hash index finds duplicates once an object grows.
class TreeBuilder : public nlohmann::json_sax<Json> {
  public:
    Json root;
    size_t errorAt = 0;
    std::string errorWhat;
    std::string errorToken;
    bool rangeError = false;

    bool null() override { return put(nullptr); }
    bool boolean(bool v) override { return put(v); }
    bool number_integer(number_integer_t v) override { return put(v); }
    bool number_unsigned(number_unsigned_t v) override { return put(v); }
    bool number_float(number_float_t v, const string_t&) override { return put(v); }
    bool string(string_t& v) override { return put(std::move(v)); }
    bool binary(binary_t& v) override { return put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& k) override {
        Open& top = open_.back();
        // The ordered object is a vector of members underneath; index it as one.
        auto& members = static_cast<Json::object_t::Container&>(top.value->get_ref<Json::object_t&>());
        if (members.size() >= kIndexFrom && top.index.empty())
            for (size_t i = 0; i < members.size(); ++i) top.index.emplace(members[i].first, i);
        std::optional<size_t> found;
        if (!top.index.empty()) {
            if (auto it = top.index.find(k); it != top.index.end()) found = it->second;
        } else {
            for (size_t i = 0; i < members.size() && !found; ++i)
                if (members[i].first == k) found = i;
        }
        // A repeated key keeps its first place and takes the last value, as nlohmann does.
        if (!found) {
            found = members.size();
            if (!top.index.empty()) top.index.emplace(k, *found);
            members.emplace_back(std::move(k), nullptr);
        }
        slot_ = &members[*found].second;
        return true;
    }

    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& ex) override {
        errorAt = position;
        errorWhat = ex.what();
        errorToken = lastToken;
        rangeError = ex.id == 406;
        return false;
    }

  private:
    static constexpr size_t kIndexFrom = 16;
    struct Open {
        Json* value;
        std::unordered_map<std::string, size_t> index;
    };
    std::vector<Open> open_;
    Json* slot_ = nullptr;  // the member whose key was just read

    // A container's elements stay in place while a later sibling is being read.
    Json* place(Json&& v) {
        if (open_.empty()) {
            root = std::move(v);
            return &root;
        }
        Json& top = *open_.back().value;
        if (top.is_array()) {
            auto& items = top.get_ref<Json::array_t&>();
            items.push_back(std::move(v));
            return &items.back();
        }
        *slot_ = std::move(v);
        return slot_;
    }
    bool put(Json&& v) {
        place(std::move(v));
        return true;
    }
    bool open(Json&& container) {
        open_.push_back({place(std::move(container)), {}});
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }
};

std::string errnoText(int code) {
    return std::strerror(code);
}

}  // namespace

std::optional<Json> parseJson(std::string_view text, std::string_view sourceName, JsonError* error) {
    if (auto at = tooDeepAt(text)) {
        if (error)
            error->message = placeOf(text, sourceName, *at) + ": JSON nested deeper than " +
                             std::to_string(kMaxJsonDepth) + " levels";
        return std::nullopt;
    }
    TreeBuilder builder;
    if (Json::sax_parse(text.begin(), text.end(), &builder)) return std::move(builder.root);
    if (error) {
        std::string what = builder.errorWhat;
        if (builder.rangeError) {
            // A number too big for a double ("1e999"): nlohmann's range error, at the number.
            auto close = what.find("] ");
            if (close != std::string::npos) what = what.substr(close + 2);
            size_t start = builder.errorAt >= builder.errorToken.size()
                               ? builder.errorAt - builder.errorToken.size()
                               : 0;
            error->message =
                placeOf(text, sourceName, start) + ": JSON number out of range: " + shortened(what, 120);
        } else {
            // nlohmann prefixes "[json.exception.parse_error.101] parse error at line L, column C: ".
            auto colon = what.find(": ");
            if (colon != std::string::npos) what = what.substr(colon + 2);
            error->message = placeOf(text, sourceName, builder.errorAt > 0 ? builder.errorAt - 1 : 0) +
                             ": JSON syntax error: " + shortened(what, 160);
        }
    }
    return std::nullopt;
}

std::optional<std::string> readTextFile(const std::string& path, std::string* error, FileLimits limits) {
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (error) *error = path + ": " + why;
        return std::nullopt;
    };
    // Non-blocking, so a FIFO in a file's place cannot hold the game up; the check
    // below then turns it away.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (limits.followLinks ? 0 : O_NOFOLLOW);
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) return fail(errno == ELOOP ? "is a symbolic link, not a file" : errnoText(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0) return fail(errnoText(errno));
    if (!S_ISREG(st.st_mode)) return fail("not a regular file");
    if (static_cast<unsigned long long>(st.st_size) > limits.maxBytes)
        return fail("larger than " + std::to_string(limits.maxBytes) + " bytes");
    std::string text;
    text.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    // A file that grows while read is cut at the limit, never read past it.
    while (got < text.size()) {
        ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errnoText(errno));
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    text.resize(got);
    return text;
}

std::optional<Json> readJsonFile(const std::string& path, JsonError* error, FileLimits limits) {
    std::string why;
    auto text = readTextFile(path, &why, limits);
    if (!text) {
        if (error) error->message = path + ": cannot read file (" + why.substr(path.size() + 2) + ")";
        return std::nullopt;
    }
    return parseJson(*text, path, error);
}

bool writeTextFile(const std::string& path, std::string_view text, bool ownerOnly) {
    std::filesystem::path target(path);
    std::error_code ec;
    if (target.has_parent_path() && std::filesystem::create_directories(target.parent_path(), ec) &&
        ownerOnly)
        ::chmod(target.parent_path().c_str(), 0700);  // a folder made for the owner's file is theirs alone
    std::string tmp = path + ".tmp";
    // A stale temporary (or a link planted in its name) is removed, never written through.
    ::unlink(tmp.c_str());
    int fd =
        ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ownerOnly ? 0600 : 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

std::string jsonExcerpt(const Json& value, size_t maxChars) {
    std::string text;
    try {
        text = value.dump();
    } catch (const Json::exception&) {
        // Text that is not UTF-8 cannot be dumped strictly.
        text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    return shortened(std::move(text), maxChars);
}

std::string prettyJson(const Json& j) {
    return j.dump(2) + "\n";
}

}  // namespace ink
