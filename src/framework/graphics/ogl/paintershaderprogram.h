#pragma once

#include <framework/graphics/declarations.h>
#include <framework/graphics/matrix.h>
#include <framework/graphics/shaderprogram.h>
#include <framework/util/color.h>
#include <framework/util/size.h>

#include <string>
#include <vector>

// A program that follows the painter's conventions: fixed attribute
// locations, the painter's uniforms in fixed slots with the value each last
// received (so an unchanged value is never sent again), a time uniform
// counted from the link, and up to three extra textures bound to the units
// after the painter's own.
class PainterShaderProgram : public ShaderProgram
{
public:
    enum {
        VERTEX_ATTR = 0,
        TEXCOORD_ATTR = 1,
        PROJECTION_MATRIX_UNIFORM = 0,
        TEXTURE_MATRIX_UNIFORM = 1,
        COLOR_UNIFORM = 2,
        OPACITY_UNIFORM = 3,
        TIME_UNIFORM = 4,
        TEX0_UNIFORM = 5,
        TEX1_UNIFORM = 6,
        TEX2_UNIFORM = 7,
        TEX3_UNIFORM = 8,
        RESOLUTION_UNIFORM = 9,
        TRANSFORM_MATRIX_UNIFORM = 10,
        // The first slot that programs of higher layers may use.
        FIRST_FREE_UNIFORM = 11,
        MAX_MULTI_TEXTURES = 3,
    };

    PainterShaderProgram();
    ~PainterShaderProgram() override;

    bool link() override;
    // Looks the painter's uniforms up into their slots and sends them the
    // values cached so far.
    virtual void setupUniforms();

    void setTransformMatrix(const Matrix3& transformMatrix);
    void setProjectionMatrix(const Matrix3& projectionMatrix);
    void setTextureMatrix(const Matrix3& textureMatrix);
    void setColor(const Color& color);
    void setOpacity(float opacity);
    void setResolution(const Size& resolution);
    // Seconds since the link, from the loop turn's clock.
    void updateTime();

    void addMultiTexture(const std::string& file);
    void clearMultiTextures();
    void bindMultiTextures();

    float getTime() const { return m_time; }
    std::size_t getMultiTextureCount() const { return m_multiTextures.size(); }
    const std::vector<TexturePtr>& getMultiTextures() const { return m_multiTextures; }

private:
    float m_startTime;
    Color m_color;
    float m_opacity = 1.0f;
    Matrix3 m_transformMatrix;
    Matrix3 m_projectionMatrix;
    Matrix3 m_textureMatrix;
    Size m_resolution{-1, -1};
    float m_time = 0.0f;
    std::vector<TexturePtr> m_multiTextures;
};
