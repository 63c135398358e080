#pragma once
// Touches that must do nothing on the workbench, played by the game binary: each case
// runs twice from the same seed, once with the touch and once with a tap on an empty
// corner in its place, and the two traces must agree on every scene, animation and
// sound, to the frame.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/playthrough.h"
#include "host/run_game.h"
#include "host/trace_reader.h"

namespace loom::testing {

// A corner nothing on the bench reaches: the control's tap.
inline constexpr const char* kEmptyCorner = "tap 5 955";

struct QuietTouch {
    const char* name;
    // The autoplay is played up to (not including) the `occurrence`-th line reading `stop`.
    const char* stop;
    int occurrence;
    // Script lines before the touch (waits, setting-up taps).
    const char* lead;
    // The touch that must do nothing: a `tap` line.
    const char* probe;
    // True when the touch must be refused outright (the trace's "claimed" is false).
    bool refused = false;
    double watch = 8.0;
};

// The autoplay piece's lines up to the stop line.
inline std::string scriptUntil(const std::string& script, const std::string& stop, int occurrence) {
    std::istringstream lines(script);
    std::string line, out;
    int seen = 0;
    while (std::getline(lines, line)) {
        if (line == stop && ++seen == occurrence) break;
        out += line + "\n";
    }
    EXPECT_EQ(seen, occurrence) << "no line \"" << stop << "\" in the piece";
    return out;
}

inline TraceReader playScript(const std::string& tag, const std::string& scene, const std::string& script) {
    Played p = playLevel(tag, scene, script, 7);
    EXPECT_EQ(p.run.status, 0) << p.run.err;
    return p.trace;
}

// What the player sees and hears: scenes, animations and sounds with their times.
inline std::vector<std::string> seenAndHeard(const TraceReader& trace) {
    std::vector<std::string> out;
    for (const TraceEvent& e : trace.events()) {
        if (e.ev != "scene" && e.ev != "anim" && e.ev != "sound") continue;
        std::ostringstream s;
        s.setf(std::ios::fixed);
        s.precision(3);
        s << e.t << " " << e.ev << " " << e.get("file") << " " << e.get("node") << " " << e.get("name") << " "
          << e.get("phase");
        out.push_back(s.str());
    }
    return out;
}

inline void expectQuiet(const QuietTouch& c, const std::string& scene, const std::string& piece) {
    SCOPED_TRACE(c.name);
    std::string before = scriptUntil(piece, c.stop, c.occurrence) + c.lead;
    std::string after = "\nwait " + std::to_string(c.watch) + "\n";
    TraceReader touched = playScript("quiet", scene, before + c.probe + after);
    TraceReader control = playScript("quiet-control", scene, before + kEmptyCorner + after);
    std::vector<std::string> a = seenAndHeard(touched), b = seenAndHeard(control);
    ASSERT_FALSE(b.empty());
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    EXPECT_TRUE(i == a.size() && i == b.size()) << "the touch changed the run at:\n  with it:    "
                                                << (i < a.size() ? a[i] : "(end)") << "\n  without it: "
                                                << (i < b.size() ? b[i] : "(end)");
    if (c.refused) {
        auto downs = touched.find("touch", "phase", "down");
        ASSERT_FALSE(downs.empty());
        // The probe is the last press of the run.
        EXPECT_NE(downs.back().line.find("\"claimed\":false"), std::string::npos) << downs.back().line;
    }
}

}  // namespace loom::testing
