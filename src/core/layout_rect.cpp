/*
 * Registers LayoutRect by its type name so that scene data can set its Size.
 */
#include "core/layout_rect.h"

#include "platform/data/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<LayoutRect> kRegistration("LayoutRect", [](FieldTable<LayoutRect>& f) {
  f.Add("Size", &LayoutRect::Size);
});

}  // namespace
}  // namespace rulo
