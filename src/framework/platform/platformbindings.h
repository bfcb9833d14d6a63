#pragma once

// The script interface of g_platform; part of registerFrameworkBindings.
void registerPlatformBindings();
