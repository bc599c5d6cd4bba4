// The renderer's shader programs: sources and building them on the current context.
#pragma once

#include "app/gl/gl_api.h"
#include "app/gl/gl_write_mode.h"

#include <string>
#include <string_view>

namespace rulo::app {

// Lit or unlit triangles with a colour and a texture (a white one when the material has none).
struct MeshProgram {
  GLuint id = 0;
  GLint model = -1, viewProjection = -1, normalMatrix = -1;
  GLint color = -1, texture = -1;
  GLint lightDirection = -1, lightColor = -1, ambient = -1;
};

// A textured, tinted quad spanning a rectangle of the local XY plane.
struct SpriteProgram {
  GLuint id = 0;
  GLint modelViewProjection = -1, rect = -1, uvRect = -1, color = -1, texture = -1;
};

// What a material's fragments need: a texture fetch (white when the material has none), the light.
struct MeshShading {
  bool textured = true;
  bool lit = true;
};

// These return a program with id 0 and set `error` to one line when the driver rejects a shader. The
// counting programs keep the vertex stage (and its uniforms) and count each fragment instead of shading it.
MeshProgram BuildMeshProgram(std::string& error, MeshShading shading = {});
MeshProgram BuildMeshCountingProgram(std::string& error);
SpriteProgram BuildSpriteProgram(std::string& error, WriteMode mode = WriteMode::Picture);
// The overdraw view's fragment shader, for any vertex stage.
const char* CountingFragmentSource();
// A program from two sources; 0 with `error` set to one line (naming `name`) when the driver rejects it.
GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, const char* name, std::string& error);
// The shaders are written in GLSL 330 core; WebGL2 takes the same text as GLSL 300 es with default
// precisions. The browser build compiles every shader through this.
std::string ShaderSourceForEs(std::string_view source);

}  // namespace rulo::app
