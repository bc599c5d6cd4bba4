/*
 * Gives the table that pairs each moment's written name with its enum value.
 */
#include "economy/feedback_moments.h"

#include <string>

namespace rulo {

const std::vector<std::pair<std::string, Moment>>& MomentNames() {
  // Built on the first call and kept, so the returned reference stays valid and later calls cost
  // nothing extra.
  static const std::vector<std::pair<std::string, Moment>> names{
      {"RuloOpened", Moment::RuloOpened},       {"RuloClosed", Moment::RuloClosed},
      {"RuloRefused", Moment::RuloRefused},     {"ButtonPressed", Moment::ButtonPressed},
      {"LevelComplete", Moment::LevelComplete}, {"RevealBurst", Moment::RevealBurst},
      {"MoneyCount", Moment::MoneyCount},       {"UnlockFill", Moment::UnlockFill},
      {"Unlocked", Moment::Unlocked},
  };
  return names;
}

}  // namespace rulo
