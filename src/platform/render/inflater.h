// Deflate data inflated a piece at a time: the caller asks for the next n bytes and the inflater reads only as
// much compressed data as they take. It holds a 32 KiB window of what it gave and its code tables, never the
// whole output, so a picture can be inflated row by row whatever its size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>

namespace rulo {

// Damaged compressed data: what is wrong with it ("a distance past the start of the data").
struct InflateError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Inflater {
 public:
  // The compressed bytes piece by piece; an empty piece when there are no more.
  using Source = std::function<std::string_view()>;
  enum class Wrapper { Zlib, None };  // a zlib stream (two header bytes first) or bare deflate blocks

  Inflater(Source source, Wrapper wrapper);

  // Fills `out` with the next `size` bytes; how many there were, fewer only where the data ends with its last
  // block. Throws InflateError when the data is damaged or runs out before its last block ends.
  std::size_t Read(unsigned char* out, std::size_t size);

  // What an inflater holds beside the bytes it gives: its window, code tables and input bits.
  static constexpr std::size_t kWorkingBytes();

 private:
  static constexpr int kWindowBits = 15;
  static constexpr std::size_t kWindowSize = std::size_t{1} << kWindowBits;
  static constexpr int kFastBits = 10;
  static constexpr int kMaxCodeBits = 15;

  // A canonical Huffman code: a table for codes up to kFastBits long, and the counts and symbols in code
  // order for the longer ones.
  struct Code {
    std::array<std::uint16_t, std::size_t{1} << kFastBits> fast{};  // (length << 9) | symbol; 0 for none
    std::array<std::uint16_t, kMaxCodeBits + 1> counts{};
    std::array<std::uint16_t, 320> symbols{};
  };
  static void Build(Code& code, const std::uint8_t* lengths, int count);
  int Decode(const Code& code);

  enum class State { Header, BlockStart, Stored, Coded, Done };

  void Refill();
  bool Fetch();  // the next piece of input; false at the end
  std::uint32_t Bits(int count);
  void ReadZlibHeader();
  void StartBlock();
  void ReadDynamicCodes();
  void ReadFixedCodes();
  std::size_t CopyStored(unsigned char* out, std::size_t size);
  std::size_t CopyMatch(unsigned char* out, std::size_t size);
  void Put(unsigned char* out, unsigned char byte) {
    *out = byte;
    window_[written_++ & (kWindowSize - 1)] = byte;
  }

  Source source_;
  std::string_view piece_;
  std::size_t pieceAt_ = 0;
  bool sourceEnded_ = false;
  std::uint64_t bits_ = 0;
  int bitCount_ = 0;

  State state_;
  bool lastBlock_ = false;
  std::uint32_t storedLeft_ = 0;
  std::uint32_t matchLeft_ = 0;
  std::uint32_t matchDistance_ = 0;
  std::uint64_t written_ = 0;
  std::array<unsigned char, kWindowSize> window_{};
  Code lengths_;
  Code distances_;
};

constexpr std::size_t Inflater::kWorkingBytes() { return sizeof(Inflater); }

}  // namespace rulo
