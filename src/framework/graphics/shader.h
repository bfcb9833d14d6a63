#pragma once

#include <framework/stdext/shared_object.h>
#include <framework/stdext/types.h>

#include <string>

class Shader;
typedef stdext::shared_object_ptr<Shader> ShaderPtr;

// One compiled vertex or fragment shader. The program that attaches it keeps
// it alive for as long as the program lives.
class Shader : public stdext::shared_object
{
public:
    enum ShaderType { Vertex = 0, Fragment = 1 };

    explicit Shader(ShaderType shaderType);
    ~Shader() override;
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // The sources carry GLES precision qualifiers; a prefix defines them away
    // so that desktop OpenGL compiles the same text.
    bool compileSourceCode(const std::string& sourceCode);
    // A plain read through the resource manager (shader files are never
    // enciphered); a file that cannot be read is logged and gives false.
    bool compileSourceFile(const std::string& sourceFile);
    std::string log();

    uint getShaderId() const { return m_shaderId; }
    ShaderType getShaderType() const { return m_shaderType; }

    // What every shader source is prefixed with before it is compiled.
    static const char* sourcePrefix();

private:
    uint m_shaderId = 0;
    ShaderType m_shaderType;
};
