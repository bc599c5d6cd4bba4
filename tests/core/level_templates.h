// Level templates made in code: a root with Level and RuloControl, named after the template.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/data/scene_data.h"

namespace rulo::testing {

inline std::shared_ptr<Template> LevelTemplate(const std::string& name) {
  ObjectNode root;
  root.name = name;
  for (const char* type : {"Level", "RuloControl"}) root.components.push_back({FindComponentType(type), {}});
  return std::make_shared<Template>("levels/" + name + ".json", root);
}

inline std::vector<std::shared_ptr<Template>> LevelTemplates(int count) {
  std::vector<std::shared_ptr<Template>> list;
  for (int i = 0; i < count; ++i) list.push_back(LevelTemplate("Level_" + std::to_string(i)));
  return list;
}

}  // namespace rulo::testing
