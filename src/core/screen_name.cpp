/*
 * Copies the parent object's name into a label once, on the first frame; a later rename does not
 * show.
 */
#include "core/screen_name.h"

#include "platform/data/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<ScreenName> kRegistration("ScreenName", [](FieldTable<ScreenName>& f) {
  f.Add("ScrenNameText", &ScreenName::ScrenNameText);
});

}  // namespace

void ScreenName::OnFirstFrame() {
  UiLabel* label = ScrenNameText.Get();
  const GameObject* parent = Object().Parent();
  // Without a label or a parent the text stays as authored.
  if (label && parent) label->SetText(parent->Name());
}

}  // namespace rulo
