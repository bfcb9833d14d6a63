// The painter's state logic, run on a painter that is not current and before
// OpenGL is up: nothing here reaches a driver.
// Desktop OpenGL only: these run on the fixed-function painter, which the GLES
// build does not have (its shader painter needs a context to exist).
#ifndef KESTRUNE_GLES
#include <framework/graphics/ogl/painterogl1.h>
#include <framework/graphics/texture.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The tolerance of 1e-6 is needed because the expected literals are rounded: 2 / 600 is written as
// 0.0033333, about 3e-8 off. The index in the failure message tells which of the nine entries
// differs.
void expectMatrixNear(const Matrix3& actual, const Matrix3& expected)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6) << "entry " << i;
}

TEST(PainterState, TheProjectionMapsTheTargetOntoClipSpace)
{
    PainterOGL1 painter;
    painter.setResolution(Size(800, 600));
    // The scales are 2 / 800 = 0.0025 and -2 / 600, negative because screen y runs down while clip
    // y runs up. The offsets sit in the last row, so the far corner gives x = 800 * 0.0025 - 1 = 1
    // and y = -600 * 0.0033333 + 1 = -1.
    expectMatrixNear(painter.getProjectionMatrix(), Matrix3(0.0025f, 0, 0, 0, -0.0033333f, 0, -1, 1, 1));
    float x = 0, y = 0;
    painter.getProjectionMatrix().map(800, 600, x, y);
    EXPECT_NEAR(x, 1.0f, 1e-5);
    EXPECT_NEAR(y, -1.0f, 1e-5);
    painter.getProjectionMatrix().map(0, 0, x, y);
    EXPECT_NEAR(x, -1.0f, 1e-5);
    EXPECT_NEAR(y, 1.0f, 1e-5);
}

TEST(PainterState, EachTransformActsAfterThoseInPlace)
{
    PainterOGL1 painter;
    painter.translate(5, 0);
    painter.scale(2, 2);
    float x = 0, y = 0;
    // The order shows in the number: (1 + 5) * 2 = 12, while scaling before translating would give
    // 1 * 2 + 5 = 7.
    painter.getTransformMatrix().map(1, 0, x, y);
    EXPECT_FLOAT_EQ(x, 12.0f);

    // Rotating a quarter turn around (10, 10) takes (20, 10) to (10, 20).
    PainterOGL1 rotating;
    rotating.rotateAround(10, 10, float(M_PI / 2));
    rotating.getTransformMatrix().map(20, 10, x, y);
    EXPECT_NEAR(x, 10.0f, 1e-4);
    EXPECT_NEAR(y, 20.0f, 1e-4);
}

TEST(PainterState, TheTransformStackRestoresInReverseOrder)
{
    PainterOGL1 painter;
    painter.pushTransformMatrix();
    painter.translate(3, 4);
    // Held as a value, so the scale applied further down cannot change what the popped matrix is
    // compared with.
    const Matrix3 translated = painter.getTransformMatrix();
    painter.pushTransformMatrix();
    painter.scale(2, 2);
    painter.popTransformMatrix();
    EXPECT_EQ(painter.getTransformMatrix(), translated);
    painter.popTransformMatrix();
    EXPECT_TRUE(painter.getTransformMatrix().isIdentity());
    // Popping an empty stack is a caller's error and changes nothing.
    painter.translate(1, 1);
    // The translation just made keeps this matrix from being the identity, so a pop that wrongly
    // reset the transform would be noticed.
    const Matrix3 before = painter.getTransformMatrix();
    painter.popTransformMatrix();
    EXPECT_EQ(painter.getTransformMatrix(), before);
    EXPECT_EQ(painter.getTransformStackSize(), 0u);
}

TEST(PainterStateDeathTest, TheTransformStackStaysBelow100)
{
    // The painter is made inside the statement, so it exists only in the process that is expected
    // to die. The pattern is the text of the failed check with its brackets escaped, so dying for
    // another reason does not pass.
    EXPECT_DEATH(
        {
            PainterOGL1 painter;
            for (int i = 0; i < 101; ++i)
                painter.pushTransformMatrix();
        },
        "m_transformMatrixStack.size\\(\\) < 100");
}

TEST(PainterState, ASaveAndRestoreBringsBackEveryField)
{
    PainterOGL1 painter;
    // An empty texture is enough, since only the identity of the pointer is compared after the
    // restore.
    const TexturePtr texture(new Texture);
    painter.setResolution(Size(320, 200));
    painter.translate(7, 9);
    painter.setColor(Color(0.5f, 0.25f, 1.0f, 0.75f));
    painter.setOpacity(0.5f);
    painter.setCompositionMode(Painter::CompositionMode_Addition);
    painter.setBlendEquation(Painter::BlendEquation_Max);
    painter.setClipRect(Rect(1, 2, 30, 40));
    painter.setTexture(texture);
    painter.setAlphaWriting(true);

    // The three matrices are copied before the save, because the reset and the changes after it
    // alter the painter's own.
    const Matrix3 transform = painter.getTransformMatrix();
    const Matrix3 projection = painter.getProjectionMatrix();
    const Matrix3 textureMatrix = painter.getTextureMatrix();

    painter.saveAndResetState();
    EXPECT_EQ(painter.getSavedStateCount(), 1);
    EXPECT_EQ(painter.getColor(), Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(painter.getOpacity(), 1.0f);
    EXPECT_EQ(painter.getCompositionMode(), Painter::CompositionMode_Normal);
    EXPECT_EQ(painter.getBlendEquation(), Painter::BlendEquation_Add);
    EXPECT_FALSE(painter.getClipRect().isValid());
    EXPECT_FALSE(painter.getTexture());
    EXPECT_FALSE(painter.getAlphaWriting());
    EXPECT_TRUE(painter.getTransformMatrix().isIdentity());
    EXPECT_EQ(painter.getResolution(), Size(320, 200)) << "the reset leaves the resolution";

    // These changes give the restore something to undo. The new resolution matters most: the reset
    // leaves the old one in place, so without this line a restore that forgot the resolution or
    // its projection would still pass.
    painter.setResolution(Size(64, 64));
    painter.scale(3, 3);
    painter.setColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
    painter.restoreSavedState();

    EXPECT_EQ(painter.getSavedStateCount(), 0);
    EXPECT_EQ(painter.getResolution(), Size(320, 200));
    EXPECT_EQ(painter.getTransformMatrix(), transform);
    EXPECT_EQ(painter.getProjectionMatrix(), projection);
    EXPECT_EQ(painter.getTextureMatrix(), textureMatrix);
    EXPECT_EQ(painter.getColor(), Color(0.5f, 0.25f, 1.0f, 0.75f));
    EXPECT_EQ(painter.getOpacity(), 0.5f);
    EXPECT_EQ(painter.getCompositionMode(), Painter::CompositionMode_Addition);
    EXPECT_EQ(painter.getBlendEquation(), Painter::BlendEquation_Max);
    EXPECT_EQ(painter.getClipRect(), Rect(1, 2, 30, 40));
    EXPECT_EQ(painter.getTexture(), texture);
    EXPECT_TRUE(painter.getAlphaWriting());

    // Restoring with nothing saved changes nothing.
    painter.restoreSavedState();
    EXPECT_EQ(painter.getSavedStateCount(), 0);
    EXPECT_EQ(painter.getColor(), Color(0.5f, 0.25f, 1.0f, 0.75f));
}

TEST(PainterState, TenNestedSavesFit)
{
    PainterOGL1 painter;
    for (int i = 0; i < 10; ++i) {
        // A different opacity for each level tells the records apart. The last save holds 0.9, so
        // the loop below must read 0.9 first and 0.0 last; a restore from the wrong record shows
        // at once.
        painter.setOpacity(i / 10.0f);
        painter.saveState();
    }
    EXPECT_EQ(painter.getSavedStateCount(), 10);
    for (int i = 9; i >= 0; --i) {
        painter.restoreSavedState();
        EXPECT_FLOAT_EQ(painter.getOpacity(), i / 10.0f);
    }
}

TEST(PainterStateDeathTest, AnEleventhSaveIsAProgrammingError)
{
    // Ten saves fit, as the test above shows, so the eleventh is the one that meets the check with
    // the index at 10.
    EXPECT_DEATH(
        {
            PainterOGL1 painter;
            for (int i = 0; i < 11; ++i)
                painter.saveState();
        },
        // The check's text, however the source spaces it.
        "m_oldStateIndex ?< ?10");
}

TEST(PainterState, TheSavedRecordsDoNotKeepTexturesAlive)
{
    PainterOGL1 painter;
    TexturePtr texture(new Texture);
    painter.setTexture(texture);
    painter.saveAndResetState();
    painter.restoreSavedState();
    // This drops the painter's own reference, leaving the local pointer as the only expected
    // holder. A count of 2 would mean that the record used by the save still holds the texture
    // after its restore.
    painter.setTexture(nullptr);
    EXPECT_EQ(texture.use_count(), 1);
}

TEST(PainterState, ShadersAreNotAvailableOnTheFixedFunctionPainter)
{
    PainterOGL1 painter;
    EXPECT_FALSE(painter.hasShaders());
}

} // namespace

#endif
