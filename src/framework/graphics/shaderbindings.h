#pragma once

// The script-visible program classes: ShaderProgram and PainterShaderProgram
// (whose scripts may add extra textures). The client, which hands programs
// to scripts, registers them before its shader manager.
void registerShaderProgramClasses();
