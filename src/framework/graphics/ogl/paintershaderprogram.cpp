/*
 * Keeps the uniforms of a linked program in step with the painter's state. link fixes the
 * attribute locations, looks the uniforms up and sends the cached values; from then on a setter
 * compares the new value with its cached copy and only on a difference binds the program, sends
 * the value and stores it. This holds only while nothing else writes those slots. The extra
 * textures are kept in a list of their own, which bindMultiTextures puts on their units.
 */
#include "paintershaderprogram.h"

#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/texturemanager.h>

#include <framework/graphics/opengl.h>

PainterShaderProgram::PainterShaderProgram() : m_startTime(g_clock.seconds()) {}

PainterShaderProgram::~PainterShaderProgram() = default;

bool PainterShaderProgram::link()
{
    m_startTime = g_clock.seconds();
    // OpenGL applies attribute locations at link time, so both must be set before
    // ShaderProgram::link.
    bindAttributeLocation(VERTEX_ATTR, "a_Vertex");
    bindAttributeLocation(TEXCOORD_ATTR, "a_TexCoord");
    if (!ShaderProgram::link())
        return false;
    // Uniform values go to the program in use, so it has to be bound while setupUniforms runs.
    bind();
    setupUniforms();
    release();
    return true;
}

// Runs inside link with the program bound. An override that adds uniforms takes slots from
// FIRST_FREE_UNIFORM on and must still call this one, or the cache and the program would disagree.
void PainterShaderProgram::setupUniforms()
{
    bindUniformLocation(TRANSFORM_MATRIX_UNIFORM, "u_TransformMatrix");
    bindUniformLocation(PROJECTION_MATRIX_UNIFORM, "u_ProjectionMatrix");
    bindUniformLocation(TEXTURE_MATRIX_UNIFORM, "u_TextureMatrix");
    bindUniformLocation(COLOR_UNIFORM, "u_Color");
    bindUniformLocation(OPACITY_UNIFORM, "u_Opacity");
    bindUniformLocation(TIME_UNIFORM, "u_Time");
    bindUniformLocation(TEX0_UNIFORM, "u_Tex0");
    bindUniformLocation(TEX1_UNIFORM, "u_Tex1");
    bindUniformLocation(TEX2_UNIFORM, "u_Tex2");
    bindUniformLocation(TEX3_UNIFORM, "u_Tex3");
    bindUniformLocation(RESOLUTION_UNIFORM, "u_Resolution");

    // A program linked again has lost every value it held.
    setUniformValue(TRANSFORM_MATRIX_UNIFORM, m_transformMatrix);
    setUniformValue(PROJECTION_MATRIX_UNIFORM, m_projectionMatrix);
    setUniformValue(TEXTURE_MATRIX_UNIFORM, m_textureMatrix);
    setUniformValue(COLOR_UNIFORM, m_color.rF(), m_color.gF(), m_color.bF(), m_color.aF());
    setUniformValue(OPACITY_UNIFORM, m_opacity);
    setUniformValue(TIME_UNIFORM, m_time);
    // A sampler holds the number of a texture unit, not a texture. u_Tex0 reads the painter's unit
    // 0, u_Tex1 to u_Tex3 the units filled by bindMultiTextures.
    setUniformValue(TEX0_UNIFORM, 0);
    setUniformValue(TEX1_UNIFORM, 1);
    setUniformValue(TEX2_UNIFORM, 2);
    setUniformValue(TEX3_UNIFORM, 3);
    setUniformValue(RESOLUTION_UNIFORM, static_cast<float>(m_resolution.width()),
                    static_cast<float>(m_resolution.height()));
}

void PainterShaderProgram::setTransformMatrix(const Matrix3& transformMatrix)
{
    if (transformMatrix == m_transformMatrix)
        return;
    bind();
    setUniformValue(TRANSFORM_MATRIX_UNIFORM, transformMatrix);
    m_transformMatrix = transformMatrix;
}

void PainterShaderProgram::setProjectionMatrix(const Matrix3& projectionMatrix)
{
    if (projectionMatrix == m_projectionMatrix)
        return;
    bind();
    setUniformValue(PROJECTION_MATRIX_UNIFORM, projectionMatrix);
    m_projectionMatrix = projectionMatrix;
}

void PainterShaderProgram::setTextureMatrix(const Matrix3& textureMatrix)
{
    if (textureMatrix == m_textureMatrix)
        return;
    bind();
    setUniformValue(TEXTURE_MATRIX_UNIFORM, textureMatrix);
    m_textureMatrix = textureMatrix;
}

void PainterShaderProgram::setColor(const Color& color)
{
    if (color == m_color)
        return;
    bind();
    setUniformValue(COLOR_UNIFORM, color.rF(), color.gF(), color.bF(), color.aF());
    m_color = color;
}

void PainterShaderProgram::setOpacity(float opacity)
{
    // The early return relies on setupUniforms having sent the cached value. OpenGL starts
    // uniforms at 0 while m_opacity starts at 1; without that send, setOpacity(1) would return
    // here and the alpha would be multiplied by 0.
    if (opacity == m_opacity)
        return;
    bind();
    setUniformValue(OPACITY_UNIFORM, opacity);
    m_opacity = opacity;
}

void PainterShaderProgram::setResolution(const Size& resolution)
{
    // The cache starts at -1 by -1, which no real size equals, so the first real resolution is
    // sent.
    if (resolution == m_resolution)
        return;
    bind();
    setUniformValue(RESOLUTION_UNIFORM, static_cast<float>(resolution.width()),
                    static_cast<float>(resolution.height()));
    m_resolution = resolution;
}

void PainterShaderProgram::updateTime()
{
    // With a link at second 12, a draw at second 15 sends 3. Batches drawn at the same clock
    // reading send nothing after the first.
    const float time = g_clock.seconds() - m_startTime;
    if (time == m_time)
        return;
    bind();
    setUniformValue(TIME_UNIFORM, time);
    m_time = time;
}

void PainterShaderProgram::addMultiTexture(const std::string& file)
{
    // Draws collected through this program were made with the old set.
    if (g_painter)
        g_painter->flush();
    if (m_multiTextures.size() >= MAX_MULTI_TEXTURES) {
        g_logger.error("cannot add more multi textures to shader, the max is 3");
        return;
    }
    // A file that cannot be loaded gives the shared empty texture, which must
    // neither be changed nor bound in place of a picture.
    const TexturePtr texture = g_textures.getTexture(file);
    if (!texture || texture->isEmpty())
        return;
    // Both settings belong to the texture object, so other holders of the same texture get them
    // too.
    texture->setSmooth(true);
    texture->setRepeat(true);
    // The place in the list decides the sampler: the first texture is read as u_Tex1. A file
    // skipped above takes no place, so the next one moves up.
    m_multiTextures.push_back(texture);
}

void PainterShaderProgram::clearMultiTextures()
{
    // Collected batches bind their textures only when they are drawn, so they must go out while
    // the list is still full.
    if (g_painter)
        g_painter->flush();
    m_multiTextures.clear();
}

void PainterShaderProgram::bindMultiTextures()
{
    if (m_multiTextures.empty())
        return;
    for (std::size_t i = 0; i < m_multiTextures.size(); ++i) {
        // Index 0 goes to unit 1 and index 2 to unit 3; unit 0 is left to the painter's own
        // texture.
        glActiveTexture(GL_TEXTURE1 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_2D, m_multiTextures[i]->getId());
    }
    // Later texture binds expect unit 0; with another unit active they would replace an extra
    // texture instead.
    glActiveTexture(GL_TEXTURE0);
}
