/*
 * Checks the geometry that CoordsBuffer writes into its vertex and texture coordinate arrays, the
 * growth of the VertexArray storage beneath them, and Matrix3 products. Expected values are raw
 * floats, two per vertex, so the order of corners is tested as well as their positions. Rectangles
 * built from two points include both points, while the emitted right and bottom edges lie one past
 * the last pixel. Each test builds its own buffers, so none depends on another.
 */
#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/matrix.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies only the size() floats in use, so spare capacity never enters a comparison.
std::vector<float> floats(const VertexArray& array)
{
    return std::vector<float>(array.vertices(), array.vertices() + array.size());
}

TEST(VertexArray, StartsWith64FloatsAndDoublesUntilTheNewCountFits)
{
    VertexArray array;
    EXPECT_EQ(array.capacity(), 64u);
    // 32 vertices of two floats fill the 64 slots exactly; the next vertex needs 66 and forces the
    // first doubling.
    for (int i = 0; i < 32; ++i)
        array.addVertex(float(i), float(i));
    EXPECT_EQ(array.capacity(), 64u);
    array.addVertex(1, 2);
    EXPECT_EQ(array.capacity(), 128u);
    // 66 + 300 = 366 floats, so one append has to double twice, from 128 through 256 to 512.
    std::vector<float> many(300, 1.0f);
    array.append(many.data(), many.size());
    EXPECT_EQ(array.size(), 366u);
    EXPECT_EQ(array.capacity(), 512u);
    array.clear();
    EXPECT_EQ(array.size(), 0u);
    EXPECT_EQ(array.capacity(), 512u) << "clearing keeps the storage";
}

TEST(CoordsBuffer, ARectCoversExactlyItsPixels)
{
    CoordsBuffer buffer;
    buffer.addRect(Rect(Point(10, 20), Point(19, 29)));
    // Two triangles of three vertices each; the last pixels 19 and 29 give the edges 20 and 30.
    EXPECT_EQ(floats(buffer.getVertices()), (std::vector<float>{10, 20, 20, 20, 10, 30, 10, 30, 20, 20, 20, 30}));
    EXPECT_EQ(buffer.getTextureCoordCount(), 0);
    EXPECT_EQ(buffer.getVertexCount(), 6);
}

TEST(CoordsBuffer, QuadsForStripsCarryTheSourceCorners)
{
    const Rect dest(Point(1, 2), Point(4, 8));
    const Rect src(Point(0, 0), Point(15, 31));
    struct Case
    {
        const char* name;
        // The member pointer's type selects the addRect overload that takes a source. That one
        // writes four strip corners, not the six triangle vertices of the overload without a
        // source.
        void (CoordsBuffer::*add)(const Rect&, const Rect&);
        std::vector<float> vertices;
    };
    const Case cases[] = {
        {"addRect", &CoordsBuffer::addRect, {1, 2, 5, 2, 1, 9, 5, 9}},
        {"addUpsideDownRect", &CoordsBuffer::addUpsideDownRect, {1, 9, 5, 9, 1, 2, 5, 2}},
        {"addTransposedRect", &CoordsBuffer::addTransposedRect, {9, 1, 9, 5, 2, 1, 2, 5}},
    };
    for (const Case& c : cases) {
        CoordsBuffer buffer;
        (buffer.*c.add)(dest, src);
        EXPECT_EQ(floats(buffer.getVertices()), c.vertices) << c.name;
        // The source corners keep one order in all three cases; flipping or transposing changes
        // only the destination corners they are paired with.
        EXPECT_EQ(floats(buffer.getTextureCoords()), (std::vector<float>{0, 0, 16, 0, 0, 32, 16, 32})) << c.name;
    }
}

TEST(CoordsBuffer, TheBoundingRectIsAFrameWithoutOverlap)
{
    CoordsBuffer buffer;
    const Rect r(Point(0, 0), Point(9, 7));
    buffer.addBoundingRect(r, 2);
    ASSERT_EQ(buffer.getVertexCount(), 24);
    // Rasterise the four rects and count how often each pixel is covered.
    int cover[8][10] = {};
    const float* v = buffer.getVertexArray();
    for (int rect = 0; rect < 4; ++rect) {
        // Each rect takes 6 vertices, 12 floats: q[0], q[1] is its top left corner and q[10],
        // q[11] its exclusive bottom right.
        const float* q = v + rect * 12;
        for (int y = int(q[1]); y < int(q[11]); ++y)
            for (int x = int(q[0]); x < int(q[10]); ++x)
                cover[y][x]++;
    }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            // With a border of 2 in 10 x 8 pixels, columns 0, 1, 8, 9 and rows 0, 1, 6, 7 belong
            // to the frame. A count of 2 would reveal a corner shared by two sides.
            const bool inFrame = x < 2 || x > 7 || y < 2 || y > 5;
            EXPECT_EQ(cover[y][x], inFrame ? 1 : 0) << x << "," << y;
        }
}

TEST(CoordsBuffer, TilingClipsTheLastColumnAndRowInsteadOfSqueezing)
{
    CoordsBuffer buffer;
    // 70 = 32 + 32 + 6 and 40 = 32 + 8, with tiles laid row by row from index 0.
    buffer.addRepeatedRects(Rect(0, 0, 70, 40), Rect(0, 0, 32, 32));
    ASSERT_EQ(buffer.getVertexCount(), 6 * 6) << "3 x 2 tiles";
    ASSERT_EQ(buffer.getTextureCoordCount(), buffer.getVertexCount());
    const float* v = buffer.getVertexArray();
    const float* t = buffer.getTextureCoordArray();
    // Tile 2 (top right): 6 pixels wide showing 6 texels.
    EXPECT_EQ(v[2 * 12 + 10] - v[2 * 12 + 0], 6.0f);
    EXPECT_EQ(t[2 * 12 + 10] - t[2 * 12 + 0], 6.0f);
    EXPECT_EQ(t[2 * 12 + 0], 0.0f) << "starts at the source's corner";
    // Tile 3 (second row, left): 8 pixels high showing 8 texels.
    EXPECT_EQ(v[3 * 12 + 11] - v[3 * 12 + 1], 8.0f);
    EXPECT_EQ(t[3 * 12 + 11] - t[3 * 12 + 1], 8.0f);
    EXPECT_EQ(v[3 * 12 + 1], 32.0f);

    CoordsBuffer exact;
    // 64 is exactly two tiles each way, so no empty third column or row may be added.
    exact.addRepeatedRects(Rect(5, 5, 64, 64), Rect(0, 0, 32, 32));
    EXPECT_EQ(exact.getVertexCount(), 4 * 6);
    EXPECT_EQ(exact.getVertexArray()[0], 5.0f);

    // A null destination or a null source each adds no tiles.
    CoordsBuffer none;
    none.addRepeatedRects(Rect(), Rect(0, 0, 32, 32));
    none.addRepeatedRects(Rect(0, 0, 10, 10), Rect());
    EXPECT_EQ(none.getVertexCount(), 0);
}

TEST(CoordsBuffer, ClearingEmptiesBothArraysAndKeepsStorage)
{
    CoordsBuffer buffer;
    for (int i = 0; i < 100; ++i)
        buffer.addRect(Rect(0, 0, 4, 4), Rect(0, 0, 4, 4));
    const std::size_t capacity = buffer.getVertices().capacity();
    buffer.clear();
    EXPECT_EQ(buffer.getVertexCount(), 0);
    EXPECT_EQ(buffer.getTextureCoordCount(), 0);
    EXPECT_EQ(buffer.getVertices().capacity(), capacity);
}

TEST(Matrix3, ProductsMapPointsAsRowVectors)
{
    float x = 0, y = 0;
    // A translation by (5, 0) followed by a scaling by (2, 2): x = 1 goes to 12.
    const Matrix3 m = Matrix3::translation(5, 0) * Matrix3::scaling(2, 2);
    m.map(1, 0, x, y);
    EXPECT_FLOAT_EQ(x, 12.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);

    const Matrix3 r = Matrix3::rotation(float(M_PI / 2));
    r.map(1, 0, x, y);
    // The float quarter turn is inexact, so its cosine is only close to 0 and needs an absolute
    // tolerance.
    EXPECT_NEAR(x, 0.0f, 1e-6);
    EXPECT_NEAR(y, 1.0f, 1e-6);

    EXPECT_TRUE(Matrix3().isIdentity());
    EXPECT_EQ(Matrix3::scaling(3, 4) * Matrix3(), Matrix3::scaling(3, 4));
    const Matrix3 a(1, 2, 3, 4, 5, 6, 7, 8, 9), b(9, 8, 7, 6, 5, 4, 3, 2, 1);
    // The first entry is 1*9 + 2*6 + 3*3 = 30; b * a would start with 90, so swapped operands fail
    // here.
    EXPECT_EQ(a * b, Matrix3(30, 24, 18, 84, 69, 54, 138, 114, 90));
}

} // namespace
