// What every clip of make_sounds is made of: samples as floats in -1..1, envelopes, notes, and the
// step that turns a float signal into a normalised 16-bit clip.
#pragma once

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "platform/media/audio.h"

namespace sounds {

constexpr int kRate = 44100;
constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
// Every clip peaks here: loud, with headroom, never clipped.
constexpr float kPeak = 0.7079f;  // -3 dBFS

inline float Attack(float t, float seconds) { return t < seconds ? t / seconds : 1.0f; }

// Equal-tempered pitch of a MIDI note number (69 = A4 = 440 Hz).
inline float NoteHz(int midi) { return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f); }

// A signal as a function of time in seconds, sampled at rate, faded out over its last 5 ms so that it
// ends at silence.
std::vector<float> Sample(float seconds, const std::function<float(float)>& wave, int rate = kRate);

// Scales the signal so that its peak is kPeak (times gain) and turns it into a clip.
rulo::AudioClip Normalised(const std::string& name, const std::vector<float>& signal, int rate = kRate, float gain = 1);

// The game's sound effects.
std::vector<rulo::AudioClip> EffectClips();
// The music: the track as a float signal at MusicRate() (its loudness is set by the caller), and the four-bar
// loop it replaced, normalised as it shipped, the reference for that loudness.
std::vector<float> MusicTrack();
int MusicRate();
rulo::AudioClip FourBarLoop();

}  // namespace sounds
