// Opens arbitrary bytes as the settings store, then reads and writes it the way the game does.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fuzz_support.h"
#include "platform/data/prefs.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rulo::fuzz::QuietLog();
  // In memory when the machine has a RAM folder: the store syncs its writes.
  static const fs::path dir =
      (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
      ("rulo-store-fuzz-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    std::ofstream out(dir / "settings.db", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  {
    auto prefs = rulo::Prefs::Open(dir.string());
    const int level = prefs->GetInt("LevelNumber");
    prefs->SetInt("LevelNumber", level == 2147483647 ? level : level + 1);
    prefs->SetInt("LevelNumberFake", 3);
    prefs->DeleteKey("IsHapticActive");
    if (prefs->GetInt("LevelNumberFake") != 3) __builtin_trap();
  }
  // A reopened store keeps what was written, whatever it was made from.
  auto again = rulo::Prefs::Open(dir.string());
  if (again->IsPersistent() && again->GetInt("LevelNumberFake") != 3) __builtin_trap();
  return 0;
}
