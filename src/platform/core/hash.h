// Quick 64-bit hashes of bytes in memory, for telling apart what was drawn or
// built; not for anything an attacker chooses.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace ink {

constexpr std::uint64_t kFnvOffset = 1469598103934665603ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// FNV-1a, byte by byte: the form stored in files.
inline std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = kFnvOffset) {
    for (unsigned char c : bytes) hash = (hash ^ c) * kFnvPrime;
    return hash;
}

// The same mixing a word at a time: several times faster over large buffers, and
// only ever compared within one run.
inline std::uint64_t hashWords(const void* data, std::size_t bytes, std::uint64_t hash = kFnvOffset) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        hash = (hash ^ word) * kFnvPrime;
        hash ^= hash >> 29;
    }
    for (; i < bytes; ++i) hash = (hash ^ p[i]) * kFnvPrime;
    return hash;
}

template <class T>
std::uint64_t hashValue(const T& value, std::uint64_t hash = kFnvOffset) {
    return hashWords(&value, sizeof value, hash);
}

}  // namespace ink
