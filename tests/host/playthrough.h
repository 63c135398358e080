#pragma once
// A level played headless by the game binary from its own scene: the run and its trace,
// with the scratch directory gone once the trace is read.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/run_game.h"
#include "host/trace_reader.h"

namespace loom::testing {

struct Played {
    GameRun run;
    TraceReader trace{""};
};

// `seed`: the run's random seed (the runner's own when unset).
inline Played playLevel(const std::string& tag, const std::string& scene, const std::string& script,
                        std::optional<int> seed = std::nullopt) {
    std::string dir = scratchDir(tag);
    writeFile(dir + "/play.script", script);
    std::vector<std::string> args{"--headless"};
    if (seed) args.insert(args.end(), {"--seed", std::to_string(*seed)});
    args.insert(args.end(), {"--start", scene, "--data-dir", dir + "/data", "--script", dir + "/play.script", "--trace",
                             dir + "/trace.jsonl"});
    Played p;
    p.run = runGame(args);
    p.trace = TraceReader(readFile(dir + "/trace.jsonl"));
    std::filesystem::remove_all(dir);
    return p;
}

// When an animation of that name first started from `from` on, on any timeline.
inline double animAt(const TraceReader& trace, const std::string& name, double from = 0.0) {
    auto e = trace.first("anim", "name", name, from);
    EXPECT_TRUE(e.has_value()) << "no \"" << name << "\" after " << from;
    return e ? e->t : -1000.0;
}

// A suite that plays its level once (playOnce in its SetUpTestSuite) and reads that one
// trace in every test.
class LevelPlaythrough : public ::testing::Test {
protected:
    static void playOnce(const std::string& tag, const std::string& scene, const std::string& script) {
        played_ = std::make_unique<Played>(playLevel(tag, scene, script));
    }
    static void TearDownTestSuite() { played_.reset(); }

    static const GameRun& run() { return played_->run; }
    static const TraceReader& trace() { return played_->trace; }
    static double noteAt(const std::string& text) {
        auto n = trace().first("note", "text", text);
        EXPECT_TRUE(n.has_value()) << "no note " << text;
        return n ? n->t : -1000.0;
    }
    // When `file`'s timeline started the animation, the first time from `from` on.
    static std::optional<double> animAt(const std::string& file, const std::string& name, double from) {
        for (const TraceEvent& e : trace().find("anim", "name", name, from)) {
            if (e.get("file") == file) return e.t;
        }
        return std::nullopt;
    }
    // The events of that kind (with `key` = `value`, if given) between `from` and `to`.
    static int count(const std::string& ev, const std::string& key, const std::string& value, double from = 0.0,
                     double to = 1e9) {
        int n = 0;
        for (const TraceEvent& e : trace().find(ev, key, value, from)) n += e.t <= to ? 1 : 0;
        return n;
    }

private:
    inline static std::unique_ptr<Played> played_;
};

}  // namespace loom::testing
