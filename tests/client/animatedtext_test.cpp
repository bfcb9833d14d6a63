// Rising texts on a test clock: where they stand as they rise and drift,
// their fading, their removal, and what scripts set.
#include "effecttesting.h"

#include <client/animatedtext.h>
#include <client/game.h>
#include <framework/graphics/texturemanager.h>
#include "support/graphics/recordingpainter.h"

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

namespace {

class AnimatedTextDrawTest : public EffectDrawTest
{
protected:
    void SetUp() override
    {
        EffectDrawTest::SetUp();
        if (!IsSkipped())
            loadTextFiles();
    }
};

} // namespace

TEST_F(AnimatedTextDrawTest, ArrowsStandLeftOfTheTextWhetherOrNotItShows)
{
    struct Case
    {
        const char* name;
        int indicator;
        Rect visible;
        bool textDrawn;
        const char* arrow; // texture path, or none
    };
    const Case cases[] = {
        {"no arrow", 0, Rect(0, 0, 400, 400), true, nullptr},
        {"down arrow", 1, Rect(0, 0, 400, 400), true, "red_arrow_down"},
        {"up arrow", 2, Rect(0, 0, 400, 400), true, "green_arrow_up"},
        {"text outside, arrow still drawn", 2, Rect(0, 0, 120, 400), false, "green_arrow_up"},
        {"an unknown indicator draws no arrow", 3, Rect(0, 0, 400, 400), true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stepTo(0);
        const AnimatedTextPtr text(new AnimatedText);
        text->setText("-100");
        text->setColor(180);
        text->setDamageIndicator(c.indicator);
        text->onAppear();
        const Point dest(100, 200);
        const Rect rect = text->textRect(dest);
        RecordingPainter painter;
        text->drawText(dest, c.visible);

        EXPECT_EQ(painter.count("drawTextureCoords"), c.textDrawn ? 1u : 0u);
        if (c.textDrawn) {
            EXPECT_EQ(painter.calls().back().color, Color::from8bit(180));
        }
        if (c.arrow) {
            ASSERT_EQ(painter.texturedRects.size(), 1u);
            const auto& arrow = painter.texturedRects[0];
            EXPECT_EQ(arrow.dest, Rect(rect.x() - 11, rect.y() + 1, 10, 10));
            EXPECT_EQ(arrow.src, Rect(0, 0, 16, 16));
            EXPECT_EQ(arrow.texture, g_textures.getTexture(std::string("/images/game/damageindicators/") + c.arrow));
        } else {
            EXPECT_TRUE(painter.texturedRects.empty());
        }
        m_start += 10000;
    }
}

TEST_F(AnimatedTextDrawTest, LargeNumbersScaleTheirRectangle)
{
    const AnimatedTextPtr text(new AnimatedText);
    text->setText("12345");
    const Size size = text->getCachedText().getTextSize();
    ASSERT_GT(size.width(), 0);
    text->setScale(1.5f);
    const Rect rect = text->textRect(Point(0, 100));
    EXPECT_EQ(rect.width(), int(size.width() * 1.5f));
    EXPECT_EQ(rect.height(), int(size.height() * 1.5f));
    EXPECT_EQ(rect.x(), 24 - size.width() / 2);
}
