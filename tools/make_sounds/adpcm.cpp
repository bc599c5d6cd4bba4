/*
 * Turns a mono 16-bit clip into an IMA ADPCM WAV file, built whole in memory before it is written.
 * The clip is checked, then cut into blocks: each opens with one plain sample and the step index,
 * and its other samples become four-bit codes, two to a byte. The encoder's state passes from one
 * sample to the next, so samples must be coded in order. The headers follow the coding because
 * they state the size of its result.
 */
#include "adpcm.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace sounds {
namespace {

constexpr int kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by a code's three magnitude bits: 0 to 3 move one place down the step table, 4 to 7 move
// two to eight places up, so the step grows faster than it shrinks.
constexpr int kIndexTable[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// The encoder runs the decoder's own arithmetic, so its prediction never drifts from what is heard.
struct Encoder {
  int predictor = 0;
  int index = 0;
  // Codes the gap to the prediction as a sign bit and three bits worth a step, a half and a
  // quarter. With step 16 (index 8), predictor 0 and sample 30, all three bits are set, delta is 2
  // + 16 + 8 + 4 = 30, and the index moves to 16, a step of 34.
  std::uint8_t Encode(int sample) {
    const int step = kStepTable[index];
    int diff = sample - predictor;
    std::uint8_t nibble = 0;
    if (diff < 0) {
      nibble = 8;
      diff = -diff;
    }
    int delta = step >> 3;
    if (diff >= step) nibble |= 4, diff -= step, delta += step;
    if (diff >= step >> 1) nibble |= 2, diff -= step >> 1, delta += step >> 1;
    if (diff >= step >> 2) nibble |= 1, delta += step >> 2;
    predictor = std::clamp(nibble & 8 ? predictor - delta : predictor + delta, -32768, 32767);
    index = std::clamp(index + kIndexTable[nibble & 7], 0, 88);
    return nibble;
  }
};

// Low byte first; a negative sample goes out in two's complement, so -2 becomes fe ff.
void Put16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xff));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xff));
}
void PutTag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

void SaveImaAdpcmWav(const rulo::AudioClip& clip, const std::string& path) {
  if (clip.channels != 1) throw std::runtime_error(path + ": the ADPCM writer takes mono clips");
  constexpr int kSamplesPerBlock = kAdpcmSamplesPerBlock;
  const std::vector<std::int16_t>& s = clip.samples;
  // Zero divides evenly into blocks, so an empty clip needs its own test. Both checks run before
  // the file is opened, so a refused clip leaves an existing file untouched.
  if (s.empty() || s.size() % kSamplesPerBlock)
    throw std::runtime_error(path + ": " + std::to_string(s.size()) + " samples are not whole blocks of " +
                             std::to_string(kSamplesPerBlock));
  std::vector<std::uint8_t> data;
  Encoder encoder;
  for (std::size_t at = 0; at < s.size(); at += kSamplesPerBlock) {
    // Each block starts from an exact sample and the step the encoder has reached.
    const auto sample = [&](std::size_t i) { return i < s.size() ? static_cast<int>(s[i]) : 0; };
    encoder.predictor = sample(at);
    Put16(data, encoder.predictor);
    data.push_back(static_cast<std::uint8_t>(encoder.index));
    data.push_back(0);
    for (std::size_t i = at + 1; i < at + kSamplesPerBlock; i += 2) {
      const std::uint8_t low = encoder.Encode(sample(i));
      const std::uint8_t high = encoder.Encode(sample(i + 1));
      // The earlier sample takes the low half of the byte. A block's 944 codes fill 472 bytes, 476
      // with its header.
      data.push_back(static_cast<std::uint8_t>(low | (high << 4)));
    }
  }
  std::vector<std::uint8_t> file;
  PutTag(file, "RIFF");
  Put32(file, 0);  // filled in below
  PutTag(file, "WAVE");
  PutTag(file, "fmt ");
  // 16 common bytes, then two for the extension's length and two for the samples per block.
  Put32(file, 20);
  Put16(file, 0x11);  // IMA ADPCM
  Put16(file, 1);
  Put32(file, static_cast<std::uint32_t>(clip.sampleRate));
  Put32(file, static_cast<std::uint32_t>(static_cast<long long>(clip.sampleRate) * kAdpcmBlockBytes / kSamplesPerBlock));
  Put16(file, kAdpcmBlockBytes);
  Put16(file, 4);
  Put16(file, 2);
  Put16(file, kSamplesPerBlock);
  PutTag(file, "fact");
  Put32(file, 4);
  Put32(file, static_cast<std::uint32_t>(s.size()));
  PutTag(file, "data");
  Put32(file, static_cast<std::uint32_t>(data.size()));
  file.insert(file.end(), data.begin(), data.end());
  // The RIFF size leaves out its own tag and size field, 8 bytes together.
  const std::uint32_t riff = static_cast<std::uint32_t>(file.size() - 8);
  for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<std::uint8_t>((riff >> (8 * i)) & 0xff);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // Closing flushes the buffer, so the test below also catches a failure in the last write.
  out.close();
  if (!out) throw std::runtime_error(path + ": cannot write");
}

}  // namespace sounds
