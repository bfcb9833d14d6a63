#include "support/graphics/shadertesting.h"

#include <framework/graphics/opengl.h>

#ifdef KESTRUNE_GLES
#include <dlfcn.h>
#endif

namespace shadertesting {

namespace {

GlCallCounter* s_counter = nullptr;

void note(const char* name)
{
    if (s_counter)
        ++s_counter->calls[name];
}

// The real entry points, kept while the counter stands in for them.
struct Entries
{
    PFNGLUSEPROGRAMPROC useProgram;
    PFNGLLINKPROGRAMPROC linkProgram;
    PFNGLUNIFORM1FPROC uniform1f;
    PFNGLUNIFORM2FPROC uniform2f;
    PFNGLUNIFORM4FPROC uniform4f;
    PFNGLUNIFORM1IPROC uniform1i;
    PFNGLUNIFORMMATRIX3FVPROC uniformMatrix3fv;
    PFNGLENABLEVERTEXATTRIBARRAYPROC enableVertexAttribArray;
    PFNGLDISABLEVERTEXATTRIBARRAYPROC disableVertexAttribArray;
} s_real;

#ifdef KESTRUNE_GLES
// OpenGL ES 2 has no loader: the program links these entry points directly,
// so the test program's own definitions (end of file) stand in for them and
// forward to the library's.
template<typename F> F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

const Entries& libraryEntries()
{
    static const Entries entries = {
        next<PFNGLUSEPROGRAMPROC>("glUseProgram"),
        next<PFNGLLINKPROGRAMPROC>("glLinkProgram"),
        next<PFNGLUNIFORM1FPROC>("glUniform1f"),
        next<PFNGLUNIFORM2FPROC>("glUniform2f"),
        next<PFNGLUNIFORM4FPROC>("glUniform4f"),
        next<PFNGLUNIFORM1IPROC>("glUniform1i"),
        next<PFNGLUNIFORMMATRIX3FVPROC>("glUniformMatrix3fv"),
        next<PFNGLENABLEVERTEXATTRIBARRAYPROC>("glEnableVertexAttribArray"),
        next<PFNGLDISABLEVERTEXATTRIBARRAYPROC>("glDisableVertexAttribArray"),
    };
    return entries;
}
#endif

void GLAPIENTRY countUseProgram(GLuint program)
{
    note("glUseProgram");
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    if (static_cast<GLuint>(current) == program)
        note("glUseProgram(redundant)");
    s_real.useProgram(program);
}
void GLAPIENTRY countEnableVertexAttribArray(GLuint index)
{
    note(index == 1 ? "glEnableVertexAttribArray(1)" : "glEnableVertexAttribArray");
    s_real.enableVertexAttribArray(index);
}
void GLAPIENTRY countDisableVertexAttribArray(GLuint index)
{
    note(index == 1 ? "glDisableVertexAttribArray(1)" : "glDisableVertexAttribArray");
    s_real.disableVertexAttribArray(index);
}
void GLAPIENTRY countLinkProgram(GLuint program)
{
    note("glLinkProgram");
    s_real.linkProgram(program);
}
void GLAPIENTRY countUniform1f(GLint location, GLfloat v0)
{
    note("glUniform1f");
    s_real.uniform1f(location, v0);
}
void GLAPIENTRY countUniform2f(GLint location, GLfloat v0, GLfloat v1)
{
    note("glUniform2f");
    s_real.uniform2f(location, v0, v1);
}
void GLAPIENTRY countUniform4f(GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3)
{
    note("glUniform4f");
    s_real.uniform4f(location, v0, v1, v2, v3);
}
void GLAPIENTRY countUniform1i(GLint location, GLint v0)
{
    note("glUniform1i");
    s_real.uniform1i(location, v0);
}
void GLAPIENTRY countUniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
{
    note("glUniformMatrix3fv");
    s_real.uniformMatrix3fv(location, count, transpose, value);
}

} // namespace

GlCallCounter::GlCallCounter()
{
#ifdef KESTRUNE_GLES
    s_real = libraryEntries();
    s_counter = this;
}

GlCallCounter::~GlCallCounter()
{
    s_counter = nullptr;
}
#else
    s_real = {__glewUseProgram,
              __glewLinkProgram,
              __glewUniform1f,
              __glewUniform2f,
              __glewUniform4f,
              __glewUniform1i,
              __glewUniformMatrix3fv,
              __glewEnableVertexAttribArray,
              __glewDisableVertexAttribArray};
    __glewEnableVertexAttribArray = countEnableVertexAttribArray;
    __glewDisableVertexAttribArray = countDisableVertexAttribArray;
    __glewUseProgram = countUseProgram;
    __glewLinkProgram = countLinkProgram;
    __glewUniform1f = countUniform1f;
    __glewUniform2f = countUniform2f;
    __glewUniform4f = countUniform4f;
    __glewUniform1i = countUniform1i;
    __glewUniformMatrix3fv = countUniformMatrix3fv;
    s_counter = this;
}

GlCallCounter::~GlCallCounter()
{
    __glewUseProgram = s_real.useProgram;
    __glewLinkProgram = s_real.linkProgram;
    __glewUniform1f = s_real.uniform1f;
    __glewUniform2f = s_real.uniform2f;
    __glewUniform4f = s_real.uniform4f;
    __glewUniform1i = s_real.uniform1i;
    __glewUniformMatrix3fv = s_real.uniformMatrix3fv;
    __glewEnableVertexAttribArray = s_real.enableVertexAttribArray;
    __glewDisableVertexAttribArray = s_real.disableVertexAttribArray;
    s_counter = nullptr;
}
#endif

int GlCallCounter::count(const std::string& name) const
{
    const auto it = calls.find(name);
    return it == calls.end() ? 0 : it->second;
}

int GlCallCounter::uniformCalls() const
{
    int total = 0;
    for (const auto& [name, n] : calls)
        if (name.rfind("glUniform", 0) == 0)
            total += n;
    return total;
}

void GlCallCounter::reset()
{
    calls.clear();
}

GlCallCounter* GlCallCounter::current()
{
    return s_counter;
}

} // namespace shadertesting

#ifdef KESTRUNE_GLES
using namespace shadertesting;

extern "C" {

void GLAPIENTRY glUseProgram(GLuint program)
{
    if (GlCallCounter::current())
        countUseProgram(program);
    else
        libraryEntries().useProgram(program);
}
void GLAPIENTRY glLinkProgram(GLuint program)
{
    if (GlCallCounter::current())
        countLinkProgram(program);
    else
        libraryEntries().linkProgram(program);
}
void GLAPIENTRY glUniform1f(GLint location, GLfloat v0)
{
    if (GlCallCounter::current())
        countUniform1f(location, v0);
    else
        libraryEntries().uniform1f(location, v0);
}
void GLAPIENTRY glUniform2f(GLint location, GLfloat v0, GLfloat v1)
{
    if (GlCallCounter::current())
        countUniform2f(location, v0, v1);
    else
        libraryEntries().uniform2f(location, v0, v1);
}
void GLAPIENTRY glUniform4f(GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3)
{
    if (GlCallCounter::current())
        countUniform4f(location, v0, v1, v2, v3);
    else
        libraryEntries().uniform4f(location, v0, v1, v2, v3);
}
void GLAPIENTRY glUniform1i(GLint location, GLint v0)
{
    if (GlCallCounter::current())
        countUniform1i(location, v0);
    else
        libraryEntries().uniform1i(location, v0);
}
void GLAPIENTRY glUniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
{
    if (GlCallCounter::current())
        countUniformMatrix3fv(location, count, transpose, value);
    else
        libraryEntries().uniformMatrix3fv(location, count, transpose, value);
}
void GLAPIENTRY glEnableVertexAttribArray(GLuint index)
{
    if (GlCallCounter::current())
        countEnableVertexAttribArray(index);
    else
        libraryEntries().enableVertexAttribArray(index);
}
void GLAPIENTRY glDisableVertexAttribArray(GLuint index)
{
    if (GlCallCounter::current())
        countDisableVertexAttribArray(index);
    else
        libraryEntries().disableVertexAttribArray(index);
}

} // extern "C"
#endif
