// A particle system over virtual time: emission, duration, stop, restart, its update
// surviving stopActions, determinism, node space and drawing.

#include <gtest/gtest.h>

#include <string>

#include "engine/actions/action.h"
#include "engine/render/draw_list.h"
#include "support/particles_fixture.h"

using namespace loom;

namespace {

// Runs particle systems on virtual time and checks how many particles live, where they are and
// what they draw. The usual path is a string of entries built here with a rate and a life, a
// system put on the stage, time moved by advance() or frames(), then a look at particles() or at a
// fresh draw list. A frame is a thirtieth of a second, which the expected counts rely on. Seeds
// must be set before time moves, because particles already emitted have drawn their random values.
// The seed sequence is shared by all systems, so the test that needs known seeds resets it.
std::string emitter(double rate, double life, const std::string& more = {}) {
    return "<key>emissionRate</key><real>" + std::to_string(rate) + "</real><key>life</key><real>" +
           std::to_string(life) + "</real>" + more;
}

// Copies the positions in list order, so comparing two results also compares the order of the
// particles.
std::vector<Vec2> positionsOf(const ParticleSystem& s) {
    std::vector<Vec2> out;
    for (const Particle& p : s.particles()) out.push_back(p.position);
    return out;
}

// Visits the system directly with an identity transform and full opacity, so the quads show its
// own position and opacity without those of the stage.
DrawList drawn(ParticleSystem& s) {
    DrawList list;
    s.visit(list, Affine::identity(), 1.0f);
    return list;
}

// Corners 0 and 2 are diagonal, so their midpoint is the centre even when the quad is turned.
// Corners at (315, 475) and (325, 485) give (320, 480).
Vec2 centre(const Quad& q) {
    return {(q.corners[0].x + q.corners[2].x) / 2, (q.corners[0].y + q.corners[2].y) / 2};
}

}  // namespace

class ParticleSystemTest : public loom::testing::ParticleTest {};

struct RateCase {
    double rate;
    double seconds;
    size_t expected;
};

void PrintTo(const RateCase& row, std::ostream* os) { *os << row.rate << "/s for " << row.seconds << " s"; }

class EmissionRate : public loom::testing::ParticleTest, public ::testing::WithParamInterface<RateCase> {};

// A life of 100 s outlasts each row and the cap of 2000 is far above the counts, so the living
// particles equal those emitted.
TEST_P(EmissionRate, EmitsTheFileRateOverVirtualTime) {
    const RateCase& row = GetParam();
    ParticleSystem* s = onStage(emitter(row.rate, 100) + "<key>maxParticles</key><integer>2000</integer>");
    advance(row.seconds);
    EXPECT_EQ(s->particleCount(), row.expected);
}

// Fractions must carry over between frames: 45 a second is 1.5 a frame and still gives 90 after 60
// frames. Only whole particles count, so 4 a second gives 0 after 0.2 s (0.8) and 1 after 0.3 s
// (1.2).
INSTANTIATE_TEST_SUITE_P(Rates, EmissionRate,
                         ::testing::Values(RateCase{10, 1.0, 10}, RateCase{10, 2.5, 25}, RateCase{30, 1.0, 30},
                                           RateCase{45, 2.0, 90}, RateCase{4, 0.2, 0}, RateCase{4, 0.3, 1},
                                           RateCase{0, 3.0, 0}),
                         [](const ::testing::TestParamInfo<RateCase>& param) {
                             const RateCase& c = param.param;
                             // A name may not contain a dot, so seconds are written as
                             // milliseconds: 10 for 2.5 s becomes "10PerSecondFor2500ms". Rates
                             // lose their fraction here, so two rows with 4.2 and 4.7 would clash.
                             return std::to_string(static_cast<int>(c.rate)) + "PerSecondFor" +
                                    std::to_string(static_cast<int>(c.seconds * 1000)) + "ms";
                         });

TEST_F(ParticleSystemTest, LivingParticlesSettleAtRateTimesLife) {
    ParticleSystem* s = onStage(emitter(20, 0.5));
    advance(0.5);
    EXPECT_EQ(s->particleCount(), 10u);
    for (int i = 0; i < 30; ++i) {
        frames(1);
        // At 20 a second a birth does not fall on every frame, so births and deaths can be a frame
        // apart and the count may swing by one around 20 * 0.5.
        EXPECT_NEAR(static_cast<double>(s->particleCount()), 10.0, 1.0);
    }
}

// 300 a second is 10 a frame, so the cap of 5 is full after the first frame. The 60 frames cover
// two lifetimes and so include the frames where the particles die.
TEST_F(ParticleSystemTest, TheCapBoundsLivingParticlesWhateverTheRate) {
    ParticleSystem* s = onStage(emitter(300, 1.0, "<key>maxParticles</key><integer>5</integer>"));
    for (int i = 0; i < 60; ++i) {
        frames(1);
        ASSERT_EQ(s->particleCount(), 5u) << "frame " << i + 1;  // refilled in the frame the five die
    }
}

TEST_F(ParticleSystemTest, AFiniteDurationEndsEmissionAndTheParticlesThenDieOut) {
    ParticleSystem* s = onStage(emitter(30, 0.5, "<key>duration</key><real>1</real>"));
    advance(0.9);
    EXPECT_TRUE(s->isActive());
    advance(0.1);
    EXPECT_FALSE(s->isActive());
    // Of the 30 emitted, those from the first half second have already reached their life of 0.5
    // s.
    EXPECT_EQ(s->particleCount(), 15u);  // the last half second's worth
    advance(0.4);
    EXPECT_GT(s->particleCount(), 0u);
    // Brings the time to 1.5 s, when the last particles, born at about 1 s, reach the end of their
    // life.
    advance(0.1);
    EXPECT_EQ(s->particleCount(), 0u);
    advance(1.0);
    EXPECT_EQ(s->particleCount(), 0u);
    EXPECT_EQ(s->parent(), stage());  // auto-remove is off by default
}

TEST_F(ParticleSystemTest, StopLetsTheLivingParticlesLiveOutTheirLife) {
    ParticleSystem* s = onStage(emitter(30, 1.0));
    advance(2.0);
    size_t count = s->particleCount();
    // Allows 29 as well as 30, since the oldest particle may be dying in this very frame.
    ASSERT_GE(count, 29u);
    s->stop();
    EXPECT_FALSE(s->isActive());
    // Covers 27 frames, or 0.9 s. The count is compared with that of the frame before, so a single
    // new particle that is not offset by a death would show.
    for (int i = 0; i < 27; ++i) {
        frames(1);
        EXPECT_LE(s->particleCount(), count);
        count = s->particleCount();
    }
    EXPECT_GT(count, 0u);  // the youngest still live at 0.9 s
    advance(0.1);
    EXPECT_EQ(s->particleCount(), 0u);
}

// A life of 2 s keeps the first 30 particles alive at 1.5 s, so the zero after restart() comes
// from clearing. The emission clock must start again too: 15 particles after half a second, then
// the end at one second as in the first run.
TEST_F(ParticleSystemTest, RestartClearsAndEmitsFromTheBeginning) {
    ParticleSystem* s = onStage(emitter(30, 2.0, "<key>duration</key><real>1</real>"));
    advance(1.5);
    ASSERT_FALSE(s->isActive());
    ASSERT_EQ(s->particleCount(), 30u);
    s->restart();
    EXPECT_TRUE(s->isActive());
    EXPECT_EQ(s->particleCount(), 0u);
    advance(0.5);
    EXPECT_EQ(s->particleCount(), 15u);
    advance(0.5);
    EXPECT_FALSE(s->isActive());
    EXPECT_EQ(s->particleCount(), 30u);
}

TEST_F(ParticleSystemTest, RestartAfterStopEmitsAgain) {
    ParticleSystem* s = onStage(emitter(30, 2.0));
    s->stop();
    advance(1.0);
    EXPECT_EQ(s->particleCount(), 0u);
    s->restart();
    advance(1.0);
    EXPECT_TRUE(s->isActive());
    // The second spent stopped leaves no backlog: 30 particles, not 60.
    EXPECT_EQ(s->particleCount(), 30u);
}

TEST_F(ParticleSystemTest, StoppingTheNodesActionsDoesNotFreezeItsParticles) {
    ParticleSystem* s = onStage(emitter(30, 5.0, "<key>speed</key><real>60</real>"));
    // Gives stopActions() a real action to remove, so the test does not pass for want of one.
    s->run(new MoveBy(10.0, {100, 0}));
    advance(0.5);
    s->stopActions();
    EXPECT_EQ(s->runningActionCount(), 0u);
    size_t count = s->particleCount();
    Vec2 first = s->particles().front().position;
    advance(0.5);
    // 15 more in half a second at 30 a second; with a life of 5 s none has died in between.
    EXPECT_EQ(s->particleCount(), count + 15);
    // The front particle is the oldest, and the default angle of 90 sends it up the y axis.
    EXPECT_GT(s->particles().front().position.y, first.y);
}

TEST_F(ParticleSystemTest, AdvancesOnlyWhileItsNodeRunsAndIsNotPaused) {
    ParticleSystem* s = fromEntries(emitter(30, 100));
    // Holds the system while it has no parent; otherwise removeFromParent() could release the last
    // reference and leave s dangling.
    Ref<ParticleSystem> keep(s);
    advance(1.0);
    EXPECT_EQ(s->particleCount(), 0u);  // not in the scene yet
    stage()->addChild(s);
    advance(1.0);
    EXPECT_EQ(s->particleCount(), 30u);
    s->pauseActions();
    advance(1.0);
    EXPECT_EQ(s->particleCount(), 30u);
    // Resumed before the removal, so the standstill that follows is due to leaving the stage and
    // not to the pause.
    s->resumeActions();
    // Removed with cleanup and added again: its update comes back with the entry.
    s->removeFromParent(true);
    advance(1.0);
    EXPECT_EQ(s->particleCount(), 30u);
    stage()->addChild(s);
    advance(1.0);
    // Only the 30 from the new second are added; the time spent off the stage is not caught up.
    EXPECT_EQ(s->particleCount(), 60u);
}

TEST_F(ParticleSystemTest, SystemsWithTheSameSeedPlaceTheirParticlesAlike) {
    const std::string spread = emitter(40, 3.0,
                                       "<key>speed</key><real>80</real><key>speedVariance</key><real>40</real>"
                                       "<key>angleVariance</key><real>180</real><key>gravityY</key><real>-50</real>"
                                       "<key>positionVarianceX</key><real>20</real>"
                                       "<key>lifeVariance</key><real>1</real>");
    ParticleSystem* a = onStage(spread);
    ParticleSystem* b = onStage(spread);
    ParticleSystem* other = onStage(spread);
    // The systems share the same entries and differ in seed alone. It is set before the first
    // frame, as a particle emitted earlier would have used the old one.
    a->setSeed(7);
    b->setSeed(7);
    other->setSeed(8);
    advance(2.0);
    // Makes sure there is something to compare, as two empty lists would also be equal.
    ASSERT_GT(a->particleCount(), 50u);
    std::vector<Vec2> pa = positionsOf(*a);
    EXPECT_EQ(pa, positionsOf(*b));
    EXPECT_NE(pa, positionsOf(*other));
}

// New systems take their seeds from the sequence in order of creation. The first system made after
// each reset therefore gets the same seed, and the second gets another, so the order of these
// lines matters.
TEST_F(ParticleSystemTest, TheSeedSequenceRepeatsAfterItIsReset) {
    const std::string spread =
        emitter(40, 3.0, "<key>speed</key><real>50</real><key>angleVariance</key><real>180</real>");
    ParticleSystem::seedSequence(1000);
    ParticleSystem* first = onStage(spread);
    ParticleSystem* second = onStage(spread);
    ParticleSystem::seedSequence(1000);
    ParticleSystem* again = onStage(spread);
    advance(1.0);
    EXPECT_EQ(positionsOf(*first), positionsOf(*again));
    EXPECT_NE(positionsOf(*first), positionsOf(*second));
}

TEST_F(ParticleSystemTest, ParticlesMoveWithSpeedAngleAndGravity) {
    ParticleSystem* s = onStage(emitter(1, 10,
                                        "<key>maxParticles</key><integer>1</integer><key>speed</key><real>30</real>"
                                        "<key>angle</key><real>0</real><key>gravityY</key><real>-10</real>"));
    s->setPosition(100, 200);  // node space: the node's place does not enter the particle's position
    advance(1.0);              // emitted on the 30th frame
    ASSERT_EQ(s->particleCount(), 1u);
    // A particle is not moved in the frame that emits it, so it still sits at the origin.
    EXPECT_EQ(s->particles()[0].position, Vec2(0, 0));
    advance(1.0);
    Vec2 p = s->particles()[0].position;
    EXPECT_NEAR(p.x, 30.0f, 0.01f);
    // Exact motion gives -0.5 * 10 * 1 = -5. Stepping it in 30 frames lands near -5.17 or -4.83,
    // depending on whether speed or position is updated first, and the tolerance covers both.
    EXPECT_NEAR(p.y, -5.0f, 0.2f);  // about half g t squared
}

// With no speed the particles stay at the node's origin, so a quad's centre is the node's
// position. No time passes between the two drawings, so the shift comes from moving the node alone
// and carries along particles already alive.
TEST_F(ParticleSystemTest, ParticlesLiveInTheSystemsNodeSpace) {
    ParticleSystem* s = onStage(emitter(30, 10, "<key>speed</key><real>0</real>"));
    s->setPosition(320, 480);
    advance(0.5);
    DrawList before = drawn(*s);
    ASSERT_FALSE(before.quads().empty());
    EXPECT_EQ(centre(before.quads()[0]), Vec2(320, 480));
    s->setPosition(420, 380);
    DrawList after = drawn(*s);
    EXPECT_EQ(centre(after.quads()[0]), Vec2(420, 380));
}

TEST_F(ParticleSystemTest, DrawsOneQuadAParticleWithItsSizeColourAndBlend) {
    // Red and opaque at birth, blue and clear at the end.
    const std::string look =
        "<key>startSize</key><real>10</real><key>endSize</key><real>30</real>"
        "<key>startColor</key><dict><key>g</key><real>0</real><key>b</key><real>0</real></dict>"
        "<key>endColor</key><dict><key>r</key><real>0</real><key>b</key><real>1</real><key>a</key><real>0</real></dict>"
        "<key>additive</key><true/>";
    ParticleSystem* s = onStage(emitter(30, 2.0, look));
    s->setOpacity(128);
    advance(1.0);
    DrawList list = drawn(*s);
    ASSERT_EQ(list.size(), s->particleCount());
    // Nothing died yet, so the first particle is the oldest, 29 frames old.
    const Particle& oldest = s->particles()[0];
    // Born in frame 1 and not aged in it, the particle is 29/30 s old after 30 frames.
    ASSERT_NEAR(oldest.age, 29.0 / 30.0, 1e-6);
    const Quad& q = list.quads()[0];
    // Part of the life used up, about 0.483. That gives a size near 19.7, red near 132, blue near
    // 123 and, with the opacity of 128, alpha near 66. The colours allow an error of 1 for
    // rounding to whole steps.
    float t = static_cast<float>(oldest.age / 2.0);
    EXPECT_NEAR(q.corners[2].x - q.corners[0].x, 10 + 20 * t, 1e-3);
    EXPECT_EQ(q.blend, Blend::Additive);
    EXPECT_EQ(q.texture, nullptr);  // no texture key: plain squares
    EXPECT_NEAR(q.color.r, 255 * (1 - t), 1);
    EXPECT_NEAR(q.color.b, 255 * t, 1);
    EXPECT_NEAR(q.color.a, 255 * (1 - t) * 128 / 255.0, 1);
}

TEST_F(ParticleSystemTest, ATexturedSystemDrawsTheWholeTextureAndAMissingOneDrawsNothing) {
    ParticleSystem* textured = ParticleSystem::create("particles/full.plist");
    ParticleSystem* missing = ParticleSystem::create("particles/missing_texture.plist");
    stage()->addChild(textured);
    stage()->addChild(missing);
    advance(0.5);
    DrawList list = drawn(*textured);
    ASSERT_EQ(list.size(), textured->particleCount());
    EXPECT_EQ(list.quads()[0].texture, textured->texture());
    EXPECT_EQ(list.quads()[0].source, Rect(0, 0, 4, 4));
    // Shows that particles do live, so the empty draw list comes from the missing texture. A
    // system with no texture key differs: it draws plain squares.
    ASSERT_GT(missing->particleCount(), 0u);
    EXPECT_EQ(drawn(*missing).size(), 0u);
}

TEST_F(ParticleSystemTest, AFinishedSystemRemovesItselfOnlyWhenAskedTo) {
    const std::string burst = emitter(30, 0.5, "<key>duration</key><real>0.5</real>");
    ParticleSystem* removing = onStage(burst);
    // Removal may destroy the system, so its end is checked through this weak reference and not
    // through the raw pointer.
    Weak<ParticleSystem> watch(removing);
    removing->setAutoRemoveOnFinish(true);
    ParticleSystem* stopped = onStage(emitter(30, 0.5));
    stopped->setAutoRemoveOnFinish(true);
    stopped->stop();
    // Emission ends at 0.5 s and the last particles die at about 1.0 s, so 0.9 s falls just before
    // the removal and 1.1 s just after it.
    advance(0.9);
    EXPECT_EQ(removing->parent(), stage());  // still has living particles
    advance(0.2);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(stopped->parent(), stage());  // a stopped system waits to be restarted
}
