/*
 * Keeps on/off settings in the store and raises Changed only when the value read back differs.
 */
#include "core/settings.h"

#include "platform/data/prefs.h"

namespace rulo {

bool OnOffSetting::IsOn() const { return Prefs::Current().GetInt(key_, defaultOn_ ? 1 : 0) == 1; }

void OnOffSetting::Set(bool on) {
  const bool before = IsOn();
  Prefs::Current().SetInt(key_, on ? 1 : 0);
  if (IsOn() != before) Changed.Raise(IsOn());
}

}  // namespace rulo
