#pragma once

#include "shader.h"

#include <framework/luaengine/luaobject.h>

#include <array>
#include <string>
#include <vector>

class Matrix3;
class ShaderProgram;
typedef stdext::shared_object_ptr<ShaderProgram> ShaderProgramPtr;

// A linked program and a table of uniform locations indexed by slot, so that
// callers upload by slot number instead of looking names up at every draw.
// One program is in use at a time, process-wide; binding the one already in
// use costs nothing.
class ShaderProgram : public LuaObject
{
public:
    enum { MAX_UNIFORM_LOCATIONS = 30 };

    ShaderProgram();
    ~ShaderProgram() override;

    bool addShader(const ShaderPtr& shader);
    bool addShaderFromSourceCode(Shader::ShaderType shaderType, const std::string& sourceCode);
    bool addShaderFromSourceFile(Shader::ShaderType shaderType, const std::string& sourceFile);
    void removeShader(const ShaderPtr& shader);
    void removeAllShaders();
    virtual bool link();
    bool bind();
    // No program in use, whichever was.
    static void release();
    std::string log();

    // Effective at the next link.
    void bindAttributeLocation(int location, const char* name);
    // The location OpenGL gives the name, -1 when the program has no such
    // active uniform. Only a linked program has locations.
    int getUniformLocation(const char* name);
    // Stores the name's location in the slot.
    void bindUniformLocation(int slot, const char* name);

    // Uploads to the slot's location on the program the caller has bound; a
    // slot without a location (-1) is ignored by OpenGL.
    void setUniformValue(int slot, float value);
    void setUniformValue(int slot, float x, float y);
    void setUniformValue(int slot, float x, float y, float z, float w);
    void setUniformValue(int slot, int value);
    void setUniformValue(int slot, const Matrix3& matrix);
    // By name: a look-up per call, for the few uniforms set from outside
    // the slot table.
    void setUniformValue(const char* name, float value);
    void setUniformValue(const char* name, float x, float y);
    void setUniformValue(const char* name, float x, float y, float z, float w);
    void setUniformValue(const char* name, int value);

    bool isLinked() const { return m_linked; }
    uint getProgramId() const { return m_programId; }
    // The location held in the slot; -1 for an empty slot or one out of range.
    int getUniformSlot(int slot) const;
    const std::vector<ShaderPtr>& getShaders() const { return m_shaders; }
    // The program last put in use through this layer; 0 when none.
    static uint getCurrentProgram() { return s_currentProgram; }

private:
    bool m_linked = false;
    uint m_programId = 0;
    std::vector<ShaderPtr> m_shaders;
    std::array<int, MAX_UNIFORM_LOCATIONS> m_uniformLocations;

    static uint s_currentProgram;
};
