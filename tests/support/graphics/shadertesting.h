#pragma once

#include <map>
#include <string>

// What the shader tests add to the graphics tests' helpers: a count of the
// program and uniform calls the program makes.
namespace shadertesting {

// Counts the program's calls of the OpenGL entry points that set programs
// and uniforms and switch vertex attribute arrays, by name ("glUseProgram",
// "glUniform4f", "glDisableVertexAttribArray(1)", ...), while it lives; a
// glUseProgram of the program already in use is also counted as
// "glUseProgram(redundant)".
// The entry points are the loader's own function pointers, so every call the
// program makes passes through here on the way to the driver.
class GlCallCounter
{
public:
    GlCallCounter();
    ~GlCallCounter();
    GlCallCounter(const GlCallCounter&) = delete;
    GlCallCounter& operator=(const GlCallCounter&) = delete;

    int count(const std::string& name) const;
    // All glUniform* calls together.
    int uniformCalls() const;
    void reset();

    static GlCallCounter* current();

    std::map<std::string, int> calls;
};

} // namespace shadertesting
