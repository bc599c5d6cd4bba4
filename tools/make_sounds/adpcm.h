// IMA ADPCM WAV files (4 bits a sample, a quarter of 16-bit PCM), which the game's WAV loader reads through SDL:
// the music is long, and the browser fetches every byte of it.
#pragma once

#include <string>

#include "platform/media/audio.h"

namespace sounds {

// Blocks of 476 bytes hold 945 samples, and 945 divides the music's 26 bars at 22.05 kHz: the file ends on a
// whole block, so nothing pads the loop (the loader decodes a padded last block whole, fact chunk or not).
inline constexpr int kAdpcmBlockBytes = 476;
inline constexpr int kAdpcmSamplesPerBlock = (kAdpcmBlockBytes - 4) * 2 + 1;

// Writes a mono clip of whole blocks as IMA ADPCM. Throws for a clip that does not fill its last block, and on a
// write error.
void SaveImaAdpcmWav(const rulo::AudioClip& clip, const std::string& path);

}  // namespace sounds
