// Keeps the first object that carries it across scene loads; later copies remove themselves.
#pragma once

#include "platform/base/engine.h"

namespace rulo {

class DontDestroy : public Component {
 public:
  // One per process: true once an instance has been kept.
  static inline bool created = false;

  std::string_view TypeName() const override { return "DontDestroy"; }

 protected:
  void OnCreated() override;
};

}  // namespace rulo
