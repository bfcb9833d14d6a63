/*
 * Exercises particles from the bottom up: single particles, types and affectors first, then whole
 * effects imported from files, stepped by the manager and finally drawn and read back as pixels.
 * Single particles and affectors are given their time step directly, while systems take theirs
 * from g_clock, so the clock has to be moved before each poll or update. For effects the order is
 * fixed: write the file, import it, create the effect by name, then advance and poll. The clock,
 * the resources and the particle manager are globals shared by the tests, so what a test changes
 * there can reach the next one.
 */
#include "support/graphics/texttesting.h"

#include <support/capture.h>

#include <framework/core/clock.h>
#include <framework/core/resourcemanager.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/particle.h>
#include <framework/graphics/particleaffector.h>
#include <framework/graphics/particleeffect.h>
#include <framework/graphics/particleemitter.h>
#include <framework/graphics/particlemanager.h>
#include <framework/graphics/particlesystem.h>
#include <framework/graphics/particletype.h>
#include <framework/qzml/qzmldocument.h>

#include <gtest/gtest.h>

#include <sstream>

using namespace texttesting;

namespace {

constexpr float Step = ParticleSystem::Step;

// Returns the first top-level node only, so a text for this helper should describe a single
// element. The document itself is a temporary and is gone when the caller gets the node.
QZMLNodePtr node(const std::string& text)
{
    std::istringstream in(text);
    return QZMLDocument::parse(in, "test.kbx")->atIndex(0);
}

// Each particle starts at (100, 100) without a texture, which the expected positions and the
// affector tests rely on. The default single white stop at 0 gives a constant colour, so tests
// about movement or size need not mention it.
ParticlePtr particle(float duration, const Size& start, const Size& final, const PointF& velocity = PointF(),
                     const PointF& acceleration = PointF(), std::vector<Color> colors = {Color::white},
                     std::vector<float> stops = {0})
{
    return ParticlePtr(new Particle(Point(100, 100), start, final, velocity, acceleration, duration, -1,
                                    std::move(colors), std::move(stops), Painter::CompositionMode_Normal, nullptr));
}

// The half step of margin keeps rounding in the summed float from adding or losing an update: 24 *
// Step gives exactly 24 updates, since the next t would be about half a step past the limit.
void run(const ParticlePtr& p, float seconds)
{
    for (float t = 0; t + Step / 2 < seconds; t += Step)
        p->update(Step);
}

// Steps of the test clock, in microseconds, so that systems run without
// waiting; particle files go to a data folder of the test's own.
class ParticleClock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock is set before a test creates any system, so the time measured from there on is
        // only what the test advances.
        g_clock.update(m_now);
        ASSERT_TRUE(g_resources.init(nullptr));
        ASSERT_TRUE(g_resources.setWriteDir(m_tmp.path().string()));
        g_resources.addBuildMachines();
    }
    void TearDown() override
    {
        // The manager is global, so its types and effects are dropped after each test. The
        // temporary folder is a member of the fixture and is destroyed only after this function
        // has run, so it still exists while the resources shut down.
        g_particles.terminate();
        g_resources.terminate();
    }
    // Only moves the clock. Nothing is simulated until the manager is polled or a system is
    // updated.
    void advance(ticks_t micros)
    {
        m_now += micros;
        g_clock.update(m_now);
    }
    // A failed assertion leaves only this helper, not the test that called it, which then goes on
    // to its import.
    static void write(const std::string& file, const std::string& text)
    {
        ASSERT_TRUE(g_resources.writeCipheredFileContents(file, text));
    }
    ticks_t m_now = 1000000;
    TempDir m_tmp;
};

TEST(Particle, SizeGrowsByWholePixelsPerSecond)
{
    // Rate 2.5 per second truncated to 2: 12 x 12 after one second.
    ParticlePtr p = particle(2, Size(10, 10), Size(15, 15));
    // This makes 62 updates. The last one sees 61 * 0.0166 = 1.0126 s elapsed, just past the
    // second; a plain 1.0f would make 60 updates, the last seeing only 0.979 s.
    run(p, 1.0f + 2 * Step); // the size is set before the step's time is added
    EXPECT_EQ(p->getSize(), Size(12, 12));
    // Rate 0.5 truncated to 0: it never grows.
    p = particle(2, Size(10, 10), Size(11, 11));
    run(p, 1.9f);
    EXPECT_EQ(p->getSize(), Size(10, 10));
    // The two runs make 114 + 12 = 126 updates, about 2.09 s, which is past the life of 2 s.
    run(p, 0.2f);
    EXPECT_TRUE(p->hasFinished());
}

TEST(Particle, MovesUpWithItsVelocityBeforeItsAcceleration)
{
    ParticlePtr p = particle(10, Size(4, 4), Size(4, 4), PointF(0, 10), PointF(0, 1000));
    // One step separates the two orders. Moving first with the old velocity gives 10 * 0.0166 =
    // 0.166 up, while accelerating first would give 26.6 * 0.0166 = 0.44. The y of 99.834 is then
    // truncated to 99, and half the height of 4 off it puts the rectangle's top at 97.
    p->update(Step);
    EXPECT_NEAR(p->getPosition().y, 100 - 0.166f, 1e-4);
    EXPECT_NEAR(p->getVelocity().y, 10 + 1000 * Step, 1e-3);
    // The rectangle is centred on the truncated position.
    EXPECT_EQ(p->getRect(), Rect(98, 97, 4, 4));
}

TEST(Particle, ColourRunsThroughItsStops)
{
    const Color a(1.0f, 0.0f, 0.0f, 1.0f), b(0.0f, 1.0f, 0.0f, 1.0f), c(0.0f, 0.0f, 1.0f, 1.0f);
    // A life of 100 steps makes the elapsed steps read as percent. As with the size, an update
    // sets the colour from the time before its own step, so each check runs up to the wanted time
    // and then makes one more update.
    ParticlePtr p = particle(100 * Step, Size(1, 1), Size(1, 1), {}, {}, {a, b, c}, {0, 0.5f, 1});
    p->update(Step);
    EXPECT_EQ(p->getColor(), a);
    run(p, 24 * Step); // elapsed 25 steps: a quarter of the life
    p->update(Step);
    // Between two stops half a life apart a channel changes by 1 / 50 = 0.02 per step, so the
    // tolerance allows for about one step of drift.
    EXPECT_NEAR(p->getColor().rF(), 0.5f, 0.02f);
    EXPECT_NEAR(p->getColor().gF(), 0.5f, 0.02f);
    run(p, 24 * Step); // elapsed 50: half life drops the first pair, colour unchanged
    const Color before = p->getColor();
    p->update(Step);
    EXPECT_EQ(p->getColor(), before);
    run(p, 24 * Step); // elapsed 75: three quarters, the mean of b and c
    p->update(Step);
    EXPECT_NEAR(p->getColor().gF(), 0.5f, 0.03f);
    EXPECT_NEAR(p->getColor().bF(), 0.5f, 0.03f);
}

TEST(Particle, TwoStopsAtTheSameTimeDoNotDivideByZero)
{
    const Color a(1.0f, 0.0f, 0.0f, 1.0f), b(0.0f, 1.0f, 0.0f, 1.0f), c(0.0f, 0.0f, 1.0f, 1.0f);
    // The first two stops leave a span of 0.5 - 0.5 = 0 to divide by. The 60 updates cover 0.996 s
    // of the one-second life, so they pass through that point at about step 31.
    ParticlePtr p = particle(1, Size(1, 1), Size(1, 1), {}, {}, {a, b, c}, {0.5f, 0.5f, 1});
    for (int i = 0; i < 60; ++i) {
        p->update(Step);
        const Color& now = p->getColor();
        // A NaN fails every comparison, so the range check catches a division by zero as well as a
        // colour out of range.
        ASSERT_TRUE(now.rF() >= 0 && now.rF() <= 1 && now.gF() >= 0 && now.gF() <= 1) << "step " << i;
    }
}

TEST(ParticleType, DefaultsAndErrors)
{
    ParticleType type;
    type.load(node("Particle\n  name: spark\n  size: 4 4\n  velocity-angle: 90\n"));
    EXPECT_EQ(type.getName(), "spark");
    ASSERT_EQ(type.getColors().size(), 1u);
    // With no colours given, the type falls back to one half-transparent white, with a single stop
    // at 0 to match it.
    EXPECT_EQ(type.getColors()[0], Color(1.0f, 1.0f, 1.0f, 128.0f / 255.0f));
    EXPECT_EQ(type.getColorsStops(), std::vector<float>{0});
    EXPECT_FALSE(type.getTexture());

    const std::pair<const char*, const char*> bad[] = {
        {"Particle\n  colors: red blue\n  colors-stops: 0\n", "particle colors must be equal to colorstops-1"},
        {"Particle\n  colors: red notacolour\n  colors-stops: 0 1\n", "failed to cast value of type '"},
        {"Particle\n  colors-stops: 0 x\n", "failed to cast value of type '"},
        {"Particle\n  velocity: fast\n", "failed to cast"},
    };
    for (const auto& [text, reason] : bad) {
        // A new type for each row keeps values loaded from one broken text out of the next.
        ParticleType broken;
        try {
            broken.load(node(text));
            // Reached only when load accepted the broken text, so the failure prints that text.
            ADD_FAILURE() << text;
        } catch (const stdext::exception& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
    }
}

TEST(Affectors, GravityAndAttraction)
{
    GravityAffector gravity;
    gravity.load(node("GravityAffector\n"));
    ParticlePtr p = particle(10, Size(1, 1), Size(1, 1));
    gravity.updateParticle(p, Step); // not active before its first update
    EXPECT_EQ(p->getVelocity().y, 0);
    gravity.update(Step);
    gravity.update(Step);
    ASSERT_TRUE(gravity.isActive());
    // A whole second as the step makes the change in velocity equal to the acceleration, so -9.8
    // can be read off directly.
    gravity.updateParticle(p, 1.0f);
    EXPECT_NEAR(p->getVelocity().y, -9.8f, 1e-4); // down on the screen
    EXPECT_NEAR(p->getVelocity().x, 0, 1e-4);

    AttractionAffector attraction;
    attraction.load(node("AttractionAffector\n  position: 100 100\n  acceleration: 50\n"));
    attraction.update(Step);
    attraction.update(Step);
    ParticlePtr still = particle(10, Size(1, 1), Size(1, 1), PointF(1, 2));
    // The particle stands exactly on the point, so there is no direction to pull in: the distance
    // is zero and normalising it would divide by zero. The velocity of (1, 2) must come through
    // unchanged.
    attraction.updateParticle(still, Step); // at the point itself: nothing
    EXPECT_EQ(still->getVelocity(), PointF(1, 2));

    AttractionAffector repel;
    repel.load(node("AttractionAffector\n  position: 100 0\n  acceleration: 10\n  repelish: true\n"));
    repel.update(Step);
    repel.update(Step);
    ParticlePtr below = particle(10, Size(1, 1), Size(1, 1));
    repel.updateParticle(below, 1.0f);
    // The point is above (y up is positive): pushed down.
    EXPECT_NEAR(below->getVelocity().y, -10, 1e-4);

    // Delay and duration from their ranges; a duration that ran out finishes it.
    GravityAffector brief;
    // Delay and duration together end at 0.04 s, and four updates reach 0.0664 s.
    brief.load(node("GravityAffector\n  delay: 0.02\n  duration: 0.02\n"));
    EXPECT_FLOAT_EQ(brief.getDelay(), 0.02f);
    for (int i = 0; i < 4; ++i)
        brief.update(Step);
    EXPECT_TRUE(brief.hasFinished());
}

TEST_F(ParticleClock, EmitterReleasesBurstsAfterItsDelay)
{
    // Burst rate 2, count 3, delay 1.
    write("/fx.kbx", "Particle\n  name: dot\n  duration: 100\n"
                     "Effect\n  name: burst\n  System\n    Emitter\n      burst-rate: 2\n      burst-count: 3\n"
                     "      delay: 1\n      particle-type: dot\n");
    // The import takes the path without its extension, which is completed to /fx.kbx.
    ASSERT_TRUE(g_particles.importParticle("/fx"));
    const ParticleEffectPtr effect = g_particles.createEffect("burst");
    ASSERT_TRUE(effect);
    const ParticleSystemPtr system = effect->getSystems().at(0);
    // Each poll adds 0.0167 s to the clock, 0.0001 s more than a step. The surplus would make up
    // an additional step only after 166 polls, and this test makes 121, so one poll is one step
    // throughout.
    const auto countAfter = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            // A little over a step: the clock's float seconds would make
            // an exact step fall short now and then.
            advance(16700);
            g_particles.poll();
        }
        return system->getParticles().size();
    };
    EXPECT_EQ(countAfter(60), 0u); // 0.996 s
    EXPECT_EQ(countAfter(1), 3u);  // 1.0126 s: the first burst at once
    EXPECT_EQ(countAfter(29), 3u); // 1.494 s
    EXPECT_EQ(countAfter(1), 6u);  // 1.51 s: the next half second
    // 121 steps make 2.0086 s, just past the third burst at 2 s. The dots live for 100 s, so the
    // counts only grow.
    EXPECT_EQ(countAfter(30), 9u);
}

TEST_F(ParticleClock, BurstsPerStepAreCapped)
{
    // One step asks for about 1.66e10 bursts of 2e9 particles, some 3.3e19 in all, more than a
    // 64-bit integer holds. The amount therefore has to be limited before it is turned into a
    // count or looped over.
    write("/flood.kbx", "Particle\n  name: dot\n  duration: 100\n"
                        "Effect\n  name: flood\n  System\n    Emitter\n      burst-rate: 1000000000000\n"
                        "      burst-count: 2000000000\n      particle-type: dot\n");
    ASSERT_TRUE(g_particles.importParticle("/flood"));
    const ParticleEffectPtr effect = g_particles.createEffect("flood");
    ASSERT_TRUE(effect);
    // Enough time for one step only, so the total is that of a single update. The limit per system
    // must not be lower than this cap, or the count would stop earlier.
    advance(16700);
    g_particles.poll();
    EXPECT_EQ(effect->getSystems().at(0)->getParticles().size(), std::size_t(ParticleEmitter::MaxParticlesPerUpdate));
}

// Long-lived particles of a large burst every step would pile up for ever.
TEST_F(ParticleClock, ASystemHoldsAtMostItsLimitOfLiveParticles)
{
    EXPECT_EQ(g_particles.getMaxParticlesPerSystem(), ParticleManager::DefaultMaxParticlesPerSystem);
    write("/storm.kbx", "Particle\n  name: dot\n  duration: 100\n"
                        "Effect\n  name: storm\n  System\n    Emitter\n      burst-rate: 60\n"
                        "      burst-count: 700\n      particle-type: dot\n");
    ASSERT_TRUE(g_particles.importParticle("/storm"));
    // 2500 is not a multiple of 700: three bursts make 2100 and a fourth would make 2800, so the
    // limit has to cut a burst short and not merely refuse whole ones.
    g_particles.setMaxParticlesPerSystem(2500);
    const ParticleEffectPtr effect = g_particles.createEffect("storm");
    ASSERT_TRUE(effect);
    const ParticleSystemPtr system = effect->getSystems().at(0);
    for (int i = 0; i < 10; ++i) {
        advance(16700);
        g_particles.poll();
    }
    EXPECT_EQ(system->getParticles().size(), 2500u);
    // The limit belongs to the global manager, so the default is put back for the tests that
    // follow.
    g_particles.setMaxParticlesPerSystem(ParticleManager::DefaultMaxParticlesPerSystem);
}

TEST_F(ParticleClock, SystemsStepByTheFixedStepAndCarryTheRest)
{
    ParticleSystemPtr system(new ParticleSystem);
    // The duration of -1 stands for a particle that does not run out, so it is still there to be
    // read after each update.
    system->addParticle(particle(-1, Size(2, 2), Size(2, 2), PointF(0, -60)));
    // Polls every 0.05 s: three steps each (0.0498 s), 0.0002 s carried over.
    advance(50000);
    system->update();
    EXPECT_NEAR(system->getParticles()[0]->getElapsed(), 3 * Step, 1e-5);
    // With the carried 0.0002 s this makes 0.0502 s, again three steps, and leaves 0.0004 s. The
    // 0.01 s that follows brings the rest to 0.0104 s, still short of a step of 0.0166 s.
    advance(50000);
    system->update();
    EXPECT_NEAR(system->getParticles()[0]->getElapsed(), 6 * Step, 1e-5);
    // Less than a step: nothing.
    advance(10000);
    system->update();
    EXPECT_NEAR(system->getParticles()[0]->getElapsed(), 6 * Step, 1e-5);
}

TEST_F(ParticleClock, EffectsAndSystemsEndInTurn)
{
    // Neither system has an emitter or a particle, so nothing keeps them running and they can
    // finish at their first step.
    write("/empty.kbx", "Effect\n  name: empty\n  description: nothing\n  System\n    Affector\n      duration: 1\n"
                        "  System\n    Thing\n");
    ASSERT_TRUE(g_particles.importParticle("/empty"));
    ASSERT_EQ(g_particles.getEffectsTypes().count("empty"), 1u);
    EXPECT_EQ(g_particles.getEffectsTypes().at("empty")->getDescription(), "nothing");
    const ParticleEffectPtr effect = g_particles.createEffect("empty");
    ASSERT_TRUE(effect);
    ASSERT_EQ(effect->getSystems().size(), 2u);
    // "Affector" adds nothing; unknown tags are ignored.
    EXPECT_TRUE(effect->getSystems()[0]->getAffectors().empty());

    // Each advance of 0.02 s covers at least one step. The end moves up one level per poll, from
    // systems to effect to manager, so code that waits for an effect to disappear must allow for
    // several polls.
    advance(20000);
    g_particles.poll(); // both systems finish
    EXPECT_EQ(effect->getSystems().size(), 2u);
    advance(20000);
    g_particles.poll(); // the effect removes them
    EXPECT_TRUE(effect->hasFinished());
    EXPECT_EQ(g_particles.getEffects().size(), 1u);
    advance(20000);
    g_particles.poll(); // the manager drops the empty effect
    EXPECT_TRUE(g_particles.getEffects().empty());

    // Unknown names and particle types fail creation with their reasons.
    std::string out = stdoutOf([] { EXPECT_FALSE(g_particles.createEffect("nope")); });
    EXPECT_NE(out.find("failed to create effect 'nope': effect type not found"), std::string::npos) << out;
    write("/typeless.kbx", "Effect\n  name: typeless\n  System\n    Emitter\n      particle-type: missing\n");
    // The import succeeds although the particle type does not exist: the name is looked up when
    // the effect is created, so the error appears only there.
    ASSERT_TRUE(g_particles.importParticle("/typeless"));
    out = stdoutOf([] { EXPECT_FALSE(g_particles.createEffect("typeless")); });
    EXPECT_NE(out.find("failed to create effect 'typeless': emitter didn't provide a valid particle type"),
              std::string::npos)
        << out;
    // A failed creation must leave no half-built effect behind; the list was empty before both
    // attempts.
    EXPECT_TRUE(g_particles.getEffects().empty());

    // A broken file is reported with its completed name; types before it stay.
    write("/broken.kbx", "Particle\n  name: fine\nParticle\n  name: bad\n  colors: red\n  colors-stops: 0 1\n");
    // Starts as true, so the false checked below can only come from the call.
    bool imported = true;
    out = stdoutOf([&] { imported = g_particles.importParticle("/broken"); });
    EXPECT_FALSE(imported);
    EXPECT_NE(out.find("could not load particles file /broken.kbx: particle colors must be equal to colorstops-1"),
              std::string::npos)
        << out;
    // Types are registered as they are read and are not rolled back, so a failed import can still
    // have added some.
    EXPECT_TRUE(g_particles.getParticleType("fine"));
    EXPECT_FALSE(g_particles.getParticleType("bad"));
}

class ParticleRender : public GraphicsTest
{
};

TEST_F(ParticleRender, AnEffectDrawsItsParticles)
{
    // This fixture does not derive from ParticleClock, so the test keeps and advances its own
    // time.
    ticks_t now = 5000000;
    g_clock.update(now);
    // Radius, velocity and acceleration of zero hold each square exactly on its emitter, so its
    // edges can be checked to the pixel. The colour is opaque, so squares released on the same
    // spot would look like one.
    writeData("/fx.kbx",
              "Particle\n  name: square\n  size: 8 8\n  position-radius: 0\n  velocity: 0\n  acceleration: 0\n"
              "  duration: 10\n  colors: #ff0000ff\n  colors-stops: 0\n"
              "Effect\n  name: squares\n  System\n    Emitter\n      position: 20 20\n"
              "      burst-count: 1\n      particle-type: square\n"
              "  System\n    Emitter\n      position: 50 30\n      burst-count: 1\n"
              "      particle-type: square\n");
    ASSERT_TRUE(g_particles.importParticle("/fx"));
    const ParticleEffectPtr effect = g_particles.createEffect("squares");
    ASSERT_TRUE(effect);
    for (int i = 0; i < 3; ++i) {
        now += 16700;
        g_clock.update(now);
        g_particles.poll();
    }
    Target target(64, 64);
    g_painter->setColor(Color::white);
    effect->render();
    // Each square is 8 x 8 centred on its emitter: x 16..23, y 16..23 and x 46..53, y 26..33.
    const struct
    {
        // The probes pair the corner pixels of each square with the first pixels beyond its edges,
        // such as 15 and 24 around 16..23. One more lies between the two squares, so a shift or a
        // wrong size by one pixel fails.
        int x, y;
        bool red;
    } probes[] = {{16, 16, true}, {23, 23, true}, {20, 20, true},  {15, 20, false}, {24, 20, false},
                  {46, 26, true}, {53, 33, true}, {50, 25, false}, {50, 34, false}, {35, 20, false}};
    for (const auto& p : probes) {
        const auto px = target.pixel(p.x, p.y);
        // The thresholds leave room for rounding in the colour. Both sides are compared as
        // booleans, so a probe outside the squares fails when it is red.
        EXPECT_EQ(px[0] > 200 && px[1] < 50, p.red) << p.x << "," << p.y;
    }
    // Drawing an effect must not leave a particle's composition mode set for whatever is drawn
    // next.
    EXPECT_EQ(g_painter->getCompositionMode(), Painter::CompositionMode_Normal);
}

} // namespace
