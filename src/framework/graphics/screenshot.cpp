/*
 * Captures the framebuffer on the calling thread and leaves the slow part, turning pixels into a
 * PNG file, to a worker. The read needs the OpenGL context, while the save touches only memory and
 * the file. The task holds the buffer by shared pointer, so it stays alive after the caller has
 * returned.
 */
#include "screenshot.h"
#include "image.h"
#include "painter.h"

#include <framework/core/asyncdispatcher.h>
#include <framework/core/logger.h>
#include <framework/stdext/exception.h>

#include <framework/graphics/opengl.h>

std::shared_ptr<std::vector<uint8>> readScreenPixels(const Size& size)
{
    // The first factor is widened so the product is computed as std::size_t. An invalid size gives
    // 0 bytes, hence an empty buffer and no OpenGL call.
    const std::size_t bytes = size.isValid() ? std::size_t(size.width()) * size.height() * 4 : 0;
    auto pixels = std::make_shared<std::vector<uint8>>(bytes);
    if (bytes == 0)
        return pixels;
    // Draws still waiting in the painter would otherwise be missing from the picture.
    if (g_painter)
        g_painter->flush();
    // Rows of RGBA are always 4-byte aligned, but the pack state may have
    // been changed by someone else.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels->data());
    return pixels;
}

void saveScreenshotAsync(const Size& size, std::shared_ptr<std::vector<uint8>> pixels, std::string fileName,
                         std::string errorPrefix)
{
    g_asyncDispatcher.dispatch(
        [size, pixels = std::move(pixels), fileName = std::move(fileName), errorPrefix = std::move(errorPrefix)] {
            try {
                if (!size.isValid() || pixels->size() < std::size_t(size.width()) * size.height() * 4)
                    throw stdext::exception("no pixels to save");
                const ImagePtr image(new Image(size, 4, pixels->data()));
                image->flipVertically();
                std::vector<uint8>& data = image->getPixels();
                // Alpha sits at bytes 3, 7, 11 and so on.
                for (std::size_t i = 3; i < data.size(); i += 4)
                    data[i] = 255;
                image->savePNG(fileName);
            } catch (const stdext::exception& e) {
                g_logger.error(errorPrefix + e.what());
            }
        });
}
