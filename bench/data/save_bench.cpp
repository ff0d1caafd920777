// The cost of writing the record the moment it changes, as a win does: one small
// transaction, committed with a full sync, on the frame that made the change.
// SaveChangedRecord is the time that frame spends in it; SaveUnchangedRecord is
// what every other frame pays for the check.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "data/datacontroller.h"
#include "game/game_components.h"
#include "platform/core/engine.h"
#include "platform/services/data_folder.h"

namespace ink {
namespace {

struct SaveFixture {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("inkguard-save-bench-" + std::to_string(getpid()));
    Engine engine;
    Datacontroller* data = nullptr;
    SaveFixture() {
        registerGameComponents();
        std::filesystem::remove_all(dir);
        setDataFolder(dir.string());
        Datacontroller::instance = nullptr;
        data = engine.scene().createObject("Datacontroller")->addComponent<Datacontroller>();
    }
    ~SaveFixture() {
        setDataFolder(defaultDataDir());
        std::filesystem::remove_all(dir);
    }
};

void SaveChangedRecord(benchmark::State& state) {
    SaveFixture f;
    for (auto _ : state) {
        ++f.data->saveData.session;
        f.data->SaveChanges();
    }
    if (!f.data->saveProblem().empty()) state.SkipWithError(f.data->saveProblem().c_str());
}
BENCHMARK(SaveChangedRecord)->Unit(benchmark::kMillisecond);

void SaveUnchangedRecord(benchmark::State& state) {
    SaveFixture f;
    for (auto _ : state) f.data->SaveChanges();
}
BENCHMARK(SaveUnchangedRecord);

}  // namespace
}  // namespace ink
