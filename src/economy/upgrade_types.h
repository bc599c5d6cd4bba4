// The three purchasable upgrades and the ways an upgrade button can sell the next level.
#pragma once

namespace rulo {

enum class UpgradeType { Speed = 0, Power = 1, Asdf = 2 };

enum class UpgradeButtonStatus { UpgradeableWithMoney = 0, UpgradeableWithRW = 1, NoMoney = 2, MaxLevel = 3 };

// "Speed", "Power" or "Asdf": also the store key of the type's level.
inline const char* UpgradeTypeName(UpgradeType type) {
  switch (type) {
    case UpgradeType::Speed: return "Speed";
    case UpgradeType::Power: return "Power";
    case UpgradeType::Asdf: return "Asdf";
  }
  return "";
}

}  // namespace rulo
