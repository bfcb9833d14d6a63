#pragma once

// The script-visible program classes: ShaderProgram and PainterShaderProgram
// (whose scripts may add extra textures).
void registerShaderProgramBindings();
