#pragma once

// The pixel functions of the client's named programs. Each follows the
// painter's fragment main (which declares calculatePixel and applies the
// opacity); T is the texel of u_Tex0, C the painter colour u_Color, and
// `time` the effect time that the caller sets by name.
namespace glsl::client {

#define KESTRUNE_PIXEL_INPUTS                                                                                          \
    "varying mediump vec2 v_TexCoord;\n"                                                                               \
    "uniform lowp vec4 u_Color;\n"                                                                                     \
    "uniform sampler2D u_Tex0;\n"                                                                                      \
    "uniform highp float time;\n"

inline constexpr const char* itemPixel = KESTRUNE_PIXEL_INPUTS R"glsl(
lowp vec4 calculatePixel()
{
    return texture2D(u_Tex0, v_TexCoord) * u_Color;
}
)glsl";

inline constexpr const char* mapPixel = itemPixel;

inline constexpr const char* sepiaPixel = KESTRUNE_PIXEL_INPUTS R"glsl(
lowp vec4 calculatePixel()
{
    lowp vec4 c = texture2D(u_Tex0, v_TexCoord) * u_Color;
    lowp vec4 sepia = vec4(clamp(dot(c.rgb, vec3(0.393, 0.769, 0.189)), 0.0, 1.0),
                           clamp(dot(c.rgb, vec3(0.349, 0.686, 0.168)), 0.0, 1.0),
                           clamp(dot(c.rgb, vec3(0.272, 0.534, 0.131)), 0.0, 1.0),
                           c.a);
    return mix(sepia, c, 0.1) * vec4(0.8, 0.8, 0.8, 1.0);
}
)glsl";

// A tint mixed half into the texel, then the painter colour.
#define KESTRUNE_TINT_PIXEL(tint)                                                                                      \
    KESTRUNE_PIXEL_INPUTS                                                                                              \
    "lowp vec4 calculatePixel()\n"                                                                                     \
    "{\n"                                                                                                              \
    "    lowp vec4 texel = texture2D(u_Tex0, v_TexCoord);\n"                                                           \
    "    return vec4(mix(texel.rgb, " tint ", 0.5), texel.a) * u_Color;\n"                                             \
    "}\n"

// Pulses with a period of 2 pi / 3 seconds.
#define KESTRUNE_PULSE "(sin(time * 3.0) / 2.0 + 0.5)"

inline constexpr const char* pulsingRedPixel = KESTRUNE_TINT_PIXEL("vec3(" KESTRUNE_PULSE ", 0.0, 0.0)");
inline constexpr const char* pulsingBluePixel = KESTRUNE_TINT_PIXEL("vec3(0.0, 0.0, " KESTRUNE_PULSE ")");
inline constexpr const char* solidRedPixel = KESTRUNE_TINT_PIXEL("vec3(0.75, 0.0, 0.0)");
inline constexpr const char* solidBluePixel = KESTRUNE_TINT_PIXEL("vec3(0.0, 0.0, 0.75)");
inline constexpr const char* solidLightBluePixel = KESTRUNE_TINT_PIXEL("vec3(0.51, 0.80, 0.96)");
inline constexpr const char* solidGreenPixel = KESTRUNE_TINT_PIXEL("vec3(0.0, 0.75, 0.0)");

// A 0.5 s ramp up to 0.6 red, a plateau to 4 s, then a fall that reaches 0
// at 5 s (and goes on below it).
inline constexpr const char* furySpellPixel = KESTRUNE_PIXEL_INPUTS R"glsl(
lowp vec4 calculatePixel()
{
    highp float red;
    if (time <= 0.5)
        red = 0.6 * time / 0.5;
    else if (time <= 4.0)
        red = 0.6;
    else
        red = 0.6 - (time - 4.0) * 0.6;
    lowp vec4 texel = texture2D(u_Tex0, v_TexCoord);
    return vec4(mix(texel.rgb, vec3(red, 0.0, 0.0), 0.2), texel.a) * u_Color;
}
)glsl";

// The texel under a pulsing light tint of a fixed base colour; the painter
// colour does not tint these.
#define KESTRUNE_PULSING_TINT_PIXEL(base)                                                                              \
    KESTRUNE_PIXEL_INPUTS                                                                                              \
    "lowp vec4 calculatePixel()\n"                                                                                     \
    "{\n"                                                                                                              \
    "    lowp float k = " KESTRUNE_PULSE ";\n"                                                                         \
    "    lowp vec3 tint = mix(" base ", vec3(1.0, 1.0, 1.0), 0.5 * k);\n"                                              \
    "    return texture2D(u_Tex0, v_TexCoord) * vec4(tint, 1.0);\n"                                                    \
    "}\n"

inline constexpr const char* pulsingPinkPixel = KESTRUNE_PULSING_TINT_PIXEL("vec3(0.90, 0.14, 0.94)");
inline constexpr const char* pulsingYellowPixel = KESTRUNE_PULSING_TINT_PIXEL("vec3(0.96, 1.0, 0.19)");
inline constexpr const char* pulsingPurplePixel = KESTRUNE_PULSING_TINT_PIXEL("vec3(0.64, 0.18, 0.37)");
inline constexpr const char* pulsingBlackPixel = KESTRUNE_PULSING_TINT_PIXEL("vec3(0.95, 0.95, 0.95)");

// Fog from value noise over the fragment's window position (scaled as if the
// target were 800 x 600), drifting along x, blended over the scene:
// `opacity` 1 shows the scene, 0 pure fog.
inline constexpr const char* orvathFogPixel = KESTRUNE_PIXEL_INPUTS R"glsl(
uniform lowp float opacity;

highp float latticeValue(highp vec3 corner)
{
    return fract(sin(dot(corner, vec3(23452.9898, 72358.233, 243.5651))) * 438.5453123);
}

highp float valueNoise(highp vec3 point)
{
    highp vec3 cell = floor(point);
    highp vec3 f = fract(point);
    highp vec3 u = f * f * (3.0 - 2.0 * f);
    highp float x0y0 = mix(latticeValue(cell + vec3(0.0, 0.0, 0.0)), latticeValue(cell + vec3(0.0, 0.0, 1.0)), u.z);
    highp float x0y1 = mix(latticeValue(cell + vec3(0.0, 1.0, 0.0)), latticeValue(cell + vec3(0.0, 1.0, 1.0)), u.z);
    highp float x1y0 = mix(latticeValue(cell + vec3(1.0, 0.0, 0.0)), latticeValue(cell + vec3(1.0, 0.0, 1.0)), u.z);
    highp float x1y1 = mix(latticeValue(cell + vec3(1.0, 1.0, 0.0)), latticeValue(cell + vec3(1.0, 1.0, 1.0)), u.z);
    return mix(mix(x0y0, x0y1, u.y), mix(x1y0, x1y1, u.y), u.x);
}

highp float fractalNoise(highp vec2 p)
{
    highp float value = 0.0;
    highp float amplitude = 0.5;
    highp vec2 shift = vec2(100.0, 100.0);
    highp mat2 rotation = mat2(cos(0.5), sin(0.5), -sin(0.5), cos(0.5));
    for (int octave = 0; octave < 10; ++octave) {
        value += amplitude * valueNoise(vec3(p, time / 2.0));
        p = rotation * p * 2.0 + shift;
        amplitude *= 0.5;
    }
    return value;
}

lowp vec4 calculatePixel()
{
    lowp vec4 scene = texture2D(u_Tex0, v_TexCoord) * u_Color;
    highp vec2 resolution = vec2(800.0, 600.0);
    highp vec2 p = (gl_FragCoord.xy * 2.0 - resolution) / min(resolution.x, resolution.y);
    highp float f = fractalNoise(p + vec2(time / 10.0, 0.0));
    highp vec3 fog = mix(vec3(0.201961, 0.219608, 0.666667), vec3(0.266667, 0.266667, 0.498039),
                         clamp(f * f * 4.0, 0.0, 1.0));
    fog *= f * f * f + 0.6 * f * f + 0.5 * f;
    return mix(vec4(fog, 1.0), scene, opacity);
}
)glsl";

// A second texture, repeated three times across the sprite, fading in over
// the first half second, held at half strength and fading out over the last
// half second of `duration`.
inline constexpr const char* textureEffectPixel = KESTRUNE_PIXEL_INPUTS R"glsl(
uniform lowp float duration;
uniform sampler2D u_Tex1;

lowp vec4 calculatePixel()
{
    lowp vec4 texel = texture2D(u_Tex0, v_TexCoord);
    if (texel.a == 0.0)
        discard;
    const highp float fadeTime = 0.5;
    const highp float maxMix = 0.5;
    highp float k;
    if (time < fadeTime)
        k = maxMix * time / fadeTime;
    else if (time > duration - fadeTime)
        k = maxMix - maxMix * (time - (duration - fadeTime)) / fadeTime;
    else
        k = maxMix;
    return mix(texel, texture2D(u_Tex1, v_TexCoord * 3.0), k) * u_Color;
}
)glsl";

#undef KESTRUNE_PULSING_TINT_PIXEL
#undef KESTRUNE_PULSE
#undef KESTRUNE_TINT_PIXEL
#undef KESTRUNE_PIXEL_INPUTS

} // namespace glsl::client
