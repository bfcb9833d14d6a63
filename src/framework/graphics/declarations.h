#pragma once

// Forward declarations of the graphics layer, so that headers which only pass
// these objects around need not pull in their definitions.

#include <framework/stdext/shared_object.h>

class Graphics;
class Painter;
class PainterOGL;
class PainterOGL1;
class PainterOGL2;
class CoordsBuffer;
class Image;
class Texture;
class AnimatedTexture;
class TextureManager;
class FrameBuffer;
class FrameBufferManager;
class Shader;
class ShaderProgram;
class PainterShaderProgram;

using ImagePtr = stdext::shared_object_ptr<Image>;
using TexturePtr = stdext::shared_object_ptr<Texture>;
using AnimatedTexturePtr = stdext::shared_object_ptr<AnimatedTexture>;
using FrameBufferPtr = stdext::shared_object_ptr<FrameBuffer>;
using ShaderPtr = stdext::shared_object_ptr<Shader>;
using ShaderProgramPtr = stdext::shared_object_ptr<ShaderProgram>;
using PainterShaderProgramPtr = stdext::shared_object_ptr<PainterShaderProgram>;
