#include "mouse.h"
#include "platformwindow.h"

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/qzml/qzmldocument.h>
#include <framework/stdext/format.h>
#include <framework/stdext/string.h>

#include <algorithm>

Mouse g_mouse;

PlatformWindow& Mouse::window() const
{
    return m_window ? *m_window : g_window;
}

void Mouse::terminate()
{
    m_cursors.clear();
}

void Mouse::loadCursors(std::string filename)
{
    try {
        filename = g_resources.guessFilePath(filename, "kcx");
        const QZMLDocumentPtr doc = QZMLDocument::parse(filename);
        const QZMLNodePtr cursors = doc->at("Cursors");
        for (const QZMLNodePtr& cursor : cursors->children()) {
            const Point hotSpot = cursor->valueAt<Point>("hot-spot");
            const std::string image = stdext::resolve_path(cursor->valueAt("image"), cursor->source());
            addCursor(cursor->tag(), image, hotSpot);
        }
    } catch (const stdext::exception& e) {
        g_logger.error(stdext::format("unable to load cursors file: %s", e.what()));
    }
}

void Mouse::addCursor(const std::string& name, const std::string& file, const Point& hotSpot)
{
    const int cursorId = window().loadMouseCursor(file, hotSpot);
    if (cursorId >= 0)
        m_cursors[name] = cursorId;
    else
        g_logger.error(stdext::format("unable to load cursor %s", name));
}

bool Mouse::pushCursor(const std::string& name)
{
    const auto it = m_cursors.find(name);
    if (it == m_cursors.end())
        return false;
    window().setMouseCursor(it->second);
    m_cursorStack.push_back(it->second);
    return true;
}

void Mouse::popCursor(const std::string& name)
{
    if (m_cursorStack.empty())
        return;

    const auto it = name.empty() ? m_cursors.end() : m_cursors.find(name);
    if (it == m_cursors.end()) {
        m_cursorStack.pop_back();
    } else {
        const auto found = std::find(m_cursorStack.rbegin(), m_cursorStack.rend(), it->second);
        if (found == m_cursorStack.rend())
            return;
        m_cursorStack.erase(std::next(found).base());
    }

    if (!m_cursorStack.empty())
        window().setMouseCursor(m_cursorStack.back());
    else
        window().restoreMouseCursor();
}

bool Mouse::isPressed(int button) const
{
    return window().isMouseButtonPressed(button);
}
