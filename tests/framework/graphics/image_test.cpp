/*
 * Checks image construction, loading, saving and pixel operations on tiny pictures whose expected
 * bytes can be worked out by hand. Small helpers build images and PNG files in memory and read
 * single pixels back, while captured standard output shows what was logged. Saved files are judged
 * by outside decoders as well as by the program's own loader. The helpers assume four bytes per
 * pixel, red first and alpha last, so an image of another depth must be compared by its raw bytes.
 */
#include "support/graphics/pngtools.h"

#include <support/capture.h>
#include <support/tempdir.h>

#include <framework/graphics/apngloader.h>
#include <framework/graphics/image.h>
#include <framework/stdext/exception.h>

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <fstream>

using namespace pngtest;

namespace {

using Pixel = std::array<uint8, 4>;

const Pixel kRed{255, 0, 0, 255};
const Pixel kClear{0, 0, 0, 0};
const Pixel kWhite{255, 255, 255, 255};

// The step of 4 relies on images being created with four bytes per pixel unless told otherwise; a
// different default would smear the colour across pixels.
ImagePtr filled(int width, int height, Pixel px)
{
    ImagePtr image(new Image(Size(width, height)));
    for (std::size_t i = 0; i < image->getPixels().size(); i += 4)
        std::copy(px.begin(), px.end(), image->getPixels().begin() + std::ptrdiff_t(i));
    return image;
}

// Pixels are listed row by row from the top and must number width * height, as nothing checks
// this. The byte buffer ends with the function, so the image has to hold its own copy.
ImagePtr fromPixels(int width, int height, const std::vector<Pixel>& pixels)
{
    Bytes bytes;
    for (const Pixel& p : pixels)
        bytes.insert(bytes.end(), p.begin(), p.end());
    return ImagePtr(new Image(Size(width, height), 4, bytes.data()));
}

// There is no range check; the caller keeps x and y inside. In an image 2 wide, (1, 1) starts at
// byte (1 * 2 + 1) * 4 = 12.
Pixel at(const ImagePtr& image, int x, int y)
{
    const uint8* p = image->getPixelData() + (std::size_t(y) * image->getWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

Bytes pngOf(uint32 width, uint32 height, const Bytes& rgba)
{
    // 8 bits per channel and colour type 6, which PNG defines as RGBA. The data must hold width *
    // height * 4 bytes.
    return PngBuilder().signature().ihdr(width, height, 8, 6).idat(rawRgbaRows(width, height, rgba)).iend().bytes();
}

} // namespace

TEST(Image, ConstructionZeroFillsOrCopies)
{
    Image blank(Size(3, 2));
    // 3 * 2 pixels of 4 bytes give 24 zeros, so a new image is fully transparent black.
    EXPECT_EQ(blank.getPixels(), Bytes(24, 0));
    EXPECT_EQ(blank.getBpp(), 4);
    EXPECT_FALSE(blank.isBlitted());

    Bytes source = {1, 2, 3, 4, 5, 6};
    Image grey(Size(2, 1), 3, source.data());
    EXPECT_EQ(grey.getPixels(), source);
    EXPECT_EQ(grey.getBpp(), 3);
}

// ------------------------------------------------------------ files

TEST(Image, LoadCompletesTheNameWithTheImageExtension)
{
    TempDir dir;
    Bytes rgba = {9, 8, 7, 255};
    writeFile(dir.path() / "sprite.kfx", pngOf(1, 1, rgba));

    // A name without the extension and one that already ends in it must both lead to the same
    // file.
    const std::string cases[] = {dir.file("sprite"), dir.file("sprite.kfx")};
    for (const std::string& name : cases) {
        ImagePtr image = Image::load(name);
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->getPixels(), rgba);
    }

    // Case matters: "SPRITE.KFX" becomes "SPRITE.KFX.kfx", which is missing.
    writeFile(dir.path() / "UPPER.KFX", pngOf(1, 1, rgba));
    std::string out = stdoutOf([&] { EXPECT_FALSE(Image::load(dir.file("UPPER.KFX"))); });
    EXPECT_NE(out.find("ERROR: unable to load image '" + dir.file("UPPER.KFX.kfx") + "': "), std::string::npos) << out;
}

TEST(Image, LoadLogsAMissingFileAndLoadPngThrows)
{
    TempDir dir;
    std::string out = stdoutOf([&] { EXPECT_FALSE(Image::load(dir.file("absent"))); });
    EXPECT_NE(out.find("ERROR: unable to load image '" + dir.file("absent.kfx") + "': unable to open file"),
              std::string::npos)
        << out;
    // load turns a missing file into a logged error and a null image, whereas loadPNG passes the
    // exception on, so direct callers have to handle it.
    EXPECT_THROW(Image::loadPNG(dir.file("absent.kfx")), stdext::exception);
}

TEST(Image, LoadPngOfSomethingElseIsNullAndLogsTheFileAndTheReason)
{
    TempDir dir;
    writeFile(dir.path() / "text.kfx", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    Bytes truncated = pngOf(4, 4, Bytes(64, 200));
    // The closing chunk takes only 12 bytes, so cutting 30 reaches into the image data and leaves
    // a file that starts well but cannot be completed.
    truncated.resize(truncated.size() - 30);
    writeFile(dir.path() / "cut.kfx", truncated);
    const struct
    {
        const char* file;
        const char* reason;
    } cases[] = {{"text.kfx", "not a PNG file"}, {"cut.kfx", "the image data ends before the picture"}};
    for (const auto& c : cases) {
        const std::string out = stdoutOf([&] { EXPECT_FALSE(Image::loadPNG(dir.file(c.file))); });
        // The whole output is compared, so a second report of the same failure would fail the test
        // too.
        EXPECT_EQ(out, "ERROR: unable to load image '" + dir.file(c.file) + "': " + c.reason + "\n");
    }
    // Through load, the failure is reported once.
    const std::string out = stdoutOf([&] { EXPECT_FALSE(Image::load(dir.file("cut"))); });
    EXPECT_EQ(out,
              "ERROR: unable to load image '" + dir.file("cut.kfx") + "': the image data ends before the picture\n");
}

TEST(Image, LoadPngOfAnAnimationGivesItsStillPicture)
{
    TempDir dir;
    // Three different colours show which picture was taken: the hidden default, the first frame or
    // the second.
    const Bytes hiddenRgba = {1, 1, 1, 255};
    const Bytes firstRgba = {50, 60, 70, 255};
    const Bytes secondRgba = {90, 90, 90, 255};
    for (bool hidden : {false, true}) {
        PngBuilder b;
        b.signature().ihdr(1, 1, 8, 6).actl(2, 0);
        uint32 seq = 0;
        if (hidden)
            b.idat(rawRgbaRows(1, 1, hiddenRgba));
        b.fctl(seq++, 1, 1, 0, 0, 1, 10, 0, 0);
        if (hidden)
            b.fdat(seq++, rawRgbaRows(1, 1, firstRgba));
        else
            b.idat(rawRgbaRows(1, 1, firstRgba));
        // Control and data chunks share one running number. With a hidden default image the chunks
        // carry 0, 1, 2, 3; without it the first frame is an IDAT, which has no number, and they
        // carry 0, 1, 2.
        b.fctl(seq, 1, 1, 0, 0, 1, 10, 0, 0).fdat(seq + 1, rawRgbaRows(1, 1, secondRgba)).iend();
        writeFile(dir.path() / "anim.kfx", b.bytes());
        ImagePtr image = Image::loadPNG(dir.file("anim.kfx"));
        ASSERT_TRUE(image);
        // The hidden default image, or the first frame when it is that frame
        // (never the blank canvas before the animation).
        EXPECT_EQ(image->getPixels(), hidden ? hiddenRgba : firstRgba) << hidden;
        EXPECT_EQ(image->getPixels().size(), 4u);
    }
}

TEST(Image, SavePngWritesAValidFileThatReadsBack)
{
    TempDir dir;
    // Transparent and half-transparent pixels are included on purpose: their colours must come
    // back unchanged, without being multiplied by alpha.
    ImagePtr image = fromPixels(3, 2, {kRed, kClear, kWhite, {1, 2, 3, 4}, {200, 100, 50, 25}, {0, 0, 255, 255}});
    const std::string path = dir.file("shot.png");
    // The old content is far longer than the new picture, so bytes left over from it would show up
    // as rubbish after the PNG.
    writeFile(path, Bytes(5000, 'x'));
    EXPECT_EQ(stdoutOf([&] { image->savePNG(path); }), "");
    EXPECT_EQ(run("pngcheck -q " + shellQuoted(path)), 0);
    Bytes file = readFile(path);
    // An independent decoder is needed because a mistake made alike in saving and loading would
    // cancel out when the file is read back below.
    Reference ref = decodeWithLibpng(file);
    ASSERT_TRUE(ref.ok) << ref.error;
    EXPECT_EQ(ref.rgba, image->getPixels());
    ImagePtr back = Image::loadPNG(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getPixels(), image->getPixels());
}

TEST(Image, SavePngReportsWhatItCannotWrite)
{
    TempDir dir;
    // The folder is never created, so opening the file for writing fails.
    const std::string unopenable = dir.file("missing-folder/shot.png");
    std::string out = stdoutOf([&] { filled(2, 2, kRed)->savePNG(unopenable); });
    EXPECT_EQ(out, "ERROR: Unable to save image to '" + unopenable + "'\n");

    // An empty image has no PNG form; an older file of the name survives.
    const std::string existing = dir.file("old.png");
    writeFile(existing, Bytes{1, 2, 3});
    out = stdoutOf([&] { Image(Size(0, 0)).savePNG(existing); });
    EXPECT_EQ(out, "ERROR: Unable to save image to '" + existing + "'\n");
    // The refusal must come before the file is opened for writing, since opening would already
    // have emptied it.
    EXPECT_EQ(readFile(existing), (Bytes{1, 2, 3}));
}

// ------------------------------------------------------------ pixels

TEST(Image, OverwriteMaskKeepsExactlyTheMaskColour)
{
    const Pixel yellow{255, 255, 0, 255};
    // The second pixel differs from yellow by 1 in blue and the third by 1 in alpha. Both are
    // cleared, so the match is exact in all four channels; matches turn white.
    ImagePtr image = fromPixels(5, 1, {yellow, {255, 255, 1, 255}, {255, 255, 0, 254}, kRed, yellow});
    image->overwriteMask(Color::yellow);
    EXPECT_EQ(at(image, 0, 0), kWhite);
    EXPECT_EQ(at(image, 1, 0), kClear);
    EXPECT_EQ(at(image, 2, 0), kClear);
    EXPECT_EQ(at(image, 3, 0), kClear);
    EXPECT_EQ(at(image, 4, 0), kWhite);
}

TEST(Image, BlitSkipsTransparentPixels)
{
    ImagePtr dest = filled(2, 2, kRed);
    const Pixel a{1, 2, 3, 4}, b{5, 6, 7, 8}, c{9, 10, 11, 1};
    // Alpha 0 is the sole value skipped. Alpha 1 is enough to copy, and pixels are copied outright
    // and not blended, so the destination takes over even the low alpha values.
    ImagePtr other = fromPixels(2, 2, {{77, 77, 77, 0}, a, b, c});
    dest->blit(Point(0, 0), other);
    EXPECT_TRUE(dest->isBlitted());
    EXPECT_EQ(at(dest, 0, 0), kRed);
    EXPECT_EQ(at(dest, 1, 0), a);
    EXPECT_EQ(at(dest, 0, 1), b);
    EXPECT_EQ(at(dest, 1, 1), c);
}

TEST(Image, BlitClipsAtEveryEdge)
{
    struct Case
    {
        const char* name;
        Point dest;
        int changed; // pixels of the 4 x 4 destination taken from the 3 x 3 other
    };
    // Each count is the overlap in columns times rows. At {2, 0} columns 2 and 3 remain over three
    // rows, giving 6; at {-2, 0} only the last source column lands inside, giving 3.
    const Case cases[] = {
        {"inside", {0, 0}, 9},
        {"past the right edge", {2, 0}, 6},
        {"past the bottom edge", {0, 3}, 3},
        {"past both", {3, 3}, 1},
        {"before the left edge", {-2, 0}, 3},
        {"above the top", {0, -2}, 3},
        {"entirely outside", {4, 0}, 0},
        {"far off to the right", {INT_MAX, 0}, 0},
        {"far off to the left", {INT_MIN, INT_MIN}, 0},
    };
    const Pixel blue{0, 0, 255, 255};
    for (const Case& c : cases) {
        ImagePtr dest = filled(4, 4, kRed);
        dest->blit(c.dest, filled(3, 3, blue));
        int changed = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // Widened to 64 bits because INT_MAX + 3 does not fit an int, and signed overflow
                // is undefined.
                bool inside =
                    x >= int64(c.dest.x) && x < int64(c.dest.x) + 3 && y >= int64(c.dest.y) && y < int64(c.dest.y) + 3;
                EXPECT_EQ(at(dest, x, y), inside ? blue : kRed) << c.name << " at " << x << "," << y;
                changed += inside;
            }
        // The handwritten count backs up the formula above, so an error in computing the overlap
        // cannot go unnoticed.
        EXPECT_EQ(changed, c.changed) << c.name;
    }
}

TEST(Image, BlitAndPasteOfNullDoNothing)
{
    ImagePtr dest = filled(2, 2, kRed);
    dest->blit(Point(0, 0), nullptr);
    dest->paste(nullptr);
    // A null image counts as no blit at all: the flag stays off and the pixels stay as they were.
    EXPECT_FALSE(dest->isBlitted());
    EXPECT_EQ(dest->getPixels(), filled(2, 2, kRed)->getPixels());
}

TEST(Image, PasteCopiesEveryPixelTopLeftAligned)
{
    ImagePtr dest = filled(3, 2, kRed);
    dest->paste(fromPixels(2, 1, {kClear, kWhite}));
    // Unlike blit, paste also copies transparent pixels: the red at (0, 0) is replaced by clear.
    // It leaves the blitted flag alone as well.
    EXPECT_EQ(at(dest, 0, 0), kClear);
    EXPECT_EQ(at(dest, 1, 0), kWhite);
    EXPECT_EQ(at(dest, 2, 0), kRed);
    EXPECT_EQ(at(dest, 0, 1), kRed);
    EXPECT_FALSE(dest->isBlitted());

    // A larger image is cut to this one.
    ImagePtr small = filled(2, 2, kRed);
    small->paste(filled(5, 7, kWhite));
    EXPECT_EQ(small->getPixels(), filled(2, 2, kWhite)->getPixels());
}

TEST(Image, NextMipmapAveragesCoveredPixels)
{
    ImagePtr image = fromPixels(2, 2, {{100, 0, 40, 255}, {50, 20, 0, 255}, {255, 255, 255, 10}, {9, 9, 9, 0}});
    EXPECT_TRUE(image->nextMipmap());
    EXPECT_EQ(image->getSize(), Size(1, 1));
    // Only the two opaque pixels count as covered; those with alpha 10 and 0 add nothing. Red is
    // (100 + 50) / 2 = 75, and alpha is the covered share, 255 * 2 / 4, cut to 127.
    EXPECT_EQ(at(image, 0, 0), (Pixel{75, 10, 20, 127}));

    ImagePtr oneOfFour = fromPixels(2, 2, {kRed, kClear, kClear, kClear});
    oneOfFour->nextMipmap();
    // The colour stays pure red because clear pixels do not darken it; one covered pixel of four
    // gives 255 / 4, cut to 63.
    EXPECT_EQ(at(oneOfFour, 0, 0), (Pixel{255, 0, 0, 63}));

    // Alpha 15 is still too low to count. With no pixel covered there is nothing to average, and
    // the result is clear black.
    ImagePtr none = fromPixels(2, 2, {{1, 1, 1, 15}, {2, 2, 2, 15}, kClear, kClear});
    none->nextMipmap();
    EXPECT_EQ(at(none, 0, 0), (Pixel{0, 0, 0, 0}));
}

TEST(Image, NextMipmapHalvesDownToOnePixel)
{
    ImagePtr single = filled(1, 1, kRed);
    // False means that nothing was left to halve. The loop below ends on this answer, after the
    // step that reached one pixel.
    EXPECT_FALSE(single->nextMipmap());
    EXPECT_EQ(at(single, 0, 0), kRed);

    ImagePtr image = filled(16, 4, {10, 20, 30, 255});
    std::vector<Size> sizes;
    while (image->nextMipmap())
        sizes.push_back(image->getSize());
    // A side that is already 1 stays 1 while the other goes on halving, so 4 by 1 becomes 2 by 1.
    EXPECT_EQ(sizes, (std::vector<Size>{{8, 2}, {4, 1}, {2, 1}, {1, 1}}));
    // A strip one pixel high halves along its length with the same rule.
    EXPECT_EQ(at(image, 0, 0), (Pixel{10, 20, 30, 255}));

    ImagePtr strip = fromPixels(1, 4, {kRed, kClear, kWhite, kWhite});
    ASSERT_TRUE(strip->nextMipmap());
    EXPECT_EQ(strip->getSize(), Size(1, 2));
    // In a strip only two pixels are joined: red and clear give red with 255 / 2, cut to 127, and
    // the two white ones stay opaque.
    EXPECT_EQ(at(strip, 0, 0), (Pixel{255, 0, 0, 127}));
    EXPECT_EQ(at(strip, 0, 1), kWhite);
}

TEST(Image, FlipVerticallySwapsRowsAroundTheMiddle)
{
    const Pixel r0{1, 0, 0, 255}, r1{2, 0, 0, 255}, r2{3, 0, 0, 255}, r3{4, 0, 0, 255};
    // An odd height has a middle row that must stay in place; the even height below has none, and
    // all its rows trade places.
    ImagePtr three = fromPixels(2, 3, {r0, r0, r1, r1, r2, r2});
    three->flipVertically();
    EXPECT_EQ(three->getPixels(), fromPixels(2, 3, {r2, r2, r1, r1, r0, r0})->getPixels());

    ImagePtr four = fromPixels(1, 4, {r0, r1, r2, r3});
    four->flipVertically();
    EXPECT_EQ(four->getPixels(), fromPixels(1, 4, {r3, r2, r1, r0})->getPixels());

    // The two pixels differ, so swapping columns instead of rows would show here; a single row
    // must come back unchanged.
    ImagePtr one = fromPixels(2, 1, {r0, r1});
    one->flipVertically();
    EXPECT_EQ(one->getPixels(), fromPixels(2, 1, {r0, r1})->getPixels());
}
