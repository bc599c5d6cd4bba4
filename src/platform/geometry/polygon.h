// Plane polygon maths behind sprite slicing: areas, cuts along a segment, ear-clipping
// triangulation, outline simplification and alpha-mask contour tracing. Polygons are closed
// rings of points without the first point repeated; "simple" means the ring does not cross itself.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/math.h"

namespace rulo::polygon {

using Ring = std::vector<Vec2>;

// Positive when the ring runs counter-clockwise.
float SignedArea(const Ring& ring);
Vec2 Centroid(const Ring& ring);
void MakeCounterClockwise(Ring& ring);
// Drops repeated points and points lying within `epsilon` of the line through their neighbours.
Ring Cleaned(const Ring& ring, float epsilon);
// The distance below which a point counts as lying on a cut line (scaled to the ring's size).
float Tolerance(const Ring& ring);
bool Contains(const Ring& ring, Vec2 point);  // even-odd rule; boundary points count either way

// The pieces of a simple counter-clockwise ring cut along the segment a-b. Each stretch of the
// line that runs through the inside is cut only when the segment covers it from boundary to
// boundary; a segment that misses, only touches a vertex or an edge, or ends inside leaves that
// stretch whole. Returns no pieces when nothing was cut; pieces run counter-clockwise.
std::vector<Ring> CutAlongSegment(const Ring& ring, Vec2 a, Vec2 b);

// Triangles of a simple counter-clockwise ring by ear clipping, as corner indices into the
// ring, each triangle counter-clockwise. A ring of n points gives n - 2 triangles.
std::vector<std::uint32_t> Triangulate(const Ring& ring);

// Douglas-Peucker on a closed ring: keeps the points that stray more than `tolerance` from the
// simplified outline.
Ring Simplify(const Ring& ring, float tolerance);

// The outer contour of the region where alpha >= threshold, by marching squares over pixel
// centres. alpha holds width x height values, row 0 at the bottom; the result is in pixel units
// (pixel (0, 0) covers [0, 1] x [0, 1]) and runs counter-clockwise. With several islands the one
// of largest area wins; holes are ignored. Empty when no pixel reaches the threshold.
Ring TraceOuterContour(const std::vector<float>& alpha, int width, int height, float threshold);

}  // namespace rulo::polygon
