// Reports the start and the end of every level to the analytics facade.
#pragma once

#include "platform/base/engine.h"

namespace rulo {

class M_Korvan : public Component {
 public:
  static inline Handle<M_Korvan> II;
  static M_Korvan* I();

  std::string_view TypeName() const override { return "M_Korvan"; }

 protected:
  void OnCreated() override;

 private:
  void GameCreate();
  void GameFail();
  void GameComplete();
};

}  // namespace rulo
