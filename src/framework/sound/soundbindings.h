#pragma once

// The script interface of g_sounds and of the sound classes; part of
// registerFrameworkBindings.
void registerSoundBindings();
