// Levels 3 and 4 played in the process on the virtual clock: every stroke counter
// finishes on the 246th qualifying move across a lift and a cancel, a pot pick is the
// whole touch, a piece needs its own box on the form, an early paint is kept, a lifted
// brush goes home, each cut and seam waits for its own tap, and the shirt's print hides
// the plain shirt for good.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "game/support/game_fixture.h"
#include "game/support/level_touch.h"
#include "levels/stitching-b/GamePlaySceneStitchingB.h"
#include "levels/stitching-b/StitchingBAutoplay.h"
#include "levels/stitching/GamePlaySceneStitching.h"
#include "levels/stitching/StitchingAutoplay.h"

using namespace loom;
using namespace loom::testing;

namespace {

std::string button(int n) { return "btns/btn_" + std::to_string(n); }

int animsNamed(const TraceCapture& trace, const std::string& name) {
    int n = 0;
    for (const std::string& line : trace.of("anim")) {
        if (line.find("\"name\":\"" + name + "\"") != std::string::npos) ++n;
    }
    return n;
}

template <typename Level>
class Bench : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        runFirst(Level::createScene());
        level_ = dynamic_cast<Level*>(runningLayer());
        ASSERT_NE(level_, nullptr);
    }
    Level& level() { return *level_; }
    void tapAt(const std::string& path) { tap(centreOf(path)); }
    // n moves over the popup with the finger down, 4 points left and right, as the
    // runner's wiggle does.
    void strokes(int n, const std::string& over = "stitchPop") {
        Vec2 at = centreOf(over);
        for (int i = 0; i < n; ++i) touch(1, at + Vec2{i % 2 == 0 ? -4.0f : 4.0f, 0.0f});
    }
    // Plays the level's autoplay piece in the process, up to (not including) the
    // `occurrence`-th line that reads `stop` (the whole piece when it is never met).
    void playUntil(const char* script, const std::string& stop = "", int occurrence = 1) {
        std::istringstream lines(script);
        std::string line;
        int seen = 0;
        while (std::getline(lines, line)) {
            if (!stop.empty() && line == stop && ++seen == occurrence) return;
            std::istringstream words(line);
            std::string verb, a, b;
            words >> verb >> a >> b;
            auto at = [](const std::string& p) { return centreOf(p.substr(1)); };
            if (verb == "wait") advance(std::stod(a));
            if (verb == "tap") tap(at(a));
            if (verb == "down") touch(0, at(a));
            if (verb == "move") touch(1, at(a));
            if (verb == "up") touch(2, at(a));
            if (verb == "wiggle") strokes(std::stoi(b), a.substr(1));
            if (verb == "drag") {
                int count = 0;
                words >> count;
                Vec2 from = at(a), to = at(b);
                touch(0, from);
                for (int i = 1; i <= count; ++i) touch(1, from + (to - from) * (static_cast<float>(i) / count));
                touch(2, to);
            }
        }
    }
    Level* level_ = nullptr;
};

class DressBench : public Bench<GamePlaySceneStitching> {
protected:
    void play(const std::string& stop, int occurrence = 1) { playUntil(kStitchingAutoplay, stop, occurrence); }
};
class ShirtBench : public Bench<GamePlaySceneStitchingB> {
protected:
    void play(const std::string& stop, int occurrence = 1) { playUntil(kStitchingBAutoplay, stop, occurrence); }
};

// --- the 246th stroke ------------------------------------------------------------------------------

struct StrokeTool {
    const char* name;
    // Where in the autoplay the tool is ready to take up, and what takes it up.
    const char* stop;
    int occurrence;
    const char* grab;
    std::function<int(GamePlaySceneStitching&)> counter;
    std::function<bool(GamePlaySceneStitching&)> inHand;
};

const StrokeTool kStrokeTools[] = {
    {"iron", "down @btns/btn_1", 1, "btns/btn_1", [](auto& l) { return l.wrinkle(0)->opacity(); },
     [](auto& l) { return l.isHeld(1); }},
    {"chalk", "down @btns/btn_2", 1, "btns/btn_2", [](auto& l) { return l.outline(0)->opacity(); },
     [](auto& l) { return l.isHeld(2); }},
    {"brush", "down @btns/brush", 1, "btns/brush", [](auto& l) { return l.paintLayer()->opacity(); },
     [](auto& l) { return l.brushHeld(); }},
};

class StrokeBench : public DressBench, public ::testing::WithParamInterface<StrokeTool> {};

TEST_P(StrokeBench, FinishesOnThe246thMoveAcrossALiftAndACancel) {
    // 100 strokes and a lift, 100 and a cancel, then 45 more leave the tool in the
    // hand; the 246th finishes it.
    const StrokeTool& tool = GetParam();
    play(tool.stop, tool.occurrence);
    int start = tool.counter(level());
    touch(0, centreOf(tool.grab));
    strokes(100);
    touch(2, centreOf("stitchPop"));
    advance(0.3);
    touch(0, centreOf(tool.grab));
    strokes(100);
    touch(3, centreOf("stitchPop"));
    advance(0.3);
    EXPECT_EQ(std::abs(tool.counter(level()) - start), 200) << "a lift and a cancel keep the strokes";
    touch(0, centreOf(tool.grab));
    strokes(45);
    EXPECT_TRUE(tool.inHand(level())) << "not done on the 245th";
    strokes(1);
    EXPECT_FALSE(tool.inHand(level())) << "done on the 246th";
    touch(2, centreOf("stitchPop"));
}

INSTANTIATE_TEST_SUITE_P(Tools, StrokeBench, ::testing::ValuesIn(kStrokeTools),
                         [](const auto& tool) { return std::string(tool.param.name); });

TEST_F(DressBench, StrokesOutsideThePopupCountForNothing) {
    play("down @btns/btn_1");
    touch(0, centreOf(button(1)));
    // Along the strip, well below the popup.
    strokes(300, button(0));
    EXPECT_EQ(level().wrinkle(0)->opacity(), 255);
    EXPECT_TRUE(level().isHeld(1));
}

// --- cuts and seams --------------------------------------------------------------------------------

TEST_F(DressBench, EachCutWaitsForItsOwnTap) {
    // The chalk line is drawn; the first cut's tap, then nothing for 20 s.
    play("tap @stitchPop");
    tapAt("stitchPop");
    advance(20.0);
    EXPECT_EQ(animsNamed(trace, "0_cut_0"), 1);
    EXPECT_EQ(animsNamed(trace, "0_cut_1"), 0) << "the second cut needs its own tap";
    EXPECT_TRUE(level().cutReady(0, 1));
    tapAt("stitchPop");
    EXPECT_EQ(animsNamed(trace, "0_cut_1"), 1);
    EXPECT_FALSE(level().cutReady(0, 2)) << "the third waits for the second to end";
}

TEST_F(DressBench, EachSeamWaitsForItsOwnTap) {
    play("# three seams of 1.66 s each");
    advance(5.9);
    tapAt("stitchPop");
    advance(10.0);
    EXPECT_EQ(animsNamed(trace, "stitching_0"), 1);
    EXPECT_EQ(animsNamed(trace, "stitching_1"), 0);
    EXPECT_TRUE(level().seamReady(1));
    tapAt("stitchPop");
    advance(10.0);
    EXPECT_EQ(animsNamed(trace, "stitching_1"), 1);
    EXPECT_EQ(animsNamed(trace, "stitching_2"), 0);
    EXPECT_EQ(animsNamed(trace, "inComing_2"), 0) << "the pieces wait for the third seam";
}

// --- pieces ----------------------------------------------------------------------------------------

TEST_F(DressBench, APieceIsPlacedOnlyWhenItsOwnBoxMeetsTheForm) {
    play("drag @btns/btn_6 @touchLoc 5");
    ASSERT_TRUE(level().isEnabled(6));
    Rect form = level().boxInLayer(nodeAtPath("touchLoc"));
    touch(0, centreOf(button(6)));
    ASSERT_TRUE(level().isHeld(6));
    float halfWidth = level().boxInLayer(level().proxy()).size.width / 2.0f;
    ASSERT_GT(halfWidth, 4.0f);
    float y = form.origin.y + form.size.height / 2.0f;
    // The proxy's right edge 2 points short of the form: not placed.
    touch(1, {form.origin.x - halfWidth - 2.0f, y});
    EXPECT_TRUE(level().isHeld(6));
    EXPECT_FALSE(nodeAtPath("stitchPop/part_0")->isVisible());
    // 2 points into the form, the finger still outside it: placed.
    touch(1, {form.origin.x - halfWidth + 2.0f, y});
    EXPECT_FALSE(level().isHeld(6));
    EXPECT_TRUE(nodeAtPath("stitchPop/part_0")->isVisible());
    EXPECT_TRUE(level().isEnabled(7));
}

TEST_F(DressBench, APieceLetGoShortOfTheFormGoesBackAndCanBeTakenAgain) {
    play("drag @btns/btn_6 @touchLoc 5");
    touch(0, centreOf(button(6)));
    touch(1, centreOf(button(6)) + Vec2{0.0f, 20.0f});
    touch(2, centreOf(button(6)) + Vec2{0.0f, 20.0f});
    advance(0.3);
    EXPECT_TRUE(level().button(6)->isVisible());
    EXPECT_TRUE(level().isEnabled(6));
    play("drag @btns/btn_7 @touchLoc 5");
    EXPECT_TRUE(nodeAtPath("stitchPop/part_0")->isVisible());
}

// --- the paint -------------------------------------------------------------------------------------

TEST_F(DressBench, APaintChosenBeforeThePotsComeBackIsKept) {
    play("tap @stitchPop/needle");
    tapAt("stitchPop/needle");
    // The paint opens 5 s after the needle; the pots come back at 6.33 s.
    advance(5.5);
    ASSERT_TRUE(level().paintOpen());
    tapAt("btns/brush_2");
    EXPECT_EQ(level().paintChosen(), 2);
    advance(3.0);
    EXPECT_EQ(animsNamed(trace, "inComing_4"), 0);
    EXPECT_EQ(animsNamed(trace, "paintReady"), 0);
    EXPECT_EQ(level().paintChosen(), 2);
    auto* paint = dynamic_cast<Sprite*>(level().paintLayer());
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(paint->texture(), TextureCache::instance().load("scenes/stitching/dress_2.png"));
}

TEST_F(DressBench, APotPickIsTheWholeTouchAndTheBrushWaitsForTheShake) {
    play("tap @btns/brush_1");
    tapAt("btns/brush_1");
    EXPECT_EQ(level().paintChosen(), 1);
    EXPECT_FALSE(level().brushHeld()) << "the pick does not also take the brush";
    advance(1.1);
    touch(0, centreOf("btns/brush"));
    EXPECT_TRUE(level().brushHeld());
}

TEST_F(DressBench, ALiftedBrushReturnsToItsRestAndKeepsThePaint) {
    play("down @btns/brush");
    touch(0, centreOf("btns/brush"));
    touch(1, centreOf("stitchPop"));
    strokes(30);
    touch(2, centreOf("stitchPop"));
    // 0.2 s home, then its 0.4 s shake.
    advance(1.0);
    EXPECT_FALSE(level().brushHeld());
    EXPECT_NEAR(level().brush()->position().x, 516.0f, 0.01f);
    EXPECT_NEAR(level().brush()->position().y, 469.0f, 0.01f);
    EXPECT_EQ(level().paintLayer()->opacity(), 31);
}

// --- the shirt -------------------------------------------------------------------------------------

TEST_F(ShirtBench, ThePrintHidesThePlainShirtForGood) {
    // Categories 0 and 1, then the print (category 2), then category 3.
    play("tap @btns/btn_5");
    EXPECT_TRUE(level().shirt()->isVisible());
    play("tap @btns/tickBtn");
    EXPECT_FALSE(level().shirt()->isVisible());
    for (int c = 0; c < GamePlaySceneStitchingB::kCategories; ++c) {
        EXPECT_TRUE(level().target(c)->isVisible()) << "category " << c;
    }
    EXPECT_TRUE(level().tick()->scale() > 0.5f) << "every category opened and one applied since";
}

TEST_F(ShirtBench, ALandingPlaysItsPlacingSoundByItsOwnNameThenASuccess) {
    // The first item (a thumbnail of category 0) has landed once the second tab is next.
    play("tap @btns/btn_4");
    std::vector<std::string> played = effectsPlayed(audio());
    auto placing = std::find_if(played.begin(), played.end(),
                                [](const std::string& name) { return name.find("nEx_") != std::string::npos; });
    ASSERT_NE(placing, played.end()) << "no placing sound at the landing";
    const std::string& name = *placing;
    ASSERT_EQ(name.size(), std::string("nEx_0.mp3").size()) << name;
    EXPECT_EQ(name.substr(0, 4), "nEx_") << "played by its bare name, as the level's other sounds";
    EXPECT_TRUE(name[4] >= '0' && name[4] <= '5') << name;
    EXPECT_EQ(name.substr(5), ".mp3");
    ASSERT_NE(placing + 1, played.end());
    EXPECT_EQ((placing + 1)->rfind("sounds/success_", 0), 0u) << "then a success: " << *(placing + 1);
}

TEST_F(ShirtBench, TheFirstTabShowsTheSecondPageAndThePageButtonsFlipIt) {
    play("tap @btns/btn_3");
    tapAt(button(3));
    advance(0.6);
    ASSERT_TRUE(level().gridOpen());
    EXPECT_TRUE(level().secondPage());
    EXPECT_TRUE(level().thumbnail(7)->isVisible());
    EXPECT_FALSE(level().thumbnail(1)->isVisible());
    tapAt("btns/back");
    EXPECT_FALSE(level().secondPage());
    EXPECT_TRUE(level().thumbnail(1)->isVisible());
}

}  // namespace
