#include "core/m_ab.h"

#include <algorithm>

#include "core/m_config.h"
#include "core/manager_lookup.h"
#include "platform/data/prefs.h"
#include "platform/data/scene_data.h"
#include "platform/ui/ui_event.h"

namespace rulo {
namespace {

// Only the control variant exists, so every pick stores it.
constexpr int kLastVariant = 0;

const ComponentRegistration<M_AB> kRegistration("M_AB", [](FieldTable<M_AB>& f) {
  f.AddEnum("CurrentAB", &M_AB::CurrentAB, {{"Control", AB::Control}, {"ChildCount", AB::ChildCount}});
  f.Add("ABChangeDropdown", &M_AB::ABChangeDropdown);
});

// The picker's value change, bound in the scene: {"target": {"ref": "M_AB"}, "call": "M_AB.ChangeAB"}.
const UiActionRegistration<M_AB> kChangeAB("M_AB.ChangeAB", [](M_AB& ab, float index) {
  ab.ChangeAB(static_cast<int>(index));
});

}  // namespace

M_AB* M_AB::I() { return LookUpManager(II, "M_AB", WhenMissing::ReturnNothing); }

void M_AB::OnCreated() {
  II = Handle<M_AB>(this);
  if (M_Config::IsDebugOn()) return;
  if (UiDropdown* picker = ABChangeDropdown.Get(); picker && picker->Object().Parent())
    picker->Object().Parent()->SetActive(false);
}

void M_AB::OnFirstFrame() { ABList.push_back("Control"); }

void M_AB::ChangeAB(int selectedIndex) {
  Prefs& prefs = Prefs::Current();
  prefs.DeleteAll();
  prefs.SetInt("Debug_AB", std::clamp(selectedIndex, 0, kLastVariant));
  GetEngine().Quit();
}

}  // namespace rulo
