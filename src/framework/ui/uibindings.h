#pragma once

// Registers g_ui and the widget classes (UIWidget with its layouts) with the
// Lua runtime; the widget classes come before every class derived from them.
void registerUiBindings();
