// Saved settings: a write reaches the disk (one synced log append) before it returns;
// a read comes from memory.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/store/store.h"

namespace {

// Gives each benchmark function call its own settings file in a new temporary directory, removed
// once the store has closed.
class ScratchStore {
public:
    ScratchStore() {
        std::string pattern = (std::filesystem::temp_directory_path() / "loom-store-bench-XXXXXX").string();
        // mkdtemp fills in the X's in place, so pattern is a real directory only on success;
        // otherwise dir_ keeps its fallback path.
        if (::mkdtemp(pattern.data())) dir_ = pattern;
        store.open(dir_ + "/settings.sqlite");
    }
    ~ScratchStore() {
        store.close();
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    loom::Store store;

private:
    std::string dir_ = "/nonexistent";
};

void StoreWriteBool(benchmark::State& state) {
    ScratchStore scratch;
    // After SkipWithError the loop below runs no iterations, so no return is needed.
    if (!scratch.store.persistent()) state.SkipWithError("no settings file could be made");
    bool value = false;
    // Flipping makes each write differ from the last: true, false, true.
    for (auto _ : state) scratch.store.setBool("touchState", value = !value);
}
BENCHMARK(StoreWriteBool)->Unit(benchmark::kMicrosecond);

void StoreReadBool(benchmark::State& state) {
    ScratchStore scratch;
    // Thirty other keys, so the read is not from a one-entry store.
    for (int i = 0; i < 30; ++i) scratch.store.setInt("key" + std::to_string(i), i);
    scratch.store.setBool("touchState", true);
    for (auto _ : state) benchmark::DoNotOptimize(scratch.store.getBool("touchState"));
}
BENCHMARK(StoreReadBool);

}  // namespace
