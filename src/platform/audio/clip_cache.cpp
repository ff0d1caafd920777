#include "platform/audio/clip_cache.h"

#include <link.h>

#include <cstring>
#include <string_view>

#include "platform/core/hash.h"
#include "platform/services/data_folder.h"

namespace ink {

namespace {

constexpr char kMagic[8] = {'I', 'N', 'K', 'C', 'L', 'I', 'P', '1'};
// Magic, key, channels, loops, frames; the samples follow, then the checksum of all before it.
constexpr size_t kHeaderBytes = 8 + 8 + 4 + 4 + 8;
constexpr size_t kChecksumBytes = 8;
// Ten minutes of stereo: far beyond any shipped clip, so a huge size is damage.
constexpr uint64_t kMaxFrames = uint64_t(AudioClip::kSampleRate) * 600;

// The GNU build id of the running program: a new synthesiser is a new program, and
// its clips must not be taken for the old one's. Empty when the program has none.
std::string programBuildId() {
    std::string id;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_NOTE) continue;
                const char* at = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
                const char* end = at + ph.p_memsz;
                while (at + sizeof(ElfW(Nhdr)) <= end) {
                    const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
                    const char* name = at + sizeof(ElfW(Nhdr));
                    const char* desc = name + ((note->n_namesz + 3) & ~3u);
                    if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 &&
                        std::memcmp(name, "GNU", 4) == 0 && desc + note->n_descsz <= end) {
                        static_cast<std::string*>(out)->assign(desc, note->n_descsz);
                        return 1;
                    }
                    at = desc + ((note->n_descsz + 3) & ~3u);
                }
            }
            return 1;  // the first object is the program itself
        },
        &id);
    return id;
}

template <class T>
void put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class T>
T get(const std::string& in, size_t at) {
    T value;
    std::memcpy(&value, in.data() + at, sizeof value);
    return value;
}

}  // namespace

uint64_t clipCacheKey(const Json& recipe) {
    // Not kept in a static: workers may still ask while the program's statics go away.
    const std::string program =
        programBuildId() + "|" INKGUARD_VERSION "|" + std::to_string(AudioClip::kSampleRate) + "|";
    return fnv1a(recipe.dump(), fnv1a(program));
}

std::string ClipCache::entryPath(const std::string& resourcePath) const {
    std::string name = resourcePath;
    for (char& c : name)
        if (c == '/' || c == '\\') c = '_';
    return folder_ + "/" + name + ".clip";
}

std::optional<AudioClip> ClipCache::load(const std::string& resourcePath, uint64_t key,
                                         std::string* why) const {
    const std::string path = entryPath(resourcePath);
    auto fail = [&](const std::string& reason) -> std::optional<AudioClip> {
        if (why) *why = path + ": " + reason;
        return std::nullopt;
    };
    std::string error;
    auto bytes =
        readTextFile(path, &error, {kHeaderBytes + kMaxFrames * 2 * sizeof(float) + kChecksumBytes, false});
    if (!bytes) return fail("not cached");
    if (bytes->size() < kHeaderBytes + kChecksumBytes || std::memcmp(bytes->data(), kMagic, 8) != 0)
        return fail("not a clip cache entry");
    if (get<uint64_t>(*bytes, 8) != key) return fail("from another recipe");
    const auto channels = get<uint32_t>(*bytes, 16);
    const auto loops = get<uint32_t>(*bytes, 20);
    const auto frames = get<uint64_t>(*bytes, 24);
    if ((channels != 1 && channels != 2) || loops > 1 || frames > kMaxFrames ||
        bytes->size() != kHeaderBytes + frames * channels * sizeof(float) + kChecksumBytes)
        return fail("damaged (its sizes do not add up)");
    const size_t body = bytes->size() - kChecksumBytes;
    if (get<uint64_t>(*bytes, body) != fnv1a(std::string_view(*bytes).substr(0, body)))
        return fail("damaged (its checksum does not match)");
    AudioClip clip;
    clip.name = resourcePath;
    clip.channels = static_cast<int>(channels);
    clip.loops = loops == 1;
    clip.samples.resize(frames * channels);
    std::memcpy(clip.samples.data(), bytes->data() + kHeaderBytes, clip.samples.size() * sizeof(float));
    return clip;
}

bool ClipCache::store(const std::string& resourcePath, uint64_t key, const AudioClip& clip) const {
    std::string bytes(kMagic, sizeof kMagic);
    bytes.reserve(kHeaderBytes + clip.samples.size() * sizeof(float) + kChecksumBytes);
    put(bytes, key);
    put(bytes, static_cast<uint32_t>(clip.channels));
    put(bytes, static_cast<uint32_t>(clip.loops ? 1 : 0));
    put(bytes, static_cast<uint64_t>(clip.frames()));
    bytes.append(reinterpret_cast<const char*>(clip.samples.data()), clip.samples.size() * sizeof(float));
    put(bytes, fnv1a(bytes));
    // The cache may be the first thing written to a new data folder, which is the player's alone.
    return makeOwnerOnlyFolder(folder_) && writeTextFile(entryPath(resourcePath), bytes, true);
}

}  // namespace ink
