#pragma once

#include <string>

// A small modal dialog of our own on the X display: the title, the text and
// an OK button; Return, Enter, Escape, space, the button or the window
// manager's close end it. Texts are Latin-1, as every text inside the program.
namespace X11MessageBox {

// Blocks until the user dismisses the dialog; false when no display could be
// opened (nothing was shown).
bool show(const std::string& title, const std::string& text);

} // namespace X11MessageBox
