#pragma once

// The OpenGL interface of this build. The desktop build reaches everything
// past OpenGL 1.1 through GLEW, which must come before any other GL header;
// the GLES build links OpenGL ES 2 directly and has no loader. Code of the
// graphics layer includes this, never a GL header of its own.
#ifdef KESTRUNE_GLES
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
// The desktop headers' name for the calling convention of GL entry points.
#ifndef GLAPIENTRY
#define GLAPIENTRY GL_APIENTRY
#endif
#else
#include <GL/glew.h>
#endif
