#pragma once

// The script interface of g_fonts; part of registerFrameworkBindings.
void registerFontBindings();
