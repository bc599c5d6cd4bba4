/*
 * Decodes a deflate stream as a resumable state machine. Read loops until the caller's buffer is
 * full or the last block has ended: it finishes a pending match first, then acts on the state,
 * which StartBlock sets from each block header. Compressed bytes pass from the source through
 * Fetch and Refill into a bit buffer that Bits and Decode consume. Each byte given out also goes
 * into the circular window, and written_ counts them, so that later matches can copy from it. A
 * Read may stop inside a match or block and the next one carries on there.
 */
#include "platform/render/inflater.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace rulo {

namespace {

// Indexed by symbol minus 257; the extra bits are added to the base. Symbol 266 has index 9, base
// 13 and one extra bit, so it means 13 or 14 bytes.
constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                             193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block lists the lengths of its code-length code.
constexpr std::uint8_t kLengthCodeOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr int kEndOfBlock = 256;
constexpr int kLiteralCodes = 286;  // 286 and 287 have codes but no meaning
constexpr int kDistanceCodes = 30;

// Huffman codes arrive highest bit first while the bit buffer is read from its lowest bit, so
// table indexes need the code mirrored: 110 becomes 011.
std::uint32_t Reversed(std::uint32_t code, int length) {
  std::uint32_t out = 0;
  for (int i = 0; i < length; ++i, code >>= 1) out = (out << 1) | (code & 1);
  return out;
}

}  // namespace

Inflater::Inflater(Source source, Wrapper wrapper)
    : source_(std::move(source)), state_(wrapper == Wrapper::Zlib ? State::Header : State::BlockStart) {}

// Replaces the current piece, so call it only once that piece is used up. The first empty piece
// ends the input for good, and the source is not called again.
bool Inflater::Fetch() {
  while (!sourceEnded_) {
    piece_ = source_();
    pieceAt_ = 0;
    if (piece_.empty()) sourceEnded_ = true;
    else return true;
  }
  return false;
}

// As many whole bytes into the bit buffer as fit and there are.
void Inflater::Refill() {
  // At 56 bits one more byte still fits the 64-bit buffer; above that its top bits would be lost.
  // Running out of input is no error here, since Bits decides whether enough is left.
  while (bitCount_ <= 56) {
    if (pieceAt_ == piece_.size() && !Fetch()) return;
    bits_ |= std::uint64_t{static_cast<unsigned char>(piece_[pieceAt_++])} << bitCount_;
    bitCount_ += 8;
  }
}

// A count of 0 is valid and gives 0, which the codes without extra bits rely on.
std::uint32_t Inflater::Bits(int count) {
  if (bitCount_ < count) Refill();
  if (bitCount_ < count) throw InflateError("the data ends before its last block");
  const auto value = static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << count) - 1));
  bits_ >>= count;
  bitCount_ -= count;
  return value;
}

void Inflater::ReadZlibHeader() {
  const std::uint32_t method = Bits(8), flags = Bits(8);
  // The two bytes, taken as one big-endian number, must be a multiple of 31: 120 and 156 give
  // 30876, which is 31 * 996.
  if ((method * 256 + flags) % 31 != 0) throw InflateError("a zlib header whose check fails");
  if ((method & 15) != 8) throw InflateError("a compression method other than deflate");
  if (flags & 32) throw InflateError("a preset dictionary");
}

// Lengths that claim more codes than their bit counts hold are damaged; too few are allowed, as other
// decoders allow them, and only a symbol read where no code is fails.
void Inflater::Build(Code& code, const std::uint8_t* lengths, int count) {
  code.fast.fill(0);
  code.counts.fill(0);
  for (int s = 0; s < count; ++s) ++code.counts[lengths[s]];
  code.counts[0] = 0;
  int left = 1;
  for (int length = 1; length <= kMaxCodeBits; ++length) {
    // Counts the codes still free at this length; each free one splits in two at the next. Three
    // codes of length 1 leave 2 - 3 = -1 and are refused.
    left = (left << 1) - code.counts[length];
    if (left < 0) throw InflateError("a Huffman code with more codes than its lengths allow");
  }
  // Two entries more than the longest length, because the loop writes at length + 1, which reaches
  // 16.
  std::array<std::uint16_t, kMaxCodeBits + 2> offsets{};
  std::array<std::uint32_t, kMaxCodeBits + 2> next{};
  for (int length = 1; length <= kMaxCodeBits; ++length) {
    offsets[length + 1] = static_cast<std::uint16_t>(offsets[length] + code.counts[length]);
    // The first code of the next length. Lengths 1, 2, 2 give the codes 0, 10 and 11.
    next[length + 1] = (next[length] + code.counts[length]) << 1;
  }
  for (int s = 0; s < count; ++s) {
    const int length = lengths[s];
    if (!length) continue;
    code.symbols[offsets[length]++] = static_cast<std::uint16_t>(s);
    const std::uint32_t value = next[length]++;
    if (length > kFastBits) continue;
    const std::uint16_t entry = static_cast<std::uint16_t>((length << 9) | s);
    // Every index whose low bits are this code gets the entry, whatever bits follow. A 3-bit code
    // fills every eighth slot, 128 of the 1024.
    for (std::uint32_t at = Reversed(value, length); at < code.fast.size(); at += std::uint32_t{1} << length)
      code.fast[at] = entry;
  }
}

int Inflater::Decode(const Code& code) {
  if (bitCount_ < kMaxCodeBits) Refill();
  const std::uint16_t entry = code.fast[bits_ & ((1u << kFastBits) - 1)];
  // Near the end of the input the missing bits read as zeros and can match an entry longer than
  // what is left; the slow path then throws through Bits.
  if (entry && (entry >> 9) <= bitCount_) {
    bits_ >>= entry >> 9;
    bitCount_ -= entry >> 9;
    return entry & 511;
  }
  // A longer code, read a bit at a time in code order.
  int value = 0, first = 0, index = 0;
  // Here first is the lowest code of this length and index its place in symbols. For lengths 1, 2,
  // 2 and the bits 11, the second round has value 3, first 2 and index 1, so it picks symbols[2].
  for (int length = 1; length <= kMaxCodeBits; ++length) {
    value |= static_cast<int>(Bits(1));
    const int count = code.counts[length];
    if (value - first < count) return code.symbols[index + value - first];
    index += count;
    first = (first + count) << 1;
    value <<= 1;
  }
  throw InflateError("a bit sequence that is no Huffman code");
}

void Inflater::ReadFixedCodes() {
  std::uint8_t lengths[288 + 32];
  std::fill(lengths, lengths + 144, 8);
  std::fill(lengths + 144, lengths + 256, 9);
  std::fill(lengths + 256, lengths + 280, 7);
  std::fill(lengths + 280, lengths + 288, 8);
  // The distance lengths sit behind the 288 literal ones. All 32 get a code, though Read refuses
  // the last two.
  std::fill(lengths + 288, lengths + 320, 5);
  Build(lengths_, lengths, 288);
  Build(distances_, lengths + 288, 32);
}

void Inflater::ReadDynamicCodes() {
  const int literals = static_cast<int>(Bits(5)) + 257, distances = static_cast<int>(Bits(5)) + 1;
  const int lengthCodes = static_cast<int>(Bits(4)) + 4;
  std::uint8_t lengthLengths[19] = {};
  for (int i = 0; i < lengthCodes; ++i) lengthLengths[kLengthCodeOrder[i]] = static_cast<std::uint8_t>(Bits(3));
  Code lengthCode;
  Build(lengthCode, lengthLengths, 19);
  std::uint8_t lengths[288 + 32] = {};
  const int total = literals + distances;
  // Literal and distance lengths form one sequence, so a repeat may run across the border between
  // them. The total is at most 288 + 32, the size of the array.
  for (int at = 0; at < total;) {
    const int symbol = Decode(lengthCode);
    if (symbol < 16) {
      lengths[at++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t repeated = 0;
    int times = 0;
    if (symbol == 16) {
      if (at == 0) throw InflateError("a repeated code length with none before it");
      repeated = lengths[at - 1];
      times = 3 + static_cast<int>(Bits(2));
    } else if (symbol == 17) {
      times = 3 + static_cast<int>(Bits(3));
    } else {
      times = 11 + static_cast<int>(Bits(7));
    }
    // Must come before the fill, which could otherwise write past the array.
    if (at + times > total) throw InflateError("code lengths past the codes they describe");
    std::fill(lengths + at, lengths + at + times, repeated);
    at += times;
  }
  if (!lengths[kEndOfBlock]) throw InflateError("a block without a code for its end");
  Build(lengths_, lengths, literals);
  Build(distances_, lengths + literals, distances);
}

void Inflater::StartBlock() {
  // The flag came with the previous block's header, so the stream is done only once that block has
  // been fully read.
  if (lastBlock_) {
    state_ = State::Done;
    return;
  }
  lastBlock_ = Bits(1) != 0;
  switch (Bits(2)) {
    case 0: {
      // The buffer is filled by whole bytes, so the remainder is what is left of the current byte:
      // with 61 bits held, 5 are dropped.
      Bits(bitCount_ % 8);  // stored bytes start at a byte boundary
      const std::uint32_t length = Bits(16), complement = Bits(16);
      if ((length ^ 0xffffu) != complement) throw InflateError("a stored block whose length check fails");
      storedLeft_ = length;
      state_ = State::Stored;
      return;
    }
    case 1: ReadFixedCodes(); break;
    case 2: ReadDynamicCodes(); break;
    default: throw InflateError("a block of an unknown type");
  }
  state_ = State::Coded;
}

std::size_t Inflater::CopyStored(unsigned char* out, std::size_t size) {
  std::size_t done = 0;
  // Bytes already in the bit buffer come first, then straight from the input.
  while (done < size && storedLeft_ && bitCount_ >= 8) {
    Put(out + done++, static_cast<unsigned char>(Bits(8)));
    --storedLeft_;
  }
  // The alignment in StartBlock left whole bytes in the bit buffer, so it is empty by now if
  // stored bytes remain, and reading the piece directly keeps their order.
  while (done < size && storedLeft_) {
    if (pieceAt_ == piece_.size() && !Fetch()) throw InflateError("the data ends before its last block");
    const std::size_t n = std::min({size - done, std::size_t{storedLeft_}, piece_.size() - pieceAt_});
    for (std::size_t i = 0; i < n; ++i) Put(out + done + i, static_cast<unsigned char>(piece_[pieceAt_ + i]));
    pieceAt_ += n;
    done += n;
    storedLeft_ -= static_cast<std::uint32_t>(n);
  }
  if (!storedLeft_) state_ = State::BlockStart;
  return done;
}

// In runs that neither wrap around the window nor reach the bytes they make (at most the distance long).
std::size_t Inflater::CopyMatch(unsigned char* out, std::size_t size) {
  const std::size_t n = std::min<std::size_t>(size, matchLeft_);
  for (std::size_t done = 0; done < n;) {
    const std::size_t from = (written_ - matchDistance_) & (kWindowSize - 1), to = written_ & (kWindowSize - 1);
    // A match may overlap its own output. Distance 3 with length 8 copies runs of 3, 3 and 2, each
    // reading bytes the run before has put into the window.
    const std::size_t run = std::min({n - done, std::size_t{matchDistance_}, kWindowSize - from, kWindowSize - to});
    std::memcpy(out + done, window_.data() + from, run);
    std::memcpy(window_.data() + to, out + done, run);
    written_ += run;
    done += run;
  }
  matchLeft_ -= static_cast<std::uint32_t>(n);
  return n;
}

std::size_t Inflater::Read(unsigned char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    // What did not fit the caller's buffer last time comes before any new symbol.
    if (matchLeft_) {
      done += CopyMatch(out + done, size - done);
      continue;
    }
    switch (state_) {
      case State::Header:
        ReadZlibHeader();
        state_ = State::BlockStart;
        break;
      case State::BlockStart: StartBlock(); break;
      case State::Stored: done += CopyStored(out + done, size - done); break;
      case State::Done: return done;
      case State::Coded: {
        const int symbol = Decode(lengths_);
        if (symbol < kEndOfBlock) {
          Put(out + done++, static_cast<unsigned char>(symbol));
          break;
        }
        if (symbol == kEndOfBlock) {
          state_ = State::BlockStart;
          break;
        }
        if (symbol >= kLiteralCodes) throw InflateError("a length code that means nothing");
        const int lengthIndex = symbol - 257;
        matchLeft_ = kLengthBase[lengthIndex] + Bits(kLengthExtra[lengthIndex]);
        const int distanceIndex = Decode(distances_);
        if (distanceIndex >= kDistanceCodes) throw InflateError("a distance code that means nothing");
        matchDistance_ = kDistanceBase[distanceIndex] + Bits(kDistanceExtra[distanceIndex]);
        // Without this check CopyMatch would read window bytes that were never written.
        if (matchDistance_ > written_) throw InflateError("a distance past the start of the data");
        break;
      }
    }
  }
  return done;
}

}  // namespace rulo
