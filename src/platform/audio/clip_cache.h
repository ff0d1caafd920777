// Rendered clips kept on disk, so a start after the first reads its sounds instead
// of synthesising them again. An entry is keyed by what its samples depend on (the
// recipe's text, the sample rate and the program that rendered it) and checked
// whole before use: a corrupt, truncated or stale entry is refused and rebuilt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/audio/audio_synth.h"
#include "platform/core/json.h"

namespace ink {

// The key of a recipe as this program renders it.
uint64_t clipCacheKey(const Json& recipe);

class ClipCache {
  public:
    explicit ClipCache(std::string folder) : folder_(std::move(folder)) {}
    const std::string& folder() const { return folder_; }
    // Where the clip of a resource path ("Audio/click") is kept.
    std::string entryPath(const std::string& resourcePath) const;

    // The clip stored under `key`; nothing, with the reason in `why`, when there is
    // no entry or it is from another recipe or damaged.
    std::optional<AudioClip> load(const std::string& resourcePath, uint64_t key,
                                  std::string* why = nullptr) const;
    // Replaces the entry whole (a crash leaves the old one or none). False when it cannot be written.
    bool store(const std::string& resourcePath, uint64_t key, const AudioClip& clip) const;

  private:
    std::string folder_;
};

}  // namespace ink
