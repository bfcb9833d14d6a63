/*
 * Publishes the window and mouse objects to Lua scripts as the singletons g_window and g_mouse.
 * Two chains of registrations each link a script-visible name to a member function, which then
 * runs on the object whose address was given. No window or cursor changes here; that happens when
 * a script calls one of the names. The names are the contract with the scripts, so renaming one
 * breaks its callers although the C++ still compiles.
 */
#include "windowbindings.h"
#include "mouse.h"
#include "platformwindow.h"

#include <framework/luaengine/luabindings.h>

void registerWindowBindings()
{
    // isKeyPressed goes through a lambda because a script hands over a plain number, not an
    // Fw::Key. The range test comes before the cast and && stops at the first false, so g_window
    // sees codes 0 to 255 only: 65 is passed on, while -1 or 256 answers false without a call.
    LuaSingleton("g_window", &g_window)
        .function("move", &PlatformWindow::move)
        .function("resize", &PlatformWindow::resize)
        .function("show", &PlatformWindow::show)
        .function("showOnTop", &PlatformWindow::showOnTop)
        .function("hide", &PlatformWindow::hide)
        .function("maximize", &PlatformWindow::maximize)
        .function("poll", &PlatformWindow::poll)
        .function("showMouse", &PlatformWindow::showMouse)
        .function("hideMouse", &PlatformWindow::hideMouse)
        .function("setMouseCursor", &PlatformWindow::setMouseCursor)
        .function("restoreMouseCursor", &PlatformWindow::restoreMouseCursor)
        .function("setTitle", &PlatformWindow::setTitle)
        .function("setMinimumSize", &PlatformWindow::setMinimumSize)
        .function("setFullscreen", &PlatformWindow::setFullscreen)
        .function("setVerticalSync", &PlatformWindow::setVerticalSync)
        .function("setIcon", &PlatformWindow::setIcon)
        .function("setClipboardText", &PlatformWindow::setClipboardText)
        .function("getDisplaySize", &PlatformWindow::getDisplaySize)
        .function("getClipboardText", &PlatformWindow::getClipboardText)
        .function("getPlatformType", &PlatformWindow::getPlatformType)
        .function("getDisplayWidth", &PlatformWindow::getDisplayWidth)
        .function("getDisplayHeight", &PlatformWindow::getDisplayHeight)
        .function("getUnmaximizedSize", &PlatformWindow::getUnmaximizedSize)
        .function("getSize", &PlatformWindow::getSize)
        .function("getWidth", &PlatformWindow::getWidth)
        .function("getHeight", &PlatformWindow::getHeight)
        .function("getPosition", &PlatformWindow::getPosition)
        .function("getX", &PlatformWindow::getX)
        .function("getY", &PlatformWindow::getY)
        .function("getUnmaximizedPos", &PlatformWindow::getUnmaximizedPos)
        .function("getMousePosition", &PlatformWindow::getMousePosition)
        .function("getKeyboardModifiers", &PlatformWindow::getKeyboardModifiers)
        .function("isKeyPressed",
                  [](int key) { return key >= 0 && key <= 255 && g_window.isKeyPressed(static_cast<Fw::Key>(key)); })
        .function("isMouseButtonPressed", &PlatformWindow::isMouseButtonPressed)
        .function("isVisible", &PlatformWindow::isVisible)
        .function("isMaximized", &PlatformWindow::isMaximized)
        .function("isFullscreen", &PlatformWindow::isFullscreen)
        .function("hasFocus", &PlatformWindow::hasFocus);

    // The object is registered by address, so scripts and C++ act on the same g_mouse and share
    // its state.
    LuaSingleton("g_mouse", &g_mouse)
        .function("loadCursors", &Mouse::loadCursors)
        .function("addCursor", &Mouse::addCursor)
        .function("pushCursor", &Mouse::pushCursor)
        .function("popCursor", &Mouse::popCursor)
        .function("isCursorChanged", &Mouse::isCursorChanged)
        .function("isPressed", &Mouse::isPressed);
}
