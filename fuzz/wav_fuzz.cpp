// Decodes arbitrary bytes as a WAV sound.
#include "fuzz_support.h"
#include "platform/media/audio.h"

// Any exception but ContentError escapes and fails the run, as does a decoded clip with impossible
// properties.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rulo::fuzz::QuietLog();
  try {
    const auto clip = rulo::DecodeWav(rulo::fuzz::Text(data, size), "fuzz.wav");
    // A sound without frames must be refused by the decoder, not returned empty.
    if (clip->channels < 1 || clip->channels > 2 || clip->sampleRate <= 0 || clip->FrameCount() == 0) __builtin_trap();
  } catch (const rulo::ContentError&) {
  }
  return 0;
}
