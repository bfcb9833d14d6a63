#include "support/graphics/texttesting.h"

#include <framework/graphics/cachedtext.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/painter.h>

#include <atomic>
#include <cstdlib>
#include <new>

using namespace texttesting;

// Every allocation of this test program passes through here; only those made
// while a test counts are counted. AddressSanitizer brings its own operators,
// which some libraries' allocations reach directly, so the sanitizer build
// keeps them and does not count.
#if defined(__SANITIZE_ADDRESS__)
#define KESTRUNE_COUNTS_ALLOCATIONS 0
#else
#define KESTRUNE_COUNTS_ALLOCATIONS 1
#endif

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

// Counts the allocations of the body.
template<typename Body> long allocationsOf(Body&& body)
{
    g_allocations = 0;
    g_counting = true;
    body();
    g_counting = false;
    return g_allocations;
}
} // namespace

#if KESTRUNE_COUNTS_ALLOCATIONS
namespace {
void* allocate(std::size_t size)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
#endif

namespace {

class CachedTextTest : public GraphicsTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        writeGridFont("  spacing: 1 0\n");
        ASSERT_TRUE(g_fonts.importFont("/fonts/grid"));
        m_font = g_fonts.getFont("grid");
    }
    void TearDown() override
    {
        m_font = nullptr;
        GraphicsTest::TearDown();
    }
    BitmapFontPtr m_font;
};

TEST_F(CachedTextTest, MeasuresOnChangeAndDrawsCentred)
{
    CachedText text;
    EXPECT_EQ(text.getFont(), g_fonts.getDefaultFont());
    EXPECT_EQ(text.getTextSize(), Size(-1, -1));
    text.setFont(m_font);
    text.setText("ab");
    EXPECT_EQ(text.getTextSize(), Size(11, 12));

    Target target(64, 32);
    // 11 x 12 centred in 41 x 22 at (10, 5): from (25, 10).
    text.draw(Rect(10, 5, 41, 22));
    EXPECT_FALSE(target.covered(24, 15));
    EXPECT_TRUE(target.covered(25, 10));
    EXPECT_TRUE(target.covered(29, 21));
    EXPECT_FALSE(target.covered(30, 15));
    EXPECT_TRUE(target.covered(35, 15));
    EXPECT_FALSE(target.covered(36, 15));
}

TEST_F(CachedTextTest, UnchangedTextInAnUnchangedRectAllocatesNothing)
{
    if (!KESTRUNE_COUNTS_ALLOCATIONS)
        GTEST_SKIP() << "allocations are not counted in the sanitizer build";
    CachedText text;
    text.setFont(m_font);
    text.setText("Steady name plate");
    Target target(128, 64);
    const Rect rect(0, 0, 120, 40);
    // The first frames build the quads and warm the driver up. Each frame
    // ends with the painter's collected draws sent, as at a buffer swap.
    const auto frame = [&] {
        text.draw(rect);
        g_painter->flush();
    };
    for (int i = 0; i < 3; ++i)
        frame();

    EXPECT_EQ(allocationsOf([&] {
                  for (int i = 0; i < 100; ++i)
                      frame();
              }),
              0);

    // Measuring the same text again reuses the shared lists as well.
    const std::string name = text.getText();
    EXPECT_EQ(allocationsOf([&] {
                  Size box;
                  for (int i = 0; i < 100; ++i)
                      m_font->calculateGlyphsPositions(name, Fw::AlignCenter, &box);
              }),
              0);
}

TEST_F(CachedTextTest, RebuildsOnlyWhenSomethingChanged)
{
    CachedText text;
    text.setFont(m_font);
    text.setText("ab");
    Target target(64, 32);
    const Rect rect(0, 0, 40, 20);
    text.draw(rect);
    // The same text again keeps the quads: no layout, so no allocation even
    // of a grown buffer.
    text.setText("ab");
    if (KESTRUNE_COUNTS_ALLOCATIONS) {
        EXPECT_EQ(allocationsOf([&] { text.draw(rect); }), 0);
    }

    // A different text and a moved rectangle draw the new layout.
    text.setText("a");
    text.draw(rect.translated(1, 0));
    target.pixel(0, 0);
    EXPECT_EQ(text.getTextSize(), Size(5, 12));

    // Wrapping breaks a long name into lines no wider than 275 pixels.
    text.setText(std::string(40, 'a') + " " + std::string(40, 'b') + " " + std::string(30, 'c'));
    text.wrapText();
    EXPECT_NE(text.getText().find('\n'), std::string::npos);
    EXPECT_LE(text.getTextSize().width(), 275);

    // With the never-loaded default font nothing is drawn.
    Target blank(64, 32);
    CachedText empty;
    g_fonts.clearFonts();
    empty.setFont(g_fonts.getDefaultFont());
    empty.setText("ab");
    empty.draw(rect);
    EXPECT_FALSE(blank.covered(20, 10));
}

} // namespace
