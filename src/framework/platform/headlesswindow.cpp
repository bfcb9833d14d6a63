#include "headlesswindow.h"

#include <framework/core/logger.h>
#include <framework/stdext/format.h>

void HeadlessWindow::init()
{
    m_position = Point(static_cast<int>((m_displaySize.width() - m_size.width()) * 0.5),
                       static_cast<int>((m_displaySize.height() - m_size.height()) * 0.5));
    m_unmaximizedPos = m_position;
    m_unmaximizedSize = m_size;
    m_hidden = true;
    m_record.calls.push_back("init");
}

void HeadlessWindow::terminate()
{
    m_record.cursorHotSpots.clear();
    m_record.cursor = -1;
    m_record.calls.push_back("terminate");
}

void HeadlessWindow::move(const Point& pos)
{
    m_position = pos;
    m_record.calls.push_back(stdext::format("move %d,%d", pos.x, pos.y));
}

void HeadlessWindow::resize(const Size& size)
{
    if (size.width() < m_minimumSize.width() || size.height() < m_minimumSize.height())
        return;
    m_record.calls.push_back(stdext::format("resize %dx%d", size.width(), size.height()));
}

void HeadlessWindow::show()
{
    m_hidden = false;
    m_record.calls.push_back(m_maximized ? "show maximized" : "show");
}

void HeadlessWindow::showOnTop()
{
    show();
    m_record.calls.push_back("foreground");
}

void HeadlessWindow::hide()
{
    m_hidden = true;
    m_record.calls.push_back("hide");
}

void HeadlessWindow::maximize()
{
    if (m_hidden) {
        m_maximized = true;
        return;
    }
    m_record.calls.push_back("show maximized");
}

void HeadlessWindow::poll()
{
    fireKeysPress();
    while (!m_queue.empty()) {
        const WindowMessage message = m_queue.front();
        m_queue.pop_front();
        handleMessage(message);
    }
    updateUnmaximizedPlacement();
}

void HeadlessWindow::setMouseCursor(int cursorId)
{
    if (cursorId < 0 || cursorId >= cursorCount())
        return;
    m_record.cursor = cursorId;
    ++m_record.cursorDisplayCount;
}

void HeadlessWindow::restoreMouseCursor()
{
    if (m_record.cursor < 0)
        return;
    m_record.cursor = -1;
    ++m_record.cursorDisplayCount;
}

void HeadlessWindow::setFullscreen(bool fullscreen)
{
    if (fullscreen == m_fullscreen)
        return;
    m_fullscreen = fullscreen;
    m_record.calls.push_back(fullscreen ? "fullscreen" : "windowed");
}

void HeadlessWindow::setIcon(const std::string& iconFile)
{
    const std::optional<WindowImage> image = loadIcon(iconFile);
    if (!image)
        return;
    m_record.icon = iconFile;
    m_record.iconSize = image->size;
}

int HeadlessWindow::internalLoadMouseCursor(const WindowImage&, const Point& hotSpot)
{
    m_record.cursorHotSpots.push_back(hotSpot);
    return cursorCount() - 1;
}
