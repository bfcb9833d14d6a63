/*
 * Defines the global painter pointer and the operations shared by the painters; the resets go
 * through the virtual setters, so a derived painter's own handling of a change applies to them
 * too.
 */
#include "painter.h"
#include "texture.h"

#include "ogl/paintershaderprogram.h"

Painter* g_painter = nullptr;

Painter::Painter() = default;

Painter::~Painter() = default;

void Painter::setShaderProgram(const PainterShaderProgramPtr& shaderProgram)
{
    m_shaderProgram = shaderProgram;
}

void Painter::resetShaderProgram()
{
    setShaderProgram(nullptr);
}

void Painter::resetTexture()
{
    setTexture(nullptr);
}

void Painter::drawTexture(const Rect& dest, const TexturePtr& texture)
{
    if (!texture)
        return;
    drawTexturedRect(dest, texture, Rect(Point(0, 0), texture->getSize()));
}
