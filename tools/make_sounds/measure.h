// Level measurements of a clip: its peak, its RMS and its loudness (K-weighted, gated, in LUFS).
#pragma once

#include "platform/media/audio.h"

namespace sounds {

struct Levels {
  double peakDb;      // dBFS of the largest sample
  double rmsDb;       // dBFS of the root mean square over the whole clip
  double loudnessLufs;  // K-weighted, 400 ms blocks with 75 % overlap, absolute and relative gates;
                        // a clip shorter than one block is measured as one block
};

Levels Measure(const rulo::AudioClip& clip);

// The share of the clip's energy above `hz` (a fourth-order Butterworth high pass), 0 to 1.
double ShareAbove(const rulo::AudioClip& clip, double hz);

}  // namespace sounds
