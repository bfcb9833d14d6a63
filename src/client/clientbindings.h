#pragma once

// Makes every client singleton and class visible to scripts; the first step
// of initClient, after the framework's registration.
void registerClientBindings();
