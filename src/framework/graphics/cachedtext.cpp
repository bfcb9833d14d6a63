/*
 * Setters and wrapping only remeasure the text and mark the quads stale. Layout waits for the next
 * draw, which redoes it when the mark is set or the rectangle differs from the last one.
 */
#include "cachedtext.h"
#include "fontmanager.h"
#include "painter.h"
#include "texture.h"

namespace {
constexpr int WrapWidth = 275;
}

CachedText::CachedText() : m_font(g_fonts.getDefaultFont()) {}

void CachedText::draw(const Rect& rect)
{
    if (!m_font)
        return;
    if (m_textMustRecache || m_textCachedScreenCoords != rect) {
        m_textMustRecache = false;
        m_textCachedScreenCoords = rect;
        m_textCoordsBuffer.clear();
        m_font->calculateDrawTextCoords(m_textCoordsBuffer, m_text, rect, m_align);
    }
    if (m_font->getTexture() && g_painter)
        g_painter->drawTextureCoords(m_textCoordsBuffer, m_font->getTexture());
}

void CachedText::wrapText()
{
    if (!m_font)
        return;
    // The line breaks replace the stored text, so getText returns the wrapped form and a new font
    // does not undo them.
    m_text = m_font->wrapText(m_text, WrapWidth);
    update();
}

void CachedText::setFont(const BitmapFontPtr& font)
{
    if (m_font == font)
        return;
    m_font = font;
    update();
}

void CachedText::setText(const std::string& text)
{
    if (m_text == text)
        return;
    m_text = text;
    update();
}

void CachedText::update()
{
    if (m_font)
        m_textSize = m_font->calculateTextRectSize(m_text);
    m_textMustRecache = true;
}
