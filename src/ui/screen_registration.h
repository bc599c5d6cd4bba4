// Registering a screen class for scene data: every screen reads the base's template settings.
//   const ComponentRegistration<MyScreen> kRegistration("MyScreen", DescribeScreen<MyScreen>);
#pragma once

#include "platform/data/scene_data.h"
#include "ui/screen_ui.h"

namespace rulo {

template <class T>
void DescribeScreen(FieldTable<T>& f) {
  f.Add("keepCached", &ScreenUI::keepCached);
  f.Add("overrideManagedSorting", &ScreenUI::overrideManagedSorting);
  f.Add("overrideSortValue", &ScreenUI::overrideSortValue);
}

}  // namespace rulo
