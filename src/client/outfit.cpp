/*
 * Turns palette indices into colours by a hue, saturation and value conversion, and puts clothes
 * back to index 0. The constructor goes through the same reset, so the stored colours match their
 * indices from the start.
 */
#include "outfit.h"

Outfit::Outfit()
{
    resetClothes();
}

void Outfit::resetClothes()
{
    // The setters are used because each one also refreshes the colour kept beside its index.
    setHead(0);
    setBody(0);
    setLegs(0);
    setFeet(0);
    m_mount = 0;
}

// The palette is 7 rows of 19: greys in the first column, then 18 hues at
// the saturation and value of the row. Computed in single precision, as the
// colours players know were computed.
Color Outfit::getColor(int index)
{
    if (index < 0 || index >= PaletteSize)
        index = 0;

    static const float s_saturation[PaletteRows] = {0.25f, 0.25f, 0.5f, 0.667f, 1.0f, 1.0f, 1.0f};
    static const float s_value[PaletteRows] = {1.0f, 0.75f, 0.75f, 0.75f, 1.0f, 0.75f, 0.5f};

    const int row = index / PaletteColumns;
    const int column = index % PaletteColumns;
    float red, green, blue;
    if (column == 0) {
        // Runs from 1 in row 0 down to 1/7 in row 6, so no grey is fully black.
        const float x = 1.0f - float(row) / float(PaletteRows);
        red = green = blue = x;
    } else {
        // Columns 1 to 18 give hues 1/18 to 1. Index 79 is row 4, column 3: hue 1/6 falls in the
        // second branch and gives yellow. Column 18 reaches the last branch, where blue drops to
        // m, a red.
        const float h = float(column) / 18.0f;
        const float s = s_saturation[row];
        const float v = s_value[row];
        const float m = (1.0f - s) * v;
        const float d = v - m;
        if (h < 1.0f / 6.0f) {
            red = v, green = m + d * 6.0f * h, blue = m;
        } else if (h < 1.0f / 3.0f) {
            red = v - d * (6.0f * h - 1.0f), green = v, blue = m;
        } else if (h < 1.0f / 2.0f) {
            red = m, green = v, blue = m + d * (6.0f * h - 2.0f);
        } else if (h < 2.0f / 3.0f) {
            red = m, green = v - d * (6.0f * h - 3.0f), blue = v;
        } else if (h < 5.0f / 6.0f) {
            red = m + d * (6.0f * h - 4.0f), green = m, blue = v;
        } else {
            red = v, green = m, blue = v - d * (6.0f * h - 5.0f);
        }
    }
    // Cuts down to a multiple of 1/255: 0.75 becomes 191/255.
    const auto channel = [](float c) { return float(int(c * 255.0f)) / 255.0f; };
    return Color(channel(red), channel(green), channel(blue), 1.0f);
}
