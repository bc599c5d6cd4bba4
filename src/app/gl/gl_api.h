// The GL entry points the renderer calls: OpenGL 3.3 core through libepoxy on the desktop, WebGL2
// (OpenGL ES 3.0) in the browser. Both offer every call and enum the renderer uses.
#pragma once

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
