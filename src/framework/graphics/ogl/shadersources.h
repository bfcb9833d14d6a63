#pragma once

// The pieces the painter's programs are built from, shared with the client's
// named programs, which use the same vertex side. A shader's source is its
// main piece followed by its function piece: the main piece declares the
// function, the other defines it. The precision qualifiers are for GLES;
// desktop OpenGL compiles them away (see Shader).
namespace glsl {

inline constexpr const char* positionFunction = R"glsl(
attribute highp vec2 a_Vertex;
uniform highp mat3 u_TransformMatrix;
uniform highp mat3 u_ProjectionMatrix;

highp vec4 calculatePosition()
{
    return vec4(u_ProjectionMatrix * u_TransformMatrix * vec3(a_Vertex.xy, 1.0), 1.0);
}
)glsl";

inline constexpr const char* plainVertexMain = R"glsl(
highp vec4 calculatePosition();

void main()
{
    gl_Position = calculatePosition();
}
)glsl";

inline constexpr const char* texturedVertexMain = R"glsl(
attribute highp vec2 a_TexCoord;
uniform highp mat3 u_TextureMatrix;
varying mediump vec2 v_TexCoord;

highp vec4 calculatePosition();

void main()
{
    gl_Position = calculatePosition();
    v_TexCoord = (u_TextureMatrix * vec3(a_TexCoord, 1.0)).xy;
}
)glsl";

inline constexpr const char* fragmentMain = R"glsl(
uniform lowp float u_Opacity;

lowp vec4 calculatePixel();

void main()
{
    gl_FragColor = calculatePixel();
    gl_FragColor.a *= u_Opacity;
}
)glsl";

inline constexpr const char* texturedPixel = R"glsl(
varying mediump vec2 v_TexCoord;
uniform lowp vec4 u_Color;
uniform sampler2D u_Tex0;

lowp vec4 calculatePixel()
{
    return texture2D(u_Tex0, v_TexCoord) * u_Color;
}
)glsl";

inline constexpr const char* solidPixel = R"glsl(
uniform lowp vec4 u_Color;

lowp vec4 calculatePixel()
{
    return u_Color;
}
)glsl";

} // namespace glsl
