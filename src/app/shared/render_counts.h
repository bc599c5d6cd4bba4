// What the renderer did since it started: draws, state changes and bytes sent to the GPU. The
// frame profile keeps each frame's share (the difference of two readings).
#pragma once

#include <cstdint>

namespace rulo::app {

struct RenderCounts {
  std::uint64_t drawCalls = 0;
  std::uint64_t triangles = 0;
  std::uint64_t programBinds = 0;
  std::uint64_t textureBinds = 0;
  // Bytes uploaded: mesh vertices and indices, texture pixels (the glyph atlas too), the UI's vertices.
  std::uint64_t meshBytes = 0;
  std::uint64_t textureBytes = 0;
  std::uint64_t uiBytes = 0;
  double uiSeconds = 0;  // laying out and drawing the UI, part of the render phase

  RenderCounts& operator+=(const RenderCounts& o) {
    drawCalls += o.drawCalls;
    triangles += o.triangles;
    programBinds += o.programBinds;
    textureBinds += o.textureBinds;
    meshBytes += o.meshBytes;
    textureBytes += o.textureBytes;
    uiBytes += o.uiBytes;
    uiSeconds += o.uiSeconds;
    return *this;
  }
  RenderCounts operator-(const RenderCounts& o) const {
    RenderCounts d;
    d.drawCalls = drawCalls - o.drawCalls;
    d.triangles = triangles - o.triangles;
    d.programBinds = programBinds - o.programBinds;
    d.textureBinds = textureBinds - o.textureBinds;
    d.meshBytes = meshBytes - o.meshBytes;
    d.textureBytes = textureBytes - o.textureBytes;
    d.uiBytes = uiBytes - o.uiBytes;
    d.uiSeconds = uiSeconds - o.uiSeconds;
    return d;
  }
};

}  // namespace rulo::app
