/*
 * Checks that rendered clips survive the trip through the disk cache and that a damaged or
 * mismatched entry is refused. The cache tests store a small clip under a key and load it back, in
 * the damage cases after editing the file's bytes in between. The last test goes through the clip
 * library, where a refused entry must lead to a fresh render and a rewritten file. Every test has
 * its own temporary folder, but the library is shared, so its cache folder is reset at the end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "platform/audio/audio.h"
#include "platform/audio/clip_cache.h"
#include "platform/core/engine.h"
#include "support/temp_dir.h"

namespace ink {
namespace {

AudioClip smallClip() {
    AudioClip clip;
    clip.name = "Audio/test";
    clip.channels = 2;
    clip.loops = true;
    // 200 stereo frames running from -0.5 to about 0.44. The pattern repeats every 17 values, an
    // odd number, so swapped channels or shifted samples would show up in the comparison.
    for (int i = 0; i < 400; ++i) clip.samples.push_back(static_cast<float>(i % 17) / 17.0f - 0.5f);
    return clip;
}

constexpr uint64_t kKey = 0x1234abcd5678ef00ull;

TEST(ClipCacheTest, AnIntactEntryComesBackSampleForSample) {
    TempDir dir("inkguard-clips-");
    // Neither folder exists yet, so store has to create both levels.
    ClipCache cache(dir.str() + "/cache/sounds");
    const AudioClip clip = smallClip();
    ASSERT_TRUE(cache.store("Audio/test", kKey, clip));
    std::string why;
    auto back = cache.load("Audio/test", kKey, &why);
    ASSERT_TRUE(back) << why;
    // Exact equality on floats: values such as 1/17 - 0.5 would not survive rounding to 16 bits.
    EXPECT_EQ(back->samples, clip.samples);
    EXPECT_EQ(back->channels, 2);
    EXPECT_TRUE(back->loops);
    EXPECT_EQ(back->name, "Audio/test");
    // The cache is in the player's data folder: every folder it made is theirs alone.
    struct stat st {};
    ASSERT_EQ(::stat((dir.str() + "/cache").c_str(), &st), 0);
    // The mask drops the file-type bits and leaves the permissions, which must be the owner's
    // only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// One way to spoil an entry, with the key to ask for and a piece of the message expected in
// return.
struct Damage {
    const char* name;
    std::function<void(std::string& bytes)> apply;  // applied to the stored file's bytes
    uint64_t askedKey = kKey;
    const char* reason;
};

class ClipCacheDamageTest : public ::testing::TestWithParam<Damage> {};

TEST_P(ClipCacheDamageTest, IsRefusedWithTheReasonAndTheFile) {
    TempDir dir("inkguard-clips-");
    ClipCache cache(dir.str());
    ASSERT_TRUE(cache.store("Audio/test", kKey, smallClip()));
    auto bytes = readTextFile(cache.entryPath("Audio/test"), nullptr, {64u << 20, false});
    ASSERT_TRUE(bytes);
    GetParam().apply(*bytes);
    ASSERT_TRUE(writeTextFile(cache.entryPath("Audio/test"), *bytes));
    std::string why;
    EXPECT_FALSE(cache.load("Audio/test", GetParam().askedKey, &why));
    // The message must name the file as well as the reason.
    EXPECT_NE(why.find(cache.entryPath("Audio/test")), std::string::npos) << why;
    EXPECT_NE(why.find(GetParam().reason), std::string::npos) << why;
}

// The first case leaves the bytes intact and asks with a different key. Cutting 10 bytes must be
// reported as wrong sizes, not as a bad checksum, so the sizes are judged first.
INSTANTIATE_TEST_SUITE_P(
    Entries, ClipCacheDamageTest,
    ::testing::Values(
        Damage{"from_another_recipe", [](std::string&) {}, kKey + 1, "another recipe"},
        Damage{"truncated", [](std::string& b) { b.resize(b.size() - 10); }, kKey, "sizes"},
        Damage{"a_sample_changed", [](std::string& b) { b[b.size() / 2] ^= 0x40; }, kKey, "checksum"},
        Damage{"the_checksum_changed", [](std::string& b) { b.back() ^= 0x01; }, kKey, "checksum"},
        Damage{"frames_far_too_many", [](std::string& b) { b[24 + 6] = 0x7f; }, kKey, "sizes"},
        Damage{"not_an_entry", [](std::string& b) { b = "RIFF and then some"; }, kKey, "not a clip"}),
    [](const auto& info) { return std::string(info.param.name); });

// The library trusts no entry: a damaged one and one holding another recipe's
// sound are both rendered again from the recipe and written back.
TEST(ClipCacheTest, TheLibraryRendersAgainOverADamagedOrForeignEntry) {
    Engine engine;
    TempDir dir("inkguard-clips-");
    ClipCache cache(dir.str());
    const ClipRecipe* tick = audioClips().recipe("Audio/tick");
    ASSERT_TRUE(tick);
    // Rendered straight from the recipe, bypassing the cache, as the reference. Comparing against
    // it relies on a recipe giving identical samples each time.
    const AudioClip truth = tick->render("Audio/tick");
    auto json = [&](const char* path) { return *engine.resources.loadJson(path); };
    // The key comes from the recipe's JSON, which is how an entry made from another recipe is told
    // apart.
    const uint64_t tickKey = clipCacheKey(json("Audio/tick"));
    const AudioClip click = audioClips().recipe("Audio/click")->render("Audio/click");

    // Stored as functions because each must run inside the loop, after the library has been
    // cleared.
    const std::vector<std::pair<const char*, std::function<void()>>> planted = {
        {"a click under the tick's name and another recipe's key",
         [&] { cache.store("Audio/tick", clipCacheKey(json("Audio/click")), click); }},
        {"the tick's key over damaged samples",
         [&] {
             cache.store("Audio/tick", tickKey, truth);
             auto bytes = *readTextFile(cache.entryPath("Audio/tick"));
             bytes[100] ^= 0x10;
             writeTextFile(cache.entryPath("Audio/tick"), bytes);
         }},
    };
    for (const auto& [what, plant] : planted) {
        // Without clearing, the library could answer from memory and never read the planted file.
        audioClips().clear();
        audioClips().setCacheFolder(dir.str());
        plant();
        const AudioClip* got = audioClips().clip("Audio/tick");
        ASSERT_TRUE(got) << what;
        EXPECT_EQ(got->samples, truth.samples) << what;
        // Read through the test's own cache object, so success means the library wrote a good
        // entry over the planted one.
        auto rewritten = cache.load("Audio/tick", tickKey);
        ASSERT_TRUE(rewritten) << what;
        EXPECT_EQ(rewritten->samples, truth.samples) << what;
    }
    // The library outlives this test, so it must let go of the temporary folder before that is
    // removed.
    audioClips().clear();
    audioClips().setCacheFolder("");
}

}  // namespace
}  // namespace ink
