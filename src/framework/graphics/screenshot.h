#pragma once

#include <framework/stdext/types.h>
#include <framework/util/size.h>

#include <memory>
#include <string>
#include <vector>

// Reads the region (0, 0, size) of the current read buffer as RGBA bytes,
// rows bottom-up as OpenGL returns them.
std::shared_ptr<std::vector<uint8>> readScreenPixels(const Size& size);

// Hands the pixels to the worker thread, which turns them upright and opaque
// and writes them as PNG. A failure is logged as `errorPrefix` followed by
// the reason.
void saveScreenshotAsync(const Size& size, std::shared_ptr<std::vector<uint8>> pixels, std::string fileName,
                         std::string errorPrefix);
