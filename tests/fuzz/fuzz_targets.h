// Every parser of outside or authored data, as a fuzz target: libFuzzer drives them
// in the fuzz build, and the unit tests replay each seed corpus through them.
#pragma once

#include <span>
#include <string_view>

namespace ink::fuzz {

struct FuzzTarget {
    const char* name;  // also the folder of its corpus under tests/fuzz/corpus/
    void (*run)(std::string_view input);
};

std::span<const FuzzTarget> fuzzTargets();
const FuzzTarget* findFuzzTarget(std::string_view name);

}  // namespace ink::fuzz
