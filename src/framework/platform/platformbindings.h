#pragma once

// The script interface of g_platform. The platform layer sits above the
// runtime's own bindings, so the application calls this right after
// registerFrameworkBindings has registered the global functions.
void registerPlatformSingleton();
