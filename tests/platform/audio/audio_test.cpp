/*
 * Drives audio sources, clip recipes, shipped sounds, WAV encoding and the mixer, and checks what
 * comes out. The source tests swap in a recording backend, so plays, one-shots and stops become
 * events to inspect without a device. Recipe tests parse JSON text and look at either the error
 * list or the rendered samples, while the mixer tests run real playback through SDL. The current
 * backend and the clip library are shared through free functions, so tests that install a backend
 * finish with closeAudio, and the test that needs unrendered clips clears the library first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/audio/audio.h"
#include "platform/audio/audio_backends.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace ink {
namespace {

// Clip names are paths under the resource root without the .json extension, the same form the
// shipped-sounds test builds from the folder listing.
const std::string kMusic = "Audio/music_menu";
const std::string kTick = "Audio/tick";
const std::string kClick = "Audio/click";

class AudioSourceTest : public ::testing::Test {
  protected:
    // Members initialise in declaration order, so the engine exists before the recorder is
    // installed, and the source is created last, with the recorder already in place.
    AudioSourceTest() : recorder(useAudioBackend<RecordingAudioBackend>()) {
        registerAudioComponents();
        source = engine.scene().createObject("Sound")->addComponent<AudioSource>();
    }
    // The destructor body runs before the members are destroyed, so audio closes while the engine
    // and its sources are still alive.
    ~AudioSourceTest() override { closeAudio(); }

    Engine engine;
    RecordingAudioBackend& recorder;
    // Belongs to the object created in the scene; the tests use it but never delete it.
    AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, MutedSourceRecordsMutedPlaysAndOneShotsAndFollowsUnmuteAtOnce) {
    source->setClip(kMusic);
    source->setLoop(true);
    source->setMute(true);
    source->play();
    source->playOneShot(kClick);

    // The three setters before play are expected to record nothing, which is why exactly two
    // events must be here.
    auto events = recorder.eventsOf(*source);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, AudioEvent::Kind::Play);
    EXPECT_EQ(events[1].kind, AudioEvent::Kind::OneShot);
    for (auto& e : events) {
        EXPECT_TRUE(e.muted) << e.clip;
        EXPECT_FALSE(e.audible()) << e.clip;
    }
    // Muting keeps time: the music still runs and is heard the moment mute lifts.
    EXPECT_TRUE(source->isPlaying());
    // This asks about the source as it is now, while an event's muted flag keeps the state at the
    // moment of the play. Lifting the mute therefore changes this answer without a new play.
    EXPECT_FALSE(recorder.audible(*source));
    source->setMute(false);
    EXPECT_TRUE(recorder.audible(*source));
    EXPECT_EQ(events[0].object, "Sound");
}

TEST_F(AudioSourceTest, OneShotsOverlapAndLeaveTheSourcesOwnClip) {
    source->setClip(kMusic);
    source->setLoop(true);
    source->setVolume(0.5f);
    source->play();
    source->playOneShot(kTick, 0.8f);
    source->playOneShot(kClick);

    EXPECT_EQ(source->clip(), kMusic);
    // The click was the last thing asked for, yet the current clip is still the music: one-shots
    // are tracked apart from the source's own sound.
    EXPECT_EQ(recorder.currentClip(*source), kMusic);
    EXPECT_TRUE(source->isPlaying());
    auto events = recorder.eventsOf(*source);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].clip, kTick);
    EXPECT_FLOAT_EQ(events[1].volume, 0.4f);  // the source's volume times the one-shot's
    EXPECT_EQ(events[2].clip, kClick);
    // With no second argument the one-shot's scale is 1, so it plays at the source's own 0.5.
    EXPECT_FLOAT_EQ(events[2].volume, 0.5f);

    // A one-shot on a silent source does not start its clip either.
    auto* other = engine.scene().createObject("Other")->addComponent<AudioSource>();
    other->setClip(kMusic);
    other->playOneShot(kTick);
    EXPECT_FALSE(other->isPlaying());
}

TEST_F(AudioSourceTest, PlayReplacesTheOwnSoundAndStopEndsIt) {
    source->setClip(kMusic);
    source->setLoop(true);
    source->play();
    // The clip and loop flag change while the music still runs; the second play takes them up
    // without a stop in between.
    source->setClip("Audio/jingle_win");
    source->setLoop(false);
    source->play();
    EXPECT_EQ(recorder.currentClip(*source), "Audio/jingle_win");
    source->stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(recorder.events().back().kind, AudioEvent::Kind::Stop);
}

TEST_F(AudioSourceTest, ASoundEndsAfterItsLengthUnlessItLoops) {
    auto* looping = engine.scene().createObject("Loop")->addComponent<AudioSource>();
    looping->setClip("Audio/pen_scratch");  // half a second
    looping->setLoop(true);
    looping->play();
    source->setClip(kTick);  // 0.06 s
    source->play();
    // Advances engine time by 0.1 s in steps of 0.02 s, enough to pass the tick's 0.06 s, so
    // playback can end without real waiting.
    engine.runFor(0.1, 0.02f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(looping->isPlaying());

    // Half pitch stretches 0.06 s to 0.12 s, so after another 0.1 s the sound still has about 0.02
    // s to go.
    source->setPitch(0.5f);  // twice as long
    source->play();
    engine.runFor(0.1, 0.02f);
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioSourceTest, NothingPlaysFromAHiddenSourceOrAMissingClip) {
    log::setEnabled(true);  // a game component earlier in the run may have switched it off
    log::setCapture(true);
    // Lines captured by earlier tests would otherwise be counted below.
    log::clearCaptured();
    source->playOneShot("Audio/no_such_sound");
    source->playOneShot("Audio/no_such_sound");
    const std::vector<std::string> lines = log::captured();
    // Counts the lines that name the clip rather than all lines, so unrelated log output cannot
    // upset the result.
    size_t errors = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Audio/no_such_sound") != std::string::npos;
    });
    EXPECT_EQ(errors, 1u);  // reported once, not on every play
    log::setCapture(false);

    source->setClip(kMusic);
    // The object is hidden before either call, so both the source's own clip and a one-shot are
    // tried from an inactive object.
    source->gameObject()->setActive(false);
    source->play();
    source->playOneShot(kTick);
    EXPECT_FALSE(source->isPlaying());
    // Looks at the events of every source and rules out only plays and one-shots, so an event of
    // another kind would not fail the test. This also covers the two requests for the unknown clip
    // above.
    for (auto& e : recorder.events()) EXPECT_NE(e.kind, AudioEvent::Kind::Play);
    for (auto& e : recorder.events()) EXPECT_NE(e.kind, AudioEvent::Kind::OneShot);
}

TEST_F(AudioSourceTest, TemplateFieldsLoadAndPlayOnAwakeStartsTheClip) {
    Json entry = Json::parse(R"({"name": "Music", "components": [{"type": "AudioSource",
        "clip": "Audio/music_gameplay", "volume": 0.6, "loop": true, "playOnAwake": true, "pitch": 1}]})");
    LoadResult built = engine.resources.build(entry, "audio_test");
    ASSERT_TRUE(built.root) << (built.errors.empty() ? "" : built.errors.front());
    // Nothing here calls play: creating the object from its template has to start the clip by
    // itself, and the single Play event below shows it does so once, with loop and volume already
    // loaded.
    GameObject* music = instantiate(*built.root, engine.scene());
    auto* s = music->getComponent<AudioSource>();
    ASSERT_TRUE(s);
    EXPECT_EQ(recorder.currentClip(*s), "Audio/music_gameplay");
    auto events = recorder.eventsOf(*s);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].loop);
    EXPECT_FLOAT_EQ(events[0].volume, 0.6f);

    // A button's click sound, called by name from its template.
    std::string why;
    // The method is found by its name and given one JSON value, so the volume scale is left at its
    // default. The music must remain the current clip afterwards.
    ASSERT_TRUE(invokeMethod(*s, "playOneShot", Json("Audio/click"), &why)) << why;
    EXPECT_EQ(recorder.events().back().kind, AudioEvent::Kind::OneShot);
    EXPECT_EQ(recorder.events().back().clip, "Audio/click");
    EXPECT_EQ(recorder.currentClip(*s), "Audio/music_gameplay");
}

// --- recipes -------------------------------------------------------------------

std::vector<std::string> parseErrors(const std::string& text) {
    std::vector<std::string> errors;
    auto recipe = ClipRecipe::parse(Json::parse(text), "bad.json", errors);
    // A recipe comes back exactly when no error was added. Checking it here holds each bad recipe
    // to that rule as well as to its message.
    EXPECT_EQ(recipe.has_value(), errors.empty());
    return errors;
}

TEST(ClipRecipeTest, BadRecipesNameTheFileAndThePathOfTheFault) {
    // A fragment without braces, to be spliced into a layer. It already supplies a valid type and
    // duration, so the field added after it is the only fault.
    const std::string tone = R"("type": "tone", "duration": 0.1)";
    // One fault per recipe, since the check below allows a single message. Some cases pin down
    // limits: a note starting at 0.5 s in a 0.5 s clip is refused, so the end is exclusive, and a
    // sequence made only of rests counts as playing nothing. Positions in the messages count from
    // zero, so the 5 in ["C4", 5] is note[1].
    struct Case {
        std::string recipe;
        std::string error;
    } cases[] = {
        {"[1, 2]", "bad.json: expected a recipe object, found an array"},
        {R"({"layers": []})", "bad.json: layers: expected a non-empty array of layers, found an array"},
        {R"({"layers": [{"type": "drum"}]})",
         "bad.json: layers[0].type: expected one of tone, noise, sequence, found \"drum\""},
        {R"({"layers": [{)" + tone + R"(, "note": "H4"}]})",
         "bad.json: layers[0].note: unknown note \"H4\" (a letter A to G, an optional # or b, and an octave, "
         "e.g. \"C#5\")"},
        {R"({"layers": [{)" + tone + R"(, "note": ["C4", 5]}]})",
         "bad.json: layers[0].note[1]: must be from 20 to 20000, found 5"},
        {R"({"layers": [{)" + tone + R"(, "note": "C4", "wave": "sqare"}]})",
         "bad.json: layers[0].wave: expected one of sine, triangle, square, saw, found \"sqare\""},
        {R"({"layers": [{)" + tone + R"(, "note": "C4", "envelope": {"attack": -1}}]})",
         "bad.json: layers[0].envelope.attack: must be from 0 to 10, found -1"},
        {R"({"layers": [{)" + tone + R"(, "note": "C4", "volume": 1}]})",
         "bad.json: layers[0].volume: unknown field \"volume\""},
        {R"({"layers": [{)" + tone + R"(, "note": "C4", "pan": 0.5}]})",
         "bad.json: layers[0].pan: pan needs a stereo clip (\"channels\": 2)"},
        {R"({"layers": [{"type": "tone", "note": "C4"}]})",
         "bad.json: layers[0]: missing \"duration\" (seconds the sound holds before its release)"},
        {R"({"loop": true, "layers": [{)" + tone + R"(, "note": "C4"}]})",
         "bad.json: a looping clip needs its \"length\" (seconds) or \"beats\""},
        {R"({"length": 0.5, "layers": [{)" + tone + R"(, "note": "C4", "start": 0.5}]})",
         "bad.json: layers[0]: a note starts at 0.5 s, at or after the clip's end (0.5 s)"},
        {R"({"layers": [{"type": "sequence", "voice": {}, "steps": [["C4", 1]]}]})",
         "bad.json: layers[0]: needs a \"tempo\" in beats per minute, here or on the clip"},
        {R"({"tempo": 120, "layers": [{"type": "sequence", "voice": {"type": "noise"},
             "steps": [["x", 1], ["C4", 1]]}]})",
         "bad.json: layers[0].steps[1][0]: a noise voice plays \"x\" (a hit) or \"-\" (a rest), found "
         "\"C4\""},
        {R"({"tempo": 120, "layers": [{"type": "sequence", "voice": {}, "steps": [["C4"]]}]})",
         "bad.json: layers[0].steps[0]: expected [note, beats] or [note, beats, gain], found [\"C4\"]"},
        {R"({"tempo": 120, "layers": [{"type": "sequence", "voice": {}, "steps": [["-", 4]]}]})",
         "bad.json: plays no notes"},
        {R"({"channels": 3, "layers": [{)" + tone + R"(, "note": "C4"}]})",
         "bad.json: channels: expected 1 (mono) or 2 (stereo), found 3"},
    };
    for (auto& c : cases) {
        auto errors = parseErrors(c.recipe);
        // Compares the whole list, so a second error caused by the first would fail the case just
        // as a wrong message would.
        EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.recipe;
    }
}

// Samples are interleaved by frame: in a stereo clip, channel 1 takes indices 1, 3, 5 and so on.
// The channel must be below clip.channels, or the index lands in the next frame and finally past
// the end.
std::vector<float> channelOf(const AudioClip& clip, int c) {
    std::vector<float> out;
    for (size_t i = 0; i < clip.frames(); ++i) out.push_back(clip.samples[i * clip.channels + c]);
    return out;
}

AudioClip renderText(const std::string& text) {
    std::vector<std::string> errors;
    auto recipe = ClipRecipe::parse(Json::parse(text), "test.json", errors);
    // ASSERT macros need a function returning void, so a parse failure is recorded here and the
    // caller goes on with an empty clip.
    EXPECT_TRUE(recipe) << (errors.empty() ? "" : errors.front());
    return recipe ? recipe->render("test") : AudioClip{};
}

TEST(ClipRecipeTest, NotesSoundAtTheirPitch) {
    struct Case {
        const char* note;
        double hz;
    } cases[] = {{"A4", 440},     {"C4", 261.63},   {"F#3", 185.0},
                 {"Bb2", 116.54}, {"C#6", 1108.73}, {"660", 660}};
    for (auto& c : cases) {
        // A value starting with a digit goes into the JSON bare, as a frequency in hertz; a note
        // name needs quotes. The cast matters because isdigit is undefined for negative char
        // values.
        std::string note =
            std::isdigit(static_cast<unsigned char>(c.note[0])) ? c.note : '"' + std::string(c.note) + '"';
        // One second of tone makes the number of cycles equal the frequency. No attack and full
        // sustain keep the level steady throughout.
        AudioClip clip = renderText(R"({"length": 1, "layers": [{"type": "tone", "note": )" + note +
                                    R"(, "duration": 1, "envelope": {"attack": 0, "sustain": 1}}]})");
        int rising = 0;
        // Each cycle crosses zero upwards once, so A4 gives about 440. The tolerance of 2 absorbs
        // fractional frequencies such as 261.63 and the partial cycles at the ends. The clip is
        // mono, so a frame number is also a sample index.
        for (size_t i = 1; i < clip.frames(); ++i) rising += clip.samples[i - 1] < 0 && clip.samples[i] >= 0;
        EXPECT_NEAR(rising, c.hz, 2) << c.note;
    }
}

TEST(ClipRecipeTest, ClipHasItsLengthAndIsNormalisedToItsPeak) {
    // The saw is asked to hold for 0.5 s in a clip of 0.25 s, so the length has to cut it, and the
    // noise gain of 2 gives the normalising something to scale.
    AudioClip clip = renderText(R"({"length": 0.25, "channels": 2, "peak": 0.5, "layers": [
        {"type": "tone", "wave": "saw", "note": "C3", "duration": 0.5, "pan": -0.5},
        {"type": "noise", "color": "pink", "duration": 0.1, "lowpass": [300, 3000], "gain": 2}]})");
    EXPECT_EQ(clip.channels, 2);
    // Frames count both channels together: 0.25 s at 44100 per second is 11025 frames, held as
    // 22050 floats.
    EXPECT_EQ(clip.frames(), 11025u);
    float peak = 0;
    for (float s : clip.samples) peak = std::max(peak, std::abs(s));
    EXPECT_NEAR(peak, 0.5f, 1e-4f);
    // Cut short by its length, it still fades to silence rather than stopping on a step.
    EXPECT_EQ(clip.samples.back(), 0.0f);
}

TEST(ClipRecipeTest, LoopingClipWrapsItsTailsToItsStart) {
    // The %s slot takes the loop field or nothing, so the two clips differ in looping alone.
    const char* recipe = R"({"length": 0.5, %s "layers": [
        {"type": "tone", "note": "A4", "start": 0.4, "duration": 0.2, "envelope": {"release": 0.1}}]})";
    char looped[512], plain[512];
    std::snprintf(looped, sizeof looped, recipe, R"("loop": true,)");
    std::snprintf(plain, sizeof plain, recipe, "");
    // The note starts at 0.4 s, holds for 0.2 s and releases for 0.1 s, ending at 0.7 s. In a 0.5
    // s clip that leaves 0.2 s to wrap to the start when looping, and to be cut off otherwise.
    AudioClip loop = renderText(looped);
    AudioClip once = renderText(plain);
    // Wrapping must not lengthen the clip.
    ASSERT_EQ(loop.frames(), once.frames());
    float startLoop = 0, startOnce = 0;
    for (size_t i = 0; i < 2205; ++i) {  // the first 50 ms
        startLoop = std::max(startLoop, std::abs(loop.samples[i]));
        startOnce = std::max(startOnce, std::abs(once.samples[i]));
    }
    EXPECT_GT(startLoop, 0.3f);  // the note that ran past the end rings on at the start
    EXPECT_EQ(startOnce, 0.0f);
}

// Every shipped recipe, rendered: within range, no NaN, not silent, of its stated length.
TEST(ShippedSoundsTest, EveryRecipeRendersCleanly) {
    Engine engine;
    std::vector<std::string> names;
    // Lists this one folder without descending, and turns each recipe file back into its clip
    // name.
    for (auto& f : std::filesystem::directory_iterator(engine.resources.root() + "/Audio"))
        if (f.path().extension() == ".json") names.push_back("Audio/" + f.path().stem().string());
    // A lower bound, so recipes can be added freely while an empty or wrong folder cannot let the
    // loop below pass without checking anything.
    ASSERT_GE(names.size(), 19u);
    audioClips().preloadAll();
    for (auto& name : names) {
        const ClipRecipe* recipe = audioClips().recipe(name);
        const AudioClip* clip = audioClips().clip(name);
        ASSERT_TRUE(recipe && clip) << name;
        // Rounds to the nearest frame: a 0.06 s recipe, for instance, must give 2646 frames.
        EXPECT_EQ(clip->frames(),
                  static_cast<size_t>(std::lround(recipe->seconds() * AudioClip::kSampleRate)))
            << name;
        float peak = 0;
        for (float s : clip->samples) {
            // Has to come before the maximum: std::max(peak, NaN) returns peak, so a NaN would
            // otherwise slip through unnoticed.
            ASSERT_TRUE(std::isfinite(s)) << name;
            peak = std::max(peak, std::abs(s));
        }
        EXPECT_GT(peak, 0.1f) << name;
        EXPECT_LE(peak, 0.8f) << name;  // headroom: nothing loud
    }
}

TEST(ShippedSoundsTest, MusicLoopsJoinWithoutAClick) {
    Engine engine;
    for (const char* name : {"Audio/music_menu", "Audio/music_gameplay", "Audio/pen_scratch"}) {
        const AudioClip* clip = audioClips().clip(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_TRUE(clip->loops) << name;
        for (int c = 0; c < clip->channels; ++c) {
            // Channels are taken apart first, because neighbouring values in a stereo clip belong
            // to left and right and their difference is no step of the signal.
            std::vector<float> x = channelOf(*clip, c);
            // The seam is one more step of the signal: no bigger than the steps inside it.
            float largestStep = 0;
            for (size_t i = 1; i < x.size(); ++i)
                largestStep = std::max(largestStep, std::abs(x[i] - x[i - 1]));
            EXPECT_LE(std::abs(x.front() - x.back()), largestStep) << name << " channel " << c;
            // A fixed ceiling as well, since a clip with large steps inside it would allow an
            // equally large jump at the seam.
            EXPECT_LT(std::abs(x.front() - x.back()), 0.05f) << name << " channel " << c;
        }
    }
    const AudioClip* menu = audioClips().clip("Audio/music_menu");
    const AudioClip* game = audioClips().clip("Audio/music_gameplay");
    // Both names went through the loop above, which ends the test on a null clip, so the pointers
    // can be used here.
    for (const AudioClip* music : {menu, game}) {
        EXPECT_GE(music->seconds(), 8.0);
        EXPECT_LE(music->seconds(), 16.0);
    }
}

TEST(AudioEncodingTest, WavHeaderAndSamplesAndPitchedLength) {
    AudioClip clip;
    clip.channels = 2;
    clip.samples = {0.0f, 1.0f, -1.0f, 0.5f};
    std::vector<uint8_t> wav = encodeWav(clip);
    // Two stereo frames are four 16-bit samples, 8 bytes, after a 44-byte header.
    ASSERT_EQ(wav.size(), 44u + 8u);
    // WAV numbers are little-endian. The top byte becomes unsigned before the shift, because a
    // byte promotes to int and moving it up 24 bits could reach the sign bit.
    auto u32 = [&](size_t at) {
        return wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 | uint32_t(wav[at + 3]) << 24;
    };
    auto i16 = [&](size_t at) { return static_cast<int16_t>(wav[at] | wav[at + 1] << 8); };
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The RIFF size leaves out its own field and the tag before it, 8 bytes in all.
    EXPECT_EQ(u32(4), 44u + 8u - 8u);
    EXPECT_EQ(wav[22], 2);       // channels
    EXPECT_EQ(u32(24), 44100u);  // sample rate
    EXPECT_EQ(u32(40), 8u);      // data bytes
    // Full scale is 32767 in both directions, so -1 gives -32767 rather than -32768. Half of it,
    // 16383.5, rounds to 16384.
    EXPECT_EQ(i16(44 + 2), 32767);
    EXPECT_EQ(i16(44 + 4), -32767);
    EXPECT_EQ(i16(44 + 6), 16384);

    // 1000 stereo frames. Pitch divides the length: 1000 / 2 is 500 frames and 1000 / 0.5 is 2000.
    clip.samples.assign(2 * 1000, 0.25f);
    EXPECT_EQ(resampled(clip, 2.0f).frames(), 500u);
    EXPECT_EQ(resampled(clip, 0.5f).frames(), 2000u);
}

// The real backend, on SDL's dummy driver so the test makes no noise.
TEST(MixerBackendTest, OneShotsNeverTakeTheChannelOfASourcesOwnSound) {
    // The final 0 keeps a driver already chosen in the environment. It must be set before the
    // backend opens.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string why;
    auto backend = openMixerBackend(&why);
    if (!backend) GTEST_SKIP() << why;
    Engine engine;
    // Ownership moves into the audio system; the reference is good only until the backend is
    // closed or replaced.
    AudioBackend& mixer = setAudioBackend(std::move(backend));
    auto* music = engine.scene().createObject("Music")->addComponent<AudioSource>();
    music->setClip("Audio/pen_scratch");
    music->setLoop(true);
    music->setVolume(0.01f);
    music->play();
    auto* effects = engine.scene().createObject("Effects")->addComponent<AudioSource>();
    effects->setVolume(0.01f);
    // Asked for in one burst with no time to finish, so the one-shots pile up and have to compete
    // with one another rather than with the music.
    for (int i = 0; i < 80; ++i) effects->playOneShot("Audio/jingle_win");
    EXPECT_TRUE(music->isPlaying());
    // The effects source has no clip of its own, and one-shots alone do not make a source count as
    // playing.
    EXPECT_FALSE(effects->isPlaying());
    music->setMute(true);  // a muted loop keeps its channel
    EXPECT_TRUE(mixer.isPlaying(*music));
    music->stop();
    EXPECT_FALSE(music->isPlaying());
    closeAudio();
}

// Start-up opens the device in the background and synthesises in the background:
// what is asked to play meanwhile never waits, and is heard once it can be.
TEST(MixerBackendTest, SoundsAskedForBeforeTheDeviceAndTheirClipsAreReadyStartOnceTheyAre) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string why;
    // Only a probe: the opened backend is a temporary, gone before the test goes on, and it tells
    // whether a device can be had at all.
    if (!openMixerBackend(&why)) GTEST_SKIP() << why;
    Engine engine;
    registerAudioComponents();
    audioClips().clear();  // nothing rendered yet
    closeAudio();          // silent, as the game starts
    auto* music = engine.scene().createObject("Music")->addComponent<AudioSource>();
    music->setClip(kMusic);
    music->setLoop(true);
    music->setVolume(0.01f);
    music->play();  // before the device is even asked for, as the first frame does
    openAudioInBackground();
    // The request counts as playing although there is no device and no rendered clip yet.
    EXPECT_TRUE(music->isPlaying());
    // Pumps on this thread until the condition holds, giving up after 1000 rounds of 5 ms, at
    // least 5 s. The final call to done catches a change made by the last round.
    auto pumpUntil = [](const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            pumpAudio();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };
    // The silent backend stays current until the device has opened, so its type shows whether the
    // switch has happened.
    ASSERT_TRUE(pumpUntil([] { return !dynamic_cast<SilentAudioBackend*>(&audioBackend()); }));
    EXPECT_TRUE(music->isPlaying());  // carried over to the device

    auto* tick = engine.scene().createObject("Tick")->addComponent<AudioSource>();
    tick->setClip(kTick);
    tick->setVolume(0.01f);
    tick->play();
    EXPECT_TRUE(tick->isPlaying());
    // A short sound that never started would wait for ever; this one starts, plays out and ends.
    EXPECT_TRUE(pumpUntil([&] { return !tick->isPlaying(); }));
    // A rendered clip shows the tick ended by playing out, not by being dropped while still
    // waiting.
    EXPECT_TRUE(audioClips().readyClip(kTick));
    EXPECT_TRUE(music->isPlaying());
    music->stop();
    EXPECT_FALSE(music->isPlaying());
    closeAudio();
}

}  // namespace
}  // namespace ink
