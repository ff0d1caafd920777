// JSON reading costs. ParseObjectWithKeys parses one object of N members; the time
// per member should stay flat from 1,000 to 100,000 (a linear parse), where a
// member lookup per key would grow it a hundredfold. ParseTooDeep times refusing a
// 100,000-deep array: the check stops at the first bracket past the limit, before
// any tree is built.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/json.h"

namespace ink {
namespace {

std::string objectWithKeys(int n) {
    std::string text = "{";
    for (int i = 0; i < n; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    return text + "}";
}

void ParseObjectWithKeys(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string text = objectWithKeys(n);
    for (auto _ : state) {
        auto j = parseJson(text, "bench");
        benchmark::DoNotOptimize(j);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(ParseObjectWithKeys)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void ParseTooDeep(benchmark::State& state) {
    const std::string text = std::string(100000, '[') + std::string(100000, ']');
    for (auto _ : state) {
        JsonError error;
        auto j = parseJson(text, "bench", &error);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}
BENCHMARK(ParseTooDeep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ink
