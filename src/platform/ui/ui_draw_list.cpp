/*
 * Appends triangles to one vertex array and splits it into batches of consecutive vertices, so
 * draw order is call order.
 */
#include "platform/ui/ui_draw_list.h"

namespace rulo {

void UiDrawList::Begin(UiBatchKind kind, const std::shared_ptr<Texture>& texture) {
  if (!batches.empty() && batches.back().kind == kind && batches.back().texture == texture) return;
  // Drops a batch that got no triangles before the kind or texture changed.
  if (!batches.empty() && batches.back().count == 0) batches.pop_back();
  batches.push_back({kind, texture, static_cast<std::uint32_t>(vertices.size()), 0});
}

void UiDrawList::Triangle(const UiVertex& a, const UiVertex& b, const UiVertex& c) {
  // Triangles sent before any Begin go into an untextured image batch.
  if (batches.empty()) Begin(UiBatchKind::Image, nullptr);
  vertices.push_back(a);
  vertices.push_back(b);
  vertices.push_back(c);
  batches.back().count += 3;
}

void UiDrawList::Quad(const UiVertex& a, const UiVertex& b, const UiVertex& c, const UiVertex& d) {
  Triangle(a, b, c);
  Triangle(a, c, d);
}

}  // namespace rulo
