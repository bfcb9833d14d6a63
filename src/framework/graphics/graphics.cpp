#include "graphics.h"

Graphics g_graphics;

void Graphics::init() {}

void Graphics::terminate()
{
    m_viewportSize = Size();
}

void Graphics::resize(const Size& size)
{
    m_viewportSize = size;
}
