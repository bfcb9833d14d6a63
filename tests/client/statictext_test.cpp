// Speech bubbles on a test clock: merging by speaker and mode, display times,
// the composition of each mode, expiry and removal from the map, and the
// limit of messages a bubble holds.
#include "effecttesting.h"

#include <client/statictext.h>
#include <framework/core/eventdispatcher.h>
#include "support/graphics/recordingpainter.h"

using namespace effecttesting;

namespace {

const Position Here(50, 50, 7);

bool onMap(const StaticTextPtr& text)
{
    // Held in a local so that both ends of the search come from one vector.
    const auto texts = g_map.getStaticTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class StaticTextTest : public EffectTest
{
};

} // namespace

// The cases pin down 60 ms a byte, held between 3000 and 7000, then doubled for yells, loud barks
// and mode 42. The order matters: 200 yelled bytes give 12000, held to 7000, doubled to 14000,
// while 10 give 600, raised to 3000, doubled to 6000. A highlighted 10-byte text with a 100-byte
// timing text stays 100 * 60 = 6000.
TEST_F(StaticTextTest, DisplayTimeByLengthAndMode)
{
    struct Case
    {
        std::size_t length;
        int mode;
        bool highlighted;
        std::size_t timingLength;
        int shown;
    };
    const Case cases[] = {
        {10, Dvk::MessageSay, false, 0, 3000},        {50, Dvk::MessageSay, false, 0, 3000},
        {51, Dvk::MessageSay, false, 0, 3060},        {100, Dvk::MessageSay, false, 0, 6000},
        {200, Dvk::MessageSay, false, 0, 7000},       {10, Dvk::MessageYell, false, 0, 6000},
        {100, Dvk::MessageYell, false, 0, 12000},     {200, Dvk::MessageYell, false, 0, 14000},
        {100, Dvk::MessageBarkLoud, false, 0, 12000}, {100, 42, false, 0, 12000},
        {100, Dvk::MessageBarkLow, false, 0, 6000}, // the timing text counts only when highlighted and not empty
        {10, Dvk::MessageSay, true, 100, 6000},       {100, Dvk::MessageSay, true, 0, 6000},
        {100, Dvk::MessageSay, false, 10, 6000},
    };
    for (const Case& c : cases) {
        // A new bubble for each case, since one that already has a message refuses another mode.
        const StaticTextPtr text(new StaticText);
        ASSERT_TRUE(text->addMessage("Ann", c.mode, std::string(c.length, 'a'), c.highlighted,
                                     std::string(c.timingLength, 't')));
        ASSERT_EQ(text->getMessages().size(), 1u);
        // The expiry is a point on the test clock, so the time shown is what remains right after
        // adding.
        EXPECT_EQ(text->getMessages().back().expiry - g_clock.millis(), c.shown)
            << c.length << " bytes in mode " << c.mode << (c.highlighted ? ", highlighted" : "");
    }
}

// The first message fixes the bubble's speaker and mode, and later ones must match both. A refusal
// leaves the name, the mode and the list as they were.
TEST_F(StaticTextTest, MessagesMergeBySpeakerAndMode)
{
    const StaticTextPtr text(new StaticText);
    EXPECT_EQ(text->getFirstMessage(), "");
    EXPECT_TRUE(text->addMessage("Ann", Dvk::MessageSay, "hello"));
    EXPECT_TRUE(text->addMessage("Ann", Dvk::MessageSay, "again"));

    // Refused, but the highlight and timing text are taken all the same.
    EXPECT_FALSE(text->addMessage("Bob", Dvk::MessageSay, "hi", true, "timing"));
    EXPECT_TRUE(text->isHighlighted());
    EXPECT_EQ(text->getTimingText(), "timing");
    EXPECT_FALSE(text->addMessage("Ann", Dvk::MessageYell, "HEY", false, ""));
    EXPECT_FALSE(text->isHighlighted());

    EXPECT_EQ(text->getName(), "Ann");
    EXPECT_EQ(text->getMessageMode(), int(Dvk::MessageSay));
    EXPECT_EQ(text->getFirstMessage(), "hello");
    EXPECT_EQ(text->getMessages().size(), 2u);

    // On the map, the refused message stands as a second bubble.
    const StaticTextPtr first(new StaticText), same(new StaticText), other(new StaticText);
    first->addMessage("Ann", Dvk::MessageSay, "one");
    same->addMessage("Ann", Dvk::MessageSay, "two", true, "a longer timing text");
    other->addMessage("Bob", Dvk::MessageSay, "three");
    g_map.addThing(first, Here);
    // Same place, speaker and mode: the message moves into the first bubble, and this one never
    // joins the map's list, as the comparison further down shows.
    g_map.addThing(same, Here);
    ASSERT_EQ(first->getMessages().size(), 2u);
    EXPECT_TRUE(first->getMessages().back().highlighted);
    EXPECT_EQ(first->getTimingText(), "a longer timing text");
    // Offered first to the bubble that refuses it, which still takes its marks.
    g_map.addThing(other, Here);
    EXPECT_EQ(g_map.getStaticTexts(), (std::vector<StaticTextPtr>{first, other}));
    EXPECT_FALSE(first->isHighlighted());
    EXPECT_EQ(first->getTimingText(), "");
}

// Two messages are added so that the joining shows too. Most modes put them on lines of their own,
// under a heading where the mode has one. A highlighted bubble loses the heading's words but keeps
// its line break, and takes the highlight colour over the mode's own. The special mode keeps only
// the latest text.
TEST_F(StaticTextTest, EachModeComposesItsBubble)
{
    struct Case
    {
        int mode;
        bool highlighted;
        const char* text;
        Color color;
    };
    const Color orange(254.0f / 255.0f, 101.0f / 255.0f, 0.0f, 1.0f);
    const Color npc(0.0f, 1.0f, 0.4f, 1.0f);
    const Color highlight(0xA4, 0x94, 0xFF);
    const Case cases[] = {
        {Dvk::MessageSay, false, "Ann says:\none\ntwo", Color::yellow},
        {Dvk::MessageSay, true, "\none\ntwo", highlight},
        {Dvk::MessageWhisper, false, "Ann whispers:\none\ntwo", Color::yellow},
        {Dvk::MessageYell, false, "Ann yells:\none\ntwo", Color::yellow},
        {Dvk::MessageSpell, false, "one\ntwo", orange},
        {Dvk::MessageBarkLow, false, "one\ntwo", orange},
        {Dvk::MessageBarkLoud, false, "one\ntwo", orange},
        {42, false, "one\ntwo", orange},
        {43, false, "one\ntwo", orange},
        {Dvk::MessageNpcFrom, false, "Ann says:\none\ntwo", npc},
        {50, false, "Ann says:\none\ntwo", npc},
        {50, true, "\none\ntwo", highlight},
        {53, false, "Ann says:\none\ntwo", Color::green},
        {Dvk::MessageSpecial, false, "two", Color::red},
        {Dvk::MessageChannel, false, "one\ntwo", Color::white},
    };
    for (const Case& c : cases) {
        // The log is emptied for each case, so that the warnings counted below belong to this mode
        // alone.
        m_logs.clear();
        const StaticTextPtr text(new StaticText);
        text->addMessage("Ann", c.mode, "one", c.highlighted, "");
        text->addMessage("Ann", c.mode, "two", c.highlighted, "");
        EXPECT_EQ(text->getText(), c.text) << "mode " << c.mode;
        EXPECT_EQ(text->getColor(), c.color) << "mode " << c.mode;
        const bool unknown = c.mode == Dvk::MessageChannel;
        const auto warned = std::count(logLines().begin(), logLines().end(), "WARNING: Unknown speak type: 7");
        // One warning for each of the two messages. The unknown mode still shows its text, in
        // white and without a heading.
        EXPECT_EQ(warned, unknown ? 2 : 0) << "mode " << c.mode;
    }
}

// Each message keeps its own expiry after merging. The short one, added at 0, ends at 3000; the
// 100-byte one, added at 1000, ends at 1000 + 6000 = 7000. Both are checked one millisecond early
// as well as on time.
TEST_F(StaticTextTest, MessagesExpireThenTheBubbleLeavesTheMap)
{
    const StaticTextPtr bubble(new StaticText);
    bubble->addMessage("Ann", Dvk::MessageSay, "short");
    g_map.addThing(bubble, Here);
    stepTo(1000);
    const StaticTextPtr later(new StaticText);
    later->addMessage("Ann", Dvk::MessageSay, std::string(100, 'x'));
    g_map.addThing(later, Here);
    ASSERT_EQ(bubble->getMessages().size(), 2u);

    stepTo(2999);
    EXPECT_EQ(bubble->getMessages().size(), 2u);
    stepTo(3000);
    ASSERT_EQ(bubble->getMessages().size(), 1u);
    EXPECT_EQ(bubble->getText(), "Ann says:\n" + std::string(100, 'x'));
    // Dropping the first message must schedule the next expiry, or the second message would never
    // leave.
    EXPECT_TRUE(bubble->hasUpdateEvent());

    stepTo(6999);
    EXPECT_TRUE(onMap(bubble));
    stepTo(7000);
    EXPECT_TRUE(bubble->getMessages().empty());
    EXPECT_FALSE(bubble->hasUpdateEvent());
    // The messages are gone before this poll, but the bubble is looked for on the map only after
    // it, once the dispatcher has run what was posted.
    g_dispatcher.poll();
    EXPECT_FALSE(onMap(bubble));
}

// A bubble holds 11 messages at most; one more is still accepted, and the oldest makes room for
// it.
TEST_F(StaticTextTest, TheTwelfthMessageDropsTheFirst)
{
    const StaticTextPtr text(new StaticText);
    for (int i = 1; i <= 11; ++i) {
        // One millisecond apart, so that each message has an expiry of its own, 3000 after its
        // number, and they leave one by one.
        stepTo(i);
        ASSERT_TRUE(text->addMessage("Ann", Dvk::MessageSay, std::to_string(i)));
    }
    EXPECT_EQ(text->getMessages().size(), 11u);
    EXPECT_EQ(text->getFirstMessage(), "1");
    stepTo(12);
    ASSERT_TRUE(text->addMessage("Ann", Dvk::MessageSay, "12"));
    EXPECT_EQ(text->getMessages().size(), 11u);
    EXPECT_EQ(text->getFirstMessage(), "2");
    EXPECT_EQ(text->getMessages().back().text, "12");

    // The pending expiry was the dropped message's; the new oldest's follows.
    EXPECT_TRUE(text->hasUpdateEvent());
    // This is 3001, when the dropped message would have ended. Nothing may leave now: message 2
    // lasts until 3002.
    stepTo(2 + 2999);
    EXPECT_EQ(text->getFirstMessage(), "2");
    stepTo(2 + 3000);
    EXPECT_EQ(text->getFirstMessage(), "3");
}

// Neither bubble has an entry in its message list, so there is no expiry to take it off the map.
TEST_F(StaticTextTest, SpecialAndSilentBubblesStay)
{
    const StaticTextPtr special(new StaticText), silent(new StaticText);
    special->addMessage("", Dvk::MessageSpecial, "Quest complete");
    EXPECT_TRUE(special->getMessages().empty());
    // The special text is found here although the list is empty, so it is kept apart from the
    // timed messages.
    EXPECT_EQ(special->getFirstMessage(), "Quest complete");
    silent->setText("a sign");
    g_map.addThing(special, Here);
    // A different position keeps the two bubbles from being offered to each other for merging.
    g_map.addThing(silent, Position(51, 50, 7));
    // Far beyond 14000, the longest time a timed message is shown in these tests.
    stepTo(1000000);
    EXPECT_TRUE(onMap(special));
    EXPECT_TRUE(onMap(silent));
    EXPECT_EQ(silent->getText(), "a sign");
}

TEST_F(StaticTextTest, ScriptsMakeBubbles)
{
    // The colour is set after the message because adding one sets the mode's colour. A whisper is
    // yellow, so the green of 0 read back below can only come from setColor.
    runLua("t = StaticText.create() t:addMessage('Ann', 2, 'psst', false, '') t:setCid(42)"
           " t:setColor({r = 255, g = 0, b = 0, a = 255}) t:setFont('verdana-11px-rounded')");
    EXPECT_EQ(evalLua("tostring(t:isStaticText())"), "true");
    EXPECT_EQ(evalLua("t:getColor().g"), "0");
    runLua("g_map.addThing(t, {x = 50, y = 50, z = 7}, -1)");
    ASSERT_EQ(g_map.getStaticTexts().size(), 1u);
    const StaticTextPtr text = g_map.getStaticTexts()[0];
    EXPECT_EQ(text->getCid(), 42u);
    EXPECT_EQ(text->getText(), "Ann whispers:\npsst");
    runLua("t:setText('plain')");
    // setText replaces the composed text, heading included.
    EXPECT_EQ(text->getText(), "plain");
    runLua("t = nil");
}

namespace {

class StaticTextDrawTest : public EffectDrawTest
{
protected:
    void SetUp() override
    {
        EffectDrawTest::SetUp();
        // A skip in the base class returns only from its own SetUp, so it has to be asked for here
        // before the files are loaded.
        if (!IsSkipped())
            loadTextFiles();
    }
};

} // namespace

// Free of the edges, the bubble is centred 20 pixels right of the point, and its bottom lies 5
// below it: 300 + 20 = 320 is the middle, 305 the bottom.
TEST_F(StaticTextDrawTest, BubblesStandAboveTheirPointInsideTheParent)
{
    const StaticTextPtr bubble(new StaticText);
    bubble->addMessage("Ann", Dvk::MessageYell, "help");
    // The size depends on the font, so the expected corners are worked out from it. An empty size
    // would let wrong placement pass, hence the check.
    const Size size = bubble->getCachedText().getTextSize();
    ASSERT_GT(size.width(), 0);

    struct Case
    {
        Point dest;
        Rect parent;
        Point topLeft;
    };
    const Case cases[] = {
        {{300, 300}, {0, 0, 800, 600}, {320 - size.width() / 2, 300 - size.height() + 5}},
        // Held inside the parent at its edges.
        {{0, 10}, {0, 0, 800, 600}, {0, 0}},
        {{790, 300}, {0, 0, 800, 600}, {800 - size.width(), 300 - size.height() + 5}},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so that the count below covers a single drawText.
        RecordingPainter painter;
        EXPECT_EQ(bubble->textRect(c.dest, c.parent), Rect(c.topLeft, size)) << c.dest.x << "," << c.dest.y;
        bubble->drawText(c.dest, c.parent);
        ASSERT_EQ(painter.count("drawTextureCoords"), 1u);
        EXPECT_EQ(painter.calls().back().color, Color::yellow);
    }
}

TEST_F(StaticTextDrawTest, LongMessagesWrapAtTheBubbleWidth)
{
    const StaticTextPtr bubble(new StaticText);
    bubble->addMessage("Ann", Dvk::MessageSay, std::string(60, 'w') + " " + std::string(60, 'w'));
    EXPECT_LE(bubble->getCachedText().getTextSize().width(), 275);
    const std::string shown = bubble->getText();
    // The heading's own line break counts as one, so more than one means that wrapping added a
    // break, and that it is part of the text getText returns.
    EXPECT_GT(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
}
