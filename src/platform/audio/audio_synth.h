// Sound synthesis: clips rendered from small JSON recipes (oscillators, notes and
// chords, noise, envelopes, filters, vibrato, tempo sequences, echo), so the game
// ships no binary audio. A looping recipe wraps its tails to its start, so it joins seamlessly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/json.h"

namespace ink {

// Rendered PCM: 44100 Hz, interleaved, every sample within [-1, 1].
struct AudioClip {
    static constexpr int kSampleRate = 44100;
    std::string name;    // resource path it came from
    int channels = 1;    // 1 mono, 2 stereo
    bool loops = false;  // made to repeat without a seam
    std::vector<float> samples;

    size_t frames() const { return samples.size() / static_cast<size_t>(channels); }
    double seconds() const { return static_cast<double>(frames()) / kSampleRate; }
};

// A checked recipe: what the clip will be, before any sample is rendered.
// Parsing is cheap; rendering is the costly part and is done once per clip.
class ClipRecipe {
  public:
    // Errors are "file: json.path: what", one per problem; nullopt when there is any.
    static std::optional<ClipRecipe> parse(const Json& recipe, const std::string& file,
                                           std::vector<std::string>& errors);

    double seconds() const;
    int channels() const;
    bool loops() const;
    AudioClip render(const std::string& name) const;

    struct Data;

  private:
    std::shared_ptr<const Data> data_;
};

// The clip played `pitch` times faster (and higher); a looping clip stays seamless.
AudioClip resampled(const AudioClip& clip, float pitch);

// A 16-bit PCM WAV file of the clip, as bytes (what SDL_mixer loads and sox reads).
std::vector<uint8_t> encodeWav(const AudioClip& clip);

}  // namespace ink
