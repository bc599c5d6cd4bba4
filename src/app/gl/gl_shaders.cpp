/*
 * Holds the GLSL of the mesh and sprite programs and turns it into linked programs with their
 * uniform locations looked up. Each Build function picks a vertex and a fragment source for
 * Link(), which compiles both through Compile(). A compile or link failure sets `error` and comes
 * back as program id 0, so callers test the id. Under Emscripten, Compile() first rewrites the
 * sources for OpenGL ES. Building needs a current context.
 */
#include "app/gl/gl_shaders.h"

#include <vector>

namespace rulo::app {
namespace {

// Attribute locations 0, 1 and 2 match the layout GlResourceCache::Mesh() sets up. The version
// line has to open the string in exactly this spelling, or ShaderSourceForEs() leaves the source
// as it is.
constexpr const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
out vec2 vUv;
void main() {
  vNormal = uNormalMatrix * aNormal;
  vUv = aUv;
  gl_Position = uViewProjection * uModel * vec4(aPosition, 1.0);
}
)";

// Lambert from one directional light plus ambient; back faces of double-sided materials face the viewer.
// Each material kind gets its own build (TEXTURED, LIT defined or not), so that a fragment of an untextured
// or unlit material pays for no texture fetch and no lighting: with a software rasteriser, shading is the frame.
constexpr const char* kMeshFragmentBody = R"(in vec3 vNormal;
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 fragColor;
void main() {
#ifdef TEXTURED
  vec4 albedo = texture(uTexture, vUv) * uColor;
#else
  vec4 albedo = uColor;
#endif
#ifdef LIT
  vec3 n = length(vNormal) > 1e-6 ? normalize(vNormal) : vec3(0.0, 0.0, 1.0);
  if (!gl_FrontFacing) n = -n;
  float diffuse = max(dot(n, -uLightDirection), 0.0);
  albedo.rgb *= uAmbient + uLightColor * diffuse;
#endif
  fragColor = albedo;
}
)";

// The rectangles hold origin in xy and size in zw: with uRect (-1, -0.5, 2, 1), corner (0, 0)
// lands at (-1, -0.5) and corner (1, 1) at (1, 0.5).
constexpr const char* kSpriteVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
uniform mat4 uModelViewProjection;
uniform vec4 uRect;
uniform vec4 uUvRect;
out vec2 vUv;
void main() {
  vUv = uUvRect.xy + aCorner * uUvRect.zw;
  gl_Position = uModelViewProjection * vec4(uRect.xy + aCorner * uRect.zw, 0.0, 1.0);
}
)";

constexpr const char* kSpriteFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * uColor; }
)";

// The overdraw view's fragment: one step of red per write, summed by additive blending.
constexpr const char* kCountFragment = R"(#version 330 core
out vec4 fragColor;
void main() { fragColor = vec4(1.0 / 255.0, 0.0, 0.0, 0.0); }
)";

// Call it before the object is deleted. The reported length includes the ending zero and is 0 when
// there is no log, hence a buffer of at least one char.
std::string InfoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  isProgram ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  isProgram ? glGetProgramInfoLog(object, length, nullptr, text.data())
            : glGetShaderInfoLog(object, length, nullptr, text.data());
  std::string log(text.data());
  for (char& c : log)
    if (c == '\n') c = ' ';  // keep the message on one line
  return log;
}

GLuint Compile(GLenum kind, const char* source, const char* name, std::string& error) {
  const GLuint shader = glCreateShader(kind);
#if defined(__EMSCRIPTEN__)
  // `text` must live until glShaderSource() has copied it, since sourceText points into it.
  const std::string text = ShaderSourceForEs(source);
  const char* sourceText = text.c_str();
#else
  const char* sourceText = source;
#endif
  glShaderSource(shader, 1, &sourceText, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    error = std::string("the OpenGL driver rejects the ") + name + " shader: " + InfoLog(shader, false);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint Link(const char* vertexSource, const char* fragmentSource, const char* name, std::string& error) {
  const GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource, name, error);
  if (!vertex) return 0;
  const GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource, name, error);
  if (!fragment) {
    glDeleteShader(vertex);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // Attached shaders are only marked for deletion here and go when the program does, so nothing
  // later has to free them.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    error = std::string("the OpenGL driver cannot link the ") + name + " program: " + InfoLog(program, true);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// A uniform that the build lacks or the driver dropped gets location -1, which glUniform calls
// ignore, so the same setting code can serve each mesh program.
MeshProgram WithLocations(MeshProgram p) {
  p.model = glGetUniformLocation(p.id, "uModel");
  p.viewProjection = glGetUniformLocation(p.id, "uViewProjection");
  p.normalMatrix = glGetUniformLocation(p.id, "uNormalMatrix");
  p.color = glGetUniformLocation(p.id, "uColor");
  p.texture = glGetUniformLocation(p.id, "uTexture");
  p.lightDirection = glGetUniformLocation(p.id, "uLightDirection");
  p.lightColor = glGetUniformLocation(p.id, "uLightColor");
  p.ambient = glGetUniformLocation(p.id, "uAmbient");
  return p;
}

}  // namespace

std::string ShaderSourceForEs(std::string_view source) {
  // A source with any other opening is returned unchanged. ES fragment shaders have no default
  // float precision, so the new header has to set one.
  constexpr std::string_view kDesktop = "#version 330 core\n";
  if (source.substr(0, kDesktop.size()) != kDesktop) return std::string(source);
  return "#version 300 es\nprecision highp float;\nprecision highp int;\n" + std::string(source.substr(kDesktop.size()));
}

GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, const char* name, std::string& error) {
  return Link(vertexSource, fragmentSource, name, error);
}

// It reads no inputs, so it links with other vertex shaders too. Three additive writes to a
// cleared 8-bit target leave red at 3.
const char* CountingFragmentSource() { return kCountFragment; }

MeshProgram BuildMeshProgram(std::string& error, MeshShading shading) {
  // The version line must come first and the defines before the body that tests them, which is why
  // the body carries no version line.
  std::string fragment = "#version 330 core\n";
  if (shading.textured) fragment += "#define TEXTURED\n";
  // With ambient 0.2, light colour 0.8 and the light 60 degrees off the normal, LIT scales the
  // colour by 0.2 + 0.8 * 0.5 = 0.6.
  if (shading.lit) fragment += "#define LIT\n";
  fragment += kMeshFragmentBody;
  MeshProgram p;
  p.id = Link(kMeshVertex, fragment.c_str(), "mesh", error);
  return p.id ? WithLocations(p) : p;
}

MeshProgram BuildMeshCountingProgram(std::string& error) {
  MeshProgram p;
  // Sharing the mesh vertex shader puts the counted fragments where the drawn ones fall. One
  // program covers textured and lit kinds alike, as the fragment uses neither.
  p.id = Link(kMeshVertex, kCountFragment, "mesh counting", error);
  return p.id ? WithLocations(p) : p;
}

SpriteProgram BuildSpriteProgram(std::string& error, WriteMode mode) {
  SpriteProgram p;
  p.id = mode == WriteMode::Count ? Link(kSpriteVertex, kCountFragment, "sprite counting", error)
                                  : Link(kSpriteVertex, kSpriteFragment, "sprite", error);
  if (!p.id) return p;
  p.modelViewProjection = glGetUniformLocation(p.id, "uModelViewProjection");
  p.rect = glGetUniformLocation(p.id, "uRect");
  p.uvRect = glGetUniformLocation(p.id, "uUvRect");
  p.color = glGetUniformLocation(p.id, "uColor");
  p.texture = glGetUniformLocation(p.id, "uTexture");
  return p;
}

}  // namespace rulo::app
