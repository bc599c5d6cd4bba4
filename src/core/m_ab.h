// The debug-only variant picker: picking a variant wipes the saved progress, stores the variant
// and quits, so the next start plays it from scratch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/engine.h"
#include "platform/ui/ui_dropdown.h"

namespace rulo {

enum class AB : std::int32_t { Control = 0, ChildCount = 1 };

class M_AB : public Component {
 public:
  AB CurrentAB = AB::Control;
  // The picker; its parent is hidden outside debug runs. Its value change is bound to ChangeAB in the scene.
  Handle<UiDropdown> ABChangeDropdown;
  std::vector<std::string> ABList;

  static inline Handle<M_AB> II;
  static M_AB* I();

  bool IsWinAB(AB) const { return false; }
  // The picker's value changed to this entry.
  void ChangeAB(int selectedIndex);

  std::string_view TypeName() const override { return "M_AB"; }

 protected:
  void OnCreated() override;
  void OnFirstFrame() override;
};

}  // namespace rulo
