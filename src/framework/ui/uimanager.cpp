#include "uimanager.h"

UIManager g_ui;

void UIManager::init() {}

void UIManager::terminate()
{
    m_size = Size();
}

void UIManager::render(Fw::DrawPane) {}

void UIManager::resize(const Size& size)
{
    m_size = size;
}

void UIManager::onInputEvent(const InputEvent&) {}
