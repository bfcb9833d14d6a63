// Rising texts on a test clock: where they stand as they rise and drift,
// their fading, their removal, and what scripts set.
#include "effecttesting.h"

#include <client/animatedtext.h>
#include <client/game.h>

using namespace effecttesting;

namespace {

class AnimatedTextTest : public EffectTest
{
protected:
    void TearDown() override
    {
        g_game.setFeature(Dvk::GameDiagonalAnimatedText, false);
        EffectTest::TearDown();
    }
};

} // namespace

TEST_F(AnimatedTextTest, RisesFromBelowAndStopsRising)
{
    struct Case
    {
        int duration;
        ticks_t t;
        int rise;
    };
    const Case cases[] = {{1000, 0, 8},      {1000, 500, -16},  {1000, 1000, -40}, {2000, 1000, -40},
                          {2000, 1166, -47}, {2000, 1167, -48}, {2000, 1900, -48}};
    const Point dest(100, 200);
    for (const Case& c : cases) {
        stepTo(0);
        const AnimatedTextPtr text(new AnimatedText);
        text->setDuration(c.duration);
        text->setOffset(Point(3, -4));
        text->onAppear();
        stepTo(c.t);
        const Rect rect = text->textRect(dest);
        const int width = text->getCachedText().getTextSize().width();
        EXPECT_EQ(rect.y(), dest.y + c.rise - 4) << c.duration << " ms at " << c.t;
        EXPECT_EQ(rect.x(), dest.x + 24 - width / 2 + 3);
        m_start += 10000;
    }
}

TEST_F(AnimatedTextTest, DriftsLeftWithTheDiagonalFeature)
{
    g_game.setFeature(Dvk::GameDiagonalAnimatedText, true);
    const std::pair<ticks_t, int> cases[] = {{0, 0}, {500, -4}, {1000, -12}};
    for (const auto& [t, drift] : cases) {
        stepTo(0);
        const AnimatedTextPtr text(new AnimatedText);
        text->onAppear();
        stepTo(t);
        const int width = text->getCachedText().getTextSize().width();
        EXPECT_EQ(text->textRect(Point(100, 100)).x(), 100 + 24 - width / 2 + drift) << t;
        m_start += 10000;
    }
}

TEST_F(AnimatedTextTest, FadesOverTheLastSixth)
{
    const std::pair<ticks_t, float> cases[] = {{0, 0.5f},   {800, 0.5f},  {833, 0.5f},
                                               {900, 0.6f}, {1000, 0.0f}, {1500, 0.0f}};
    for (const auto& [t, alpha] : cases) {
        stepTo(0);
        const AnimatedTextPtr text(new AnimatedText);
        text->setColor(215);
        text->onAppear();
        stepTo(t);
        // Before the fade the colour's own alpha (1); 0.5 stands for it here.
        const float expected = alpha == 0.5f ? 1.0f : alpha;
        EXPECT_NEAR(text->fadedColor().aF(), expected, 0.001f) << t;
        EXPECT_EQ(text->fadedColor().r(), 255);
        m_start += 10000;
    }
}

TEST_F(AnimatedTextTest, LeavesTheMapAfterItsDuration)
{
    const AnimatedTextPtr text(new AnimatedText);
    text->setDuration(1500);
    stepTo(0);
    g_map.addThing(text, Position(10, 10, 7));
    EXPECT_EQ(text->getPosition(), Position(10, 10, 7));
    stepTo(1499);
    EXPECT_EQ(g_map.getAnimatedTexts().size(), 1u);
    stepTo(1500);
    EXPECT_TRUE(g_map.getAnimatedTexts().empty());
}

TEST_F(AnimatedTextTest, ScriptsMakeRisingTexts)
{
    runLua("a = AnimatedText.create() a:setColor(180) a:setText('-25') a:setDuration(700)");
    EXPECT_EQ(evalLua("tostring(a:isAnimatedText())"), "true");
    runLua("g_map.addThing(a, {x = 10, y = 10, z = 7}, -1)");
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 1u);
    const AnimatedTextPtr text = g_map.getAnimatedTexts()[0];
    EXPECT_EQ(text->getText(), "-25");
    EXPECT_EQ(text->getDuration(), 700);
    EXPECT_EQ(text->getColor(), Color::from8bit(180));
    runLua("a = nil");
}
