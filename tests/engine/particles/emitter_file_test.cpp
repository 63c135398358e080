// Reading emitter files: every key, the defaults, broken files, bounds and the cache.

#include <gtest/gtest.h>

#include <string>

#include "engine/particles/emitter_library.h"
#include "engine/render/texture.h"
#include "support/particles_fixture.h"

using namespace loom;
using loom::testing::emitterText;

// Loads emitter property lists from paths and from strings through ParticleSystem, then checks the
// EmitterConfig the system points to and the misses and warnings that loading left behind. A
// refused file still gives a system object, so refusal is read from isLoaded() and the
// diagnostics, not from a null pointer. Values that are merely out of range are clamped and the
// system still runs. Parsed files stay in the shared EmitterLibrary, so the test that counts its
// entries clears it first.
class EmitterFile : public loom::testing::ParticleTest {};

TEST_F(EmitterFile, EveryKeyOfAFullFileIsRead) {
    ParticleSystem* s = ParticleSystem::create("particles/full.plist");
    // Has to be an ASSERT: the next line dereferences config(), so the test must end here if
    // loading failed.
    ASSERT_TRUE(s->isLoaded());
    const EmitterConfig& c = *s->config();
    EXPECT_EQ(c.maxParticles, 120);
    EXPECT_DOUBLE_EQ(c.emissionRate, 40.5);
    EXPECT_DOUBLE_EQ(c.duration, 2.5);
    EXPECT_DOUBLE_EQ(c.life, 1.25);
    EXPECT_DOUBLE_EQ(c.lifeVariance, 0.25);
    EXPECT_FLOAT_EQ(c.speed, 150);
    EXPECT_FLOAT_EQ(c.speedVariance, 30);
    EXPECT_FLOAT_EQ(c.angle, 45);
    EXPECT_FLOAT_EQ(c.angleVariance, 10);
    EXPECT_FLOAT_EQ(c.gravityX, -5);
    EXPECT_FLOAT_EQ(c.gravityY, -200);
    EXPECT_FLOAT_EQ(c.positionVarianceX, 12);
    EXPECT_FLOAT_EQ(c.positionVarianceY, 7);
    EXPECT_FLOAT_EQ(c.startSize, 16);
    EXPECT_FLOAT_EQ(c.startSizeVariance, 4);
    EXPECT_FLOAT_EQ(c.endSize, 2);
    EXPECT_FLOAT_EQ(c.endSizeVariance, 1);
    EXPECT_FLOAT_EQ(c.startColor.g, 0.5f);
    EXPECT_FLOAT_EQ(c.startColor.b, 0.25f);
    EXPECT_FLOAT_EQ(c.startColorVariance.r, 0.1f);
    EXPECT_FLOAT_EQ(c.endColor.r, 0.0f);
    EXPECT_FLOAT_EQ(c.endColor.b, 1.0f);
    EXPECT_FLOAT_EQ(c.endColor.a, 0.0f);
    EXPECT_FLOAT_EQ(c.endColorVariance.a, 0.2f);
    EXPECT_FLOAT_EQ(c.rotation, 30);
    EXPECT_FLOAT_EQ(c.rotationVariance, 15);
    EXPECT_FLOAT_EQ(c.spin, 90);
    EXPECT_FLOAT_EQ(c.spinVariance, 45);
    EXPECT_EQ(c.texture, "spark.png");
    EXPECT_TRUE(c.additive);
    EXPECT_TRUE(s->isActive());
    // front() is evaluated only when the check fails, so an empty list is not touched on a pass.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(EmitterFile, ATextureNamedBareIsFoundBesideTheEmitterFile) {
    ParticleSystem* s = ParticleSystem::create("particles/full.plist");
    ASSERT_NE(s->texture(), nullptr);
    EXPECT_EQ(s->texture()->width(), 4);
    // An empty miss list also rules out a failed first lookup under the bare name before the right
    // path was tried.
    EXPECT_TRUE(Diagnostics::misses().empty());
}

// The colour dictionary gives g alone, so components take defaults one by one: r stays 1 while g
// is 0.2. The end values are then copied from the start as read, not from fixed defaults, which
// gives endSize 20 and endColor.g 0.2.
TEST_F(EmitterFile, LeftOutValuesTakeDefaultsAndTheEndFollowsTheStart) {
    ParticleSystem* s = fromEntries(
        "<key>life</key><real>1</real><key>emissionRate</key><real>10</real>"
        "<key>startSize</key><real>20</real>"
        "<key>startColor</key><dict><key>g</key><real>0.2</real></dict>");
    ASSERT_TRUE(s->isLoaded());
    const EmitterConfig& c = *s->config();
    EXPECT_DOUBLE_EQ(c.duration, -1.0);
    EXPECT_FLOAT_EQ(c.angle, 90);
    EXPECT_FLOAT_EQ(c.endSize, 20);
    EXPECT_FLOAT_EQ(c.startColor.r, 1.0f);
    EXPECT_FLOAT_EQ(c.endColor.g, 0.2f);
    EXPECT_TRUE(c.texture.empty());
    EXPECT_FALSE(c.additive);
}

// The two values are tied through the lifetime: cap = rate * life + 1, and rate = cap / life. A
// rate of 10 with a life of 1 s gives 11, for example.
TEST_F(EmitterFile, RateAndCapAreWorkedOutFromEachOtherWhenOneIsLeftOut) {
    // Rate only: room for every particle its lifetime can hold, plus one.
    const EmitterConfig& rateOnly = *ParticleSystem::create("particles/minimal.plist")->config();
    EXPECT_EQ(rateOnly.maxParticles, 11);
    // Cap only: a rate that keeps the cap filled.
    const EmitterConfig& capOnly = *ParticleSystem::create("particles/cap_only.plist")->config();
    EXPECT_DOUBLE_EQ(capOnly.emissionRate, 10.0);
}

struct BrokenFile {
    const char* file;
    const char* reason;  // a part of the logged warning
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BrokenFile. Without it a failing row would be printed as raw bytes.
void PrintTo(const BrokenFile& row, std::ostream* os) { *os << row.file; }

// ParticleTest is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BrokenEmitterFile : public loom::testing::ParticleTest,
                          public ::testing::WithParamInterface<BrokenFile> {};

TEST_P(BrokenEmitterFile, GivesAnIdleSystemAndAWarning) {
    const BrokenFile& row = GetParam();
    // The result is used without a null check: a broken file must still give a node that can join
    // the stage and be advanced.
    ParticleSystem* s = ParticleSystem::create(row.file);
    stage()->addChild(s);
    advance(1.0);
    EXPECT_FALSE(s->isLoaded());
    EXPECT_FALSE(s->isActive());
    EXPECT_EQ(s->particleCount(), 0u);
    // A restart must not switch on a system that has no usable config.
    s->restart();
    advance(0.5);
    EXPECT_FALSE(s->isActive());
    EXPECT_EQ(s->particleCount(), 0u);
    EXPECT_TRUE(missed(MissKind::Particle, row.file));
    EXPECT_TRUE(warned(row.reason)) << "no warning with '" << row.reason << "'";
}

// The rows go from a file that is not found, through text that does not parse, to single keys of
// the wrong kind. A new row needs a fragment of the warning that tells its cause apart.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenEmitterFile,
    ::testing::Values(BrokenFile{"particles/no_such_file.plist", "missing particle"},
                      BrokenFile{"particles/broken/empty.plist", "empty"},
                      BrokenFile{"particles/broken/not_xml.plist", "not an XML property list"},
                      BrokenFile{"particles/broken/truncated.plist", "not an XML property list"},
                      BrokenFile{"particles/broken/array_root.plist", "not a dictionary"},
                      BrokenFile{"particles/broken/life_missing.plist", "life is missing"},
                      BrokenFile{"particles/broken/no_rate_or_cap.plist", "neither emissionRate nor maxParticles"},
                      BrokenFile{"particles/broken/rate_is_string.plist", "emissionRate is not a number"},
                      BrokenFile{"particles/broken/life_nan.plist", "life is not a finite number"},
                      BrokenFile{"particles/broken/speed_infinite.plist", "speed is not a finite number"},
                      BrokenFile{"particles/broken/color_not_dict.plist", "startColor is not a dictionary"},
                      BrokenFile{"particles/broken/color_component_string.plist", "endColor.r is not a number"},
                      BrokenFile{"particles/broken/additive_not_bool.plist", "additive is not a boolean"},
                      BrokenFile{"particles/broken/texture_not_string.plist", "texture is not a string"},
                      BrokenFile{"particles/broken/deep.plist", "nests too deeply"}),
    [](const ::testing::TestParamInfo<BrokenFile>& param) {
        // Turns the path into a test name: "particles/broken/life_nan.plist" becomes
        // "life_nan.plist", then "life_nan", then "lifenan". Slashes and dots are not allowed in
        // such names.
        std::string name = param.param.file;
        name = name.substr(name.rfind('/') + 1);
        name = name.substr(0, name.find('.'));
        // Names must be unique within the suite, so two files that differ only in folder,
        // extension or underscores would clash.
        std::erase(name, '_');
        return name;
    });

// The entries alone would load, so the padding is the sole cause of refusal. The spaces already
// fill the whole limit, and the keys around them push the text over it.
TEST_F(EmitterFile, TextLongerThanTheLimitIsRefusedUnparsed) {
    std::string padded = emitterText("<key>life</key><real>1</real><key>emissionRate</key><real>10</real>" +
                                     std::string(kMaxEmitterBytes, ' '));
    ParticleSystem* s = ParticleSystem::createFromString(padded, "padded");
    EXPECT_FALSE(s->isLoaded());
    // Text has no path, so the miss is recorded under the name passed to createFromString.
    EXPECT_TRUE(missed(MissKind::Particle, "padded"));
    EXPECT_TRUE(warned("too large"));
}

TEST_F(EmitterFile, OutOfRangeValuesAreClampedWithAWarning) {
    ParticleSystem* s = ParticleSystem::create("particles/absurd.plist");
    ASSERT_TRUE(s->isLoaded());
    const EmitterConfig& c = *s->config();
    EXPECT_DOUBLE_EQ(c.life, 0.0);
    EXPECT_DOUBLE_EQ(c.lifeVariance, EmitterConfig::kMaxLife);
    EXPECT_DOUBLE_EQ(c.emissionRate, EmitterConfig::kMaxRate);
    EXPECT_EQ(c.maxParticles, EmitterConfig::kMaxParticlesLimit);
    EXPECT_FLOAT_EQ(c.startSize, 0.0f);
    EXPECT_DOUBLE_EQ(c.duration, 3600.0);
    EXPECT_TRUE(warned("emissionRate = 1e+12 is out of range"));
    EXPECT_TRUE(warned("life = -4 is out of range"));
    // Clamping is not a failure: the values are warned about, but the file is not recorded as a
    // miss.
    EXPECT_FALSE(missed(MissKind::Particle, "particles/absurd.plist"));

    stage()->addChild(s);
    for (int i = 0; i < 10; ++i) {
        frames(1);
        EXPECT_LE(s->particleCount(), static_cast<size_t>(EmitterConfig::kMaxParticlesLimit));
    }
    // Keeps the loop above from passing on a system that emits nothing, since zero is also within
    // the limit.
    EXPECT_GT(s->particleCount(), 0u);
}

// Guards the sign of integer entries, which would become huge positive numbers if read as
// unsigned.
TEST_F(EmitterFile, NegativeIntegersReadAsNegative) {
    ParticleSystem* s = fromEntries(
        "<key>life</key><real>1</real><key>emissionRate</key><real>10</real>"
        "<key>gravityY</key><integer>-50</integer><key>maxParticles</key><integer>-3</integer>"
        "<key>duration</key><integer>-1</integer>");
    ASSERT_TRUE(s->isLoaded());
    EXPECT_FLOAT_EQ(s->config()->gravityY, -50.0f);
    // A cap of -3 counts as given and is clamped to 0. Had it been treated as left out, the rate
    // of 10 and life of 1 would have produced 11.
    EXPECT_EQ(s->config()->maxParticles, 0);
    EXPECT_DOUBLE_EQ(s->config()->duration, -1.0);
}

TEST_F(EmitterFile, EachFileIsParsedOncePerRun) {
    // The library outlives a single test, so entries from earlier ones would upset the sizes
    // expected below.
    EmitterLibrary::instance().clear();
    ParticleSystem* a = ParticleSystem::create("particles/minimal.plist");
    ParticleSystem* b = ParticleSystem::create("particles/minimal.plist");
    // Compares pointers, not contents: both systems must share one parsed config.
    EXPECT_EQ(a->config(), b->config());
    EXPECT_EQ(EmitterLibrary::instance().size(), 1u);
    // A broken file is remembered as broken, and every creation still reports it.
    ParticleSystem::create("particles/broken/not_xml.plist");
    // Drops the miss from the first attempt, so the one checked next can only come from the
    // second.
    Diagnostics::clear();
    ParticleSystem::create("particles/broken/not_xml.plist");
    EXPECT_TRUE(missed(MissKind::Particle, "particles/broken/not_xml.plist"));
    // One entry for the good file and one for the broken one; the repeated creation adds none.
    EXPECT_EQ(EmitterLibrary::instance().size(), 2u);
}

TEST_F(EmitterFile, AMissingTextureIsRecordedAndTheSystemStillRuns) {
    ParticleSystem* s = ParticleSystem::create("particles/missing_texture.plist");
    ASSERT_TRUE(s->isLoaded());
    EXPECT_EQ(s->texture(), nullptr);
    // The bare name is resolved against the emitter's folder before it is reported, so the record
    // holds the full path.
    EXPECT_TRUE(missed(MissKind::Texture, "particles/no_such_image.png"));
    stage()->addChild(s);
    advance(0.5);
    EXPECT_GT(s->particleCount(), 0u);
}
