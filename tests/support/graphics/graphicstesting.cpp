#include "support/graphics/graphicstesting.h"

#include <framework/graphics/graphics.h>
#include <framework/graphics/image.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/ogl/painterogl.h>
#include <framework/platform/platformwindow.h>

#include <framework/graphics/opengl.h>
#ifdef KESTRUNE_GLES
#include <EGL/egl.h>
#else
#include <GL/glx.h>
#endif

#include <cstdlib>
#include <dlfcn.h>
#include <sstream>

namespace graphicstesting {

namespace {

// The context the graphics layer was brought up on; another suite's window
// replaces it.
void* currentContext()
{
#ifdef KESTRUNE_GLES
    return eglGetCurrentContext();
#else
    return glXGetCurrentContext();
#endif
}

// Only compared with the current context, to learn whether ours is still the one in use; null
// after closeGraphics.
void* s_context = nullptr;

// A fatal failure, so that a fixture's test body does not run without graphics.
void failGraphics(const std::string& why)
{
    // FAIL and GTEST_SKIP return without a value, so they need void functions of their own:
    // useGraphics returns a bool.
    FAIL() << why;
}

void skipGraphics(const std::string& why)
{
    GTEST_SKIP() << why;
}
GlStateCounter* s_counter = nullptr;

void note(const char* name, bool redundant)
{
    if (!s_counter)
        return;
    ++s_counter->calls[name];
    if (redundant)
        ++s_counter->redundantCalls[name];
}

template<typename F> F real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The query may write at most four integers, the size of the array, and n must not be larger than
// that.
bool intsEqual(GLenum query, const GLint* expected, int n)
{
    GLint values[4] = {};
    glGetIntegerv(query, values);
    for (int i = 0; i < n; ++i)
        if (values[i] != expected[i])
            return false;
    return true;
}

// Redundant only when all four factors already stand. It has to run before the call is forwarded,
// or each call would look redundant.
void noteBlendFuncSeparate(GLenum sRgb, GLenum dRgb, GLenum sAlpha, GLenum dAlpha)
{
    if (s_counter) {
        const GLint want[4] = {GLint(sRgb), GLint(dRgb), GLint(sAlpha), GLint(dAlpha)};
        const bool same = intsEqual(GL_BLEND_SRC_RGB, &want[0], 1) && intsEqual(GL_BLEND_DST_RGB, &want[1], 1) &&
                          intsEqual(GL_BLEND_SRC_ALPHA, &want[2], 1) && intsEqual(GL_BLEND_DST_ALPHA, &want[3], 1);
        note("glBlendFuncSeparate", same);
    }
}

// One call sets both the RGB and the alpha equation, so both must already hold the mode.
void noteBlendEquation(GLenum mode)
{
    if (s_counter) {
        const GLint want = GLint(mode);
        note("glBlendEquation",
             intsEqual(GL_BLEND_EQUATION_RGB, &want, 1) && intsEqual(GL_BLEND_EQUATION_ALPHA, &want, 1));
    }
}

#ifndef KESTRUNE_GLES
// Past OpenGL 1.1 the program calls through GLEW's pointers, which the
// counter swaps; OpenGL ES 2 exports these like any core entry point (below).
PFNGLBLENDFUNCSEPARATEPROC s_realBlendFuncSeparate = nullptr;
PFNGLBLENDEQUATIONPROC s_realBlendEquation = nullptr;

void GLAPIENTRY countBlendFuncSeparate(GLenum sRgb, GLenum dRgb, GLenum sAlpha, GLenum dAlpha)
{
    noteBlendFuncSeparate(sRgb, dRgb, sAlpha, dAlpha);
    s_realBlendFuncSeparate(sRgb, dRgb, sAlpha, dAlpha);
}

void GLAPIENTRY countBlendEquation(GLenum mode)
{
    noteBlendEquation(mode);
    s_realBlendEquation(mode);
}
#endif

} // namespace

// True when the shared context is current and has a painter; otherwise false with the reason
// filled in. A context of ours that is still current is kept as it is, so later tests do not pay
// for a new window.
bool openGraphics(std::string& reason)
{
    if (!std::getenv("DISPLAY")) {
        reason = "no X display";
        return false;
    }
    if (s_context && currentContext() == s_context)
        return true;
    // Another context has become current: ours is taken down first, so that init below starts from
    // a closed state.
    if (s_context)
        closeGraphics();

    g_window.init();
    g_window.resize(Size(TargetWidth * 2, TargetHeight * 2));
    g_window.show();
    g_graphics.init();
    // The graphics take their size from the window, which therefore has to be resized before this.
    g_graphics.resize(g_window.getSize());
    s_context = currentContext();
    if (!s_context || !g_painter) {
        reason = "no OpenGL context";
        return false;
    }
    return true;
}

// Closes in the reverse order of opening. Clearing s_context makes the next openGraphics start
// afresh.
void closeGraphics()
{
    g_graphics.terminate();
    g_window.terminate();
    s_context = nullptr;
}

// On true the engine is selected and the target is cleared. On false the test is already marked,
// as skipped without a display and as failed otherwise, but the caller still has to return by
// itself, because the macros only leave their helper functions.
bool useGraphics(Graphics::PainterEngine engine)
{
    std::string reason;
    if (!openGraphics(reason)) {
        if (!std::getenv("DISPLAY"))
            skipGraphics(reason);
        else
            failGraphics("DISPLAY is set, yet there is " + reason);
        return false;
    }
#ifdef KESTRUNE_GLES
    // OpenGL ES 2 has no fixed-function pipeline. The request is changed before the check below,
    // which would otherwise compare the engine in use with one that cannot exist here.
    if (engine == Graphics::Painter_OpenGL1)
        engine = Graphics::Painter_OpenGL2;
#endif
    // The engine in use is checked besides the result, so a test never runs on another engine than
    // it named; Painter_Any accepts whichever was picked.
    if (!g_graphics.selectPainterEngine(engine) ||
        (engine != Graphics::Painter_Any && g_graphics.getPainterEngine() != engine)) {
        failGraphics("painter engine " + std::to_string(int(engine)) + " cannot be selected");
        return false;
    }
    resetTarget();
    return true;
}

// Gives up the test's choice of engine but leaves the window and context open for the next test.
void releaseGraphics()
{
    if (g_painter)
        g_graphics.selectPainterEngine(Graphics::Painter_Any);
}

// Red follows x, green follows y and alpha falls by alphaStep a row: with a step of 50, texel (2,
// 1) is (90, 50, 200, 205). Values wrap at 256, so red at x = 7 is 290 - 256 = 34.
TexturePtr gradientTexture(int width, int height, int alphaStep)
{
    ImagePtr image(new Image(Size(width, height)));
    uint8* p = image->getPixelData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 4) {
            p[0] = uint8(40 * x + 10);
            p[1] = uint8(40 * y + 10);
            p[2] = 200;
            p[3] = uint8(255 - alphaStep * y);
        }
    return TexturePtr(new Texture(image));
}

// Needs open graphics, since g_painter is used without a check.
void resetTarget(const Color& clearColor)
{
    auto* painter = static_cast<PainterOGL*>(g_painter);
    // States left saved by an earlier test are popped before the reset; a restore after it would
    // bring old values back.
    while (painter->getSavedStateCount() > 0)
        painter->restoreSavedState();
    painter->resetState();
    painter->setResolution(Size(TargetWidth, TargetHeight));
    painter->refreshState();
    // Alpha writing is on just for the clear, so that the clear colour's alpha reaches the target
    // too.
    painter->setAlphaWriting(true);
    painter->clear(clearColor);
    painter->setAlphaWriting(false);
}

// Here y counts from the top of an area of the given height, while OpenGL counts rows from the
// bottom: with height 100, y = 0 reads row 99.
Rgba pixelAt(int x, int y, int height)
{
    uint8 rgba[4] = {};
    // Drawing that the painter still holds must reach OpenGL before the pixel is read.
    if (g_painter)
        g_painter->flush();
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

// The bound is inclusive and holds for each channel, alpha too: with tolerance 2, 100 matches 102
// but not 103.
bool near(const Rgba& actual, const Rgba& expected, int tolerance)
{
    for (int i = 0; i < 4; ++i)
        if (std::abs(actual[i] - expected[i]) > tolerance)
            return false;
    return true;
}

std::string toString(const Rgba& rgba)
{
    std::ostringstream out;
    out << "(" << rgba[0] << ", " << rgba[1] << ", " << rgba[2] << ", " << rgba[3] << ")";
    return out.str();
}

GlStateCounter::GlStateCounter()
{
    s_counter = this;
#ifndef KESTRUNE_GLES
    if (glBlendFuncSeparate != countBlendFuncSeparate) {
        s_realBlendFuncSeparate = glBlendFuncSeparate;
        if (s_realBlendFuncSeparate)
            glBlendFuncSeparate = countBlendFuncSeparate;
    }
    if (glBlendEquation != countBlendEquation) {
        s_realBlendEquation = glBlendEquation;
        if (s_realBlendEquation)
            glBlendEquation = countBlendEquation;
    }
#endif
}

GlStateCounter::~GlStateCounter()
{
    s_counter = nullptr;
#ifndef KESTRUNE_GLES
    if (glBlendFuncSeparate == countBlendFuncSeparate)
        glBlendFuncSeparate = s_realBlendFuncSeparate;
    if (glBlendEquation == countBlendEquation)
        glBlendEquation = s_realBlendEquation;
#endif
}

// Zero for a name never called. Matrix loads are kept by matrix, as in "glLoadMatrixf(modelview)",
// so the bare function name finds none.
int GlStateCounter::count(const std::string& name) const
{
    const auto it = calls.find(name);
    return it == calls.end() ? 0 : it->second;
}

// Draw calls and vertices count here as well as state changes.
int GlStateCounter::total() const
{
    int n = 0;
    for (const auto& [name, c] : calls)
        n += c;
    return n;
}

int GlStateCounter::redundant() const
{
    int n = 0;
    for (const auto& [name, c] : redundantCalls)
        n += c;
    return n;
}

void GlStateCounter::reset()
{
    calls.clear();
    redundantCalls.clear();
}

// Gives text such as "glEnable x3 (1 redundant); ", without the brackets when no call was
// redundant.
std::string GlStateCounter::describe() const
{
    std::ostringstream out;
    for (const auto& [name, c] : calls) {
        out << name << " x" << c;
        const auto it = redundantCalls.find(name);
        if (it != redundantCalls.end())
            out << " (" << it->second << " redundant)";
        out << "; ";
    }
    return out.str();
}

} // namespace graphicstesting

// The core entry points, interposed: the program's calls reach these first
// (the executable's definitions win over the driver library's), and each
// forwards to the driver's own after noting whether it changed anything.
using namespace graphicstesting;

extern "C" {

void GLAPIENTRY glBindTexture(GLenum target, GLuint texture)
{
    // The driver's function is looked up at the first call and kept. Other targets are forwarded
    // uncounted, since the binding compared below is that of GL_TEXTURE_2D.
    static auto next = real<void(GLAPIENTRY*)(GLenum, GLuint)>("glBindTexture");
    if (s_counter && target == GL_TEXTURE_2D) {
        const GLint want = GLint(texture);
        note("glBindTexture", intsEqual(GL_TEXTURE_BINDING_2D, &want, 1));
    }
    next(target, texture);
}

void GLAPIENTRY glEnable(GLenum cap)
{
    static auto next = real<void(GLAPIENTRY*)(GLenum)>("glEnable");
    if (s_counter)
        note("glEnable", glIsEnabled(cap) == GL_TRUE);
    next(cap);
}

void GLAPIENTRY glDisable(GLenum cap)
{
    static auto next = real<void(GLAPIENTRY*)(GLenum)>("glDisable");
    if (s_counter)
        note("glDisable", glIsEnabled(cap) == GL_FALSE);
    next(cap);
}

#ifndef KESTRUNE_GLES
// The fixed-function pipeline's entry points: not in OpenGL ES 2.
void GLAPIENTRY glEnableClientState(GLenum array)
{
    // glIsEnabled answers for client arrays as well as for capabilities.
    static auto next = real<void(GLAPIENTRY*)(GLenum)>("glEnableClientState");
    if (s_counter)
        note("glEnableClientState", glIsEnabled(array) == GL_TRUE);
    next(array);
}

void GLAPIENTRY glDisableClientState(GLenum array)
{
    static auto next = real<void(GLAPIENTRY*)(GLenum)>("glDisableClientState");
    if (s_counter)
        note("glDisableClientState", glIsEnabled(array) == GL_FALSE);
    next(array);
}

#endif

void GLAPIENTRY glBlendFunc(GLenum s, GLenum d)
{
    static auto next = real<void(GLAPIENTRY*)(GLenum, GLenum)>("glBlendFunc");
    if (s_counter) {
        // Both factors apply to colour and alpha alike, so after a glBlendFuncSeparate with other
        // alpha factors this call is a real change.
        const GLint src = GLint(s), dst = GLint(d);
        note("glBlendFunc", intsEqual(GL_BLEND_SRC_RGB, &src, 1) && intsEqual(GL_BLEND_DST_RGB, &dst, 1) &&
                                intsEqual(GL_BLEND_SRC_ALPHA, &src, 1) && intsEqual(GL_BLEND_DST_ALPHA, &dst, 1));
    }
    next(s, d);
}

void GLAPIENTRY glScissor(GLint x, GLint y, GLsizei w, GLsizei h)
{
    static auto next = real<void(GLAPIENTRY*)(GLint, GLint, GLsizei, GLsizei)>("glScissor");
    if (s_counter) {
        const GLint want[4] = {x, y, w, h};
        note("glScissor", intsEqual(GL_SCISSOR_BOX, want, 4));
    }
    next(x, y, w, h);
}

void GLAPIENTRY glViewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    static auto next = real<void(GLAPIENTRY*)(GLint, GLint, GLsizei, GLsizei)>("glViewport");
    if (s_counter) {
        const GLint want[4] = {x, y, w, h};
        note("glViewport", intsEqual(GL_VIEWPORT, want, 4));
    }
    next(x, y, w, h);
}

void GLAPIENTRY glColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a)
{
    static auto next = real<void(GLAPIENTRY*)(GLboolean, GLboolean, GLboolean, GLboolean)>("glColorMask");
    if (s_counter) {
        GLboolean mask[4] = {};
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        note("glColorMask", mask[0] == r && mask[1] == g && mask[2] == b && mask[3] == a);
    }
    next(r, g, b, a);
}

#ifdef KESTRUNE_GLES
void GLAPIENTRY glBlendFuncSeparate(GLenum sRgb, GLenum dRgb, GLenum sAlpha, GLenum dAlpha)
{
    static auto next = real<void(GLAPIENTRY*)(GLenum, GLenum, GLenum, GLenum)>("glBlendFuncSeparate");
    noteBlendFuncSeparate(sRgb, dRgb, sAlpha, dAlpha);
    next(sRgb, dRgb, sAlpha, dAlpha);
}

void GLAPIENTRY glBlendEquation(GLenum mode)
{
    static auto next = real<void(GLAPIENTRY*)(GLenum)>("glBlendEquation");
    noteBlendEquation(mode);
    next(mode);
}
#else
void GLAPIENTRY glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    static auto next = real<void(GLAPIENTRY*)(GLfloat, GLfloat, GLfloat, GLfloat)>("glColor4f");
    if (s_counter) {
        GLfloat color[4] = {};
        glGetFloatv(GL_CURRENT_COLOR, color);
        note("glColor4f", color[0] == r && color[1] == g && color[2] == b && color[3] == a);
    }
    next(r, g, b, a);
}

void GLAPIENTRY glMatrixMode(GLenum mode)
{
    static auto next = real<void(GLAPIENTRY*)(GLenum)>("glMatrixMode");
    if (s_counter) {
        const GLint want = GLint(mode);
        note("glMatrixMode", intsEqual(GL_MATRIX_MODE, &want, 1));
    }
    next(mode);
}

void GLAPIENTRY glLoadMatrixf(const GLfloat* m)
{
    static auto next = real<void(GLAPIENTRY*)(const GLfloat*)>("glLoadMatrixf");
    if (s_counter) {
        // Each matrix mode has a matrix of its own, so the mode chooses both the one to compare
        // and the name to count under. A mode other than modelview and projection is taken as
        // texture.
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        const GLenum query = mode == GL_MODELVIEW ? GL_MODELVIEW_MATRIX
                             : mode == GL_PROJECTION ? GL_PROJECTION_MATRIX
                                                     : GL_TEXTURE_MATRIX;
        GLfloat current[16] = {};
        glGetFloatv(query, current);
        bool same = true;
        for (int i = 0; i < 16; ++i)
            same = same && current[i] == m[i];
        note(mode == GL_MODELVIEW ? "glLoadMatrixf(modelview)"
             : mode == GL_PROJECTION ? "glLoadMatrixf(projection)"
                                     : "glLoadMatrixf(texture)",
             same);
    }
    next(m);
}

#endif

void GLAPIENTRY glTexParameteri(GLenum target, GLenum name, GLint value)
{
    static auto next = real<void(GLAPIENTRY*)(GLenum, GLenum, GLint)>("glTexParameteri");
    if (s_counter) {
        GLint current = 0;
        // Reads the parameter of the texture now bound to the target, the same one that the call
        // would change.
        glGetTexParameteriv(target, name, &current);
        note("glTexParameteri", current == value);
    }
    next(target, name, value);
}

void GLAPIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    static auto next = real<void(GLAPIENTRY*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    // A draw is never redundant; it is noted only for the counts.
    note("glDrawArrays", false);
    next(mode, first, count);
}

#ifndef KESTRUNE_GLES
void GLAPIENTRY glBegin(GLenum mode)
{
    static auto next = real<void(GLAPIENTRY*)(GLenum)>("glBegin");
    note("glBegin", false);
    next(mode);
}

void GLAPIENTRY glVertex2f(GLfloat x, GLfloat y)
{
    static auto next = real<void(GLAPIENTRY*)(GLfloat, GLfloat)>("glVertex2f");
    note("glVertex2f", false);
    next(x, y);
}
#endif

} // extern "C"
