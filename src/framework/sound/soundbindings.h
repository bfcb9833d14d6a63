#pragma once

// The script interface of g_sounds and of the sound classes. The sound layer
// sits above the runtime's own bindings, so the application calls this with
// the other layers' registrations, after registerFrameworkBindings.
void registerSoundBindings();
