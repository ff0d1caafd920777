// What a parsed clip recipe holds, shared by the reader and the synthesiser.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/audio/audio_synth.h"

namespace ink {

namespace synth {

inline constexpr double kRate = AudioClip::kSampleRate;
inline constexpr double kMinRamp =
    0.002;  // every note fades in and out over at least this, so nothing clicks
inline constexpr double kSquareSoftness = 4;  // tanh drive of the square: round edges, few high harmonics
inline constexpr double kTailFade = 0.005;    // a cut-short clip fades out over this
inline constexpr double kDefaultPeak = 0.7;

enum class Wave { Sine, Triangle, Square, Saw, White, Pink };
inline constexpr std::array<const char*, 4> kToneWaves = {"sine", "triangle", "square", "saw"};
inline constexpr std::array<const char*, 2> kNoiseColors = {"white", "pink"};
inline constexpr std::array<const char*, 3> kLayerTypes = {"tone", "noise", "sequence"};

struct Envelope {
    double attack = 0.005, decay = 0.1, sustain = 0.7, release = 0.1;  // seconds, level 0..1
};

// A filter cutoff moving linearly from `from` to `to` over a note; 0 means no filter.
struct Sweep {
    double from = 0, to = 0;
    bool on() const { return from > 0; }
};

struct Voice {
    Wave wave = Wave::Sine;
    double gain = 1;
    Envelope envelope;
    Sweep lowpass, highpass;
    double vibratoRate = 0, vibratoCents = 0, vibratoDelay = 0;
    double bendSemitones = 0, bendTime = 0;  // bendTime 0: over the whole note
    double detuneCents = 0;
    double pan = 0;    // -1 left .. 1 right
    double strum = 0;  // seconds between the notes of a chord
    bool noise() const { return wave == Wave::White || wave == Wave::Pink; }
};

struct NoteEvent {
    size_t voice = 0;
    double start = 0, hold = 0;  // seconds; the release follows the hold
    double hz = 0;               // unused by noise
    double gain = 1;
    uint32_t seed = 1;
};

struct Echo {
    double time = 0, feedback = 0, mix = 0;
    bool on() const { return time > 0 && mix > 0; }
};

}  // namespace synth

struct ClipRecipe::Data {
    int channels = 1;
    bool loop = false;
    double length = 0;  // seconds
    double peak = synth::kDefaultPeak;
    double lowpass = 0;  // master cutoff in Hz, 0 for none
    synth::Echo echo;
    std::vector<synth::Voice> voices;
    std::vector<synth::NoteEvent> notes;
};

}  // namespace ink
