#pragma once

// The script interface of g_fonts; the application registers it with the
// other layers' bindings.
void registerFontBindings();
