// Pictures sent ahead are decoded on the worker once each, and whatever the worker is at when they
// are asked for, they come back with the file's pixels or its error.
#include "platform/render/picture_decoder.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/log.h"
#include "platform/data/resources.h"
#include "platform/render/png_texture.h"

namespace rulo {
namespace {

const std::string kFile = std::string(RULO_SOURCE_DIR) + "/content/pictures/level01.png";

std::string FileBytes() { return ReadBoundedFile(kFile, kMaxAssetBytes, "a PNG image"); }

// Loaded pictures of their own (not one cached asset): each holds only the file until asked.
std::vector<std::shared_ptr<Texture>> Pictures(int count, const std::string& bytes = FileBytes()) {
  std::vector<std::shared_ptr<Texture>> pictures;
  for (int i = 0; i < count; ++i) {
    auto picture = std::make_shared<Texture>();
    picture->path = kFile;
    picture->KeepOnlyFile(std::make_shared<const std::string>(bytes));
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

std::uint64_t Decodes() {
  const PictureDecodeCounts counts = DecodeCounts();
  return counts.whenAsked + counts.ahead;
}

class PictureDecoderTest : public ::testing::Test {
 protected:
  PictureDecoderTest() : expected_(DecodePng(FileBytes(), kFile)->rgba) {}
  PictureDecoder& Decoder() { return engine_.Service<PictureDecoder>(); }
  std::vector<std::uint8_t> expected_;
  Engine engine_;
};

TEST_F(PictureDecoderTest, PicturesSentAheadAreReadyWhenAskedAndKeptByTheNextLevelStart) {
  const auto pictures = Pictures(3);
  for (const auto& picture : pictures) Decoder().DecodeAhead(picture);
  Decoder().WaitUntilIdle();
  ForgetDecodedPictures();  // the level start between: sent ahead counts as needed
  const PictureDecodeCounts before = DecodeCounts();
  for (const auto& picture : pictures) EXPECT_EQ(picture->Pixels(), expected_);
  const PictureDecodeCounts after = DecodeCounts();
  EXPECT_EQ(after.whenAsked, before.whenAsked) << "none decoded when asked";
  // Decoded already: sending again decodes nothing.
  Decoder().DecodeAhead(pictures[0]);
  Decoder().WaitUntilIdle();
  EXPECT_EQ(DecodeCounts().ahead, after.ahead);
}

// Asked for at once, in the opposite order: each picture is taken from the worker, waited for, or decoded
// by the caller, never twice, whichever the worker is at.
TEST_F(PictureDecoderTest, AskingWhileTheWorkerRunsDecodesEachPictureOnce) {
  const auto pictures = Pictures(24);
  const std::uint64_t before = Decodes();
  for (const auto& picture : pictures) Decoder().DecodeAhead(picture);
  for (auto it = pictures.rbegin(); it != pictures.rend(); ++it) EXPECT_EQ((*it)->Pixels(), expected_);
  Decoder().WaitUntilIdle();
  EXPECT_EQ(Decodes() - before, pictures.size());
}

// The worker's part played by the test, so no thread's luck decides it: a picture being decoded when it is
// asked for is waited for, and comes back with the worker's pixels.
TEST(TakeDecodedAhead, WaitsForTheDecodeInFlight) {
  PictureDecode decode;
  decode.state = PictureDecode::State::Decoding;
  const std::uint64_t waitsBefore = DecodeCounts().waitedFor;
  std::vector<std::uint8_t> taken;
  std::string error;
  std::future<bool> asked = std::async(std::launch::async, [&] { return TakeDecodedAhead(decode, taken, error); });
  // Either the asker returns without waiting (the fault), or it counts its wait, holding the lock until it waits.
  while (asked.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
         DecodeCounts().waitedFor == waitsBefore)
    std::this_thread::yield();
  const bool returnedBeforeTheDecodeEnded = asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  {
    const std::lock_guard lock(decode.mutex);  // free once the asker waits
    decode.rgba = {1, 2, 3, 4};
    decode.state = PictureDecode::State::Done;
  }
  decode.finished.notify_all();
  EXPECT_TRUE(asked.get());
  EXPECT_FALSE(returnedBeforeTheDecodeEnded);
  EXPECT_EQ(taken, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(decode.state, PictureDecode::State::Taken);
}

// The engine going away joins the worker; what it had not started is decoded when asked.
TEST_F(PictureDecoderTest, ShuttingDownLeavesQueuedPicturesToBeDecodedWhenAsked) {
  const auto pictures = Pictures(12);
  const std::uint64_t before = Decodes();
  {
    Engine engine;
    for (const auto& picture : pictures) engine.Service<PictureDecoder>().DecodeAhead(picture);
  }
  for (const auto& picture : pictures) EXPECT_EQ(picture->Pixels(), expected_);
  EXPECT_EQ(Decodes() - before, pictures.size());
}

// A picture handed back while the worker may be at it is given up, and decodes again when asked.
TEST_F(PictureDecoderTest, APictureHandedBackWhileSentAheadDecodesAgainWhenAsked) {
  const auto pictures = Pictures(4);
  for (const auto& picture : pictures) Decoder().DecodeAhead(picture);
  for (const auto& picture : pictures) picture->ForgetPixels();
  Decoder().WaitUntilIdle();
  for (const auto& picture : pictures) {
    EXPECT_FALSE(picture->PixelsDecoded());
    EXPECT_EQ(picture->Pixels(), expected_);
  }
}

TEST_F(PictureDecoderTest, ADamagedFileSentAheadFailsNamingTheFile) {
  std::string bytes = FileBytes();
  bytes.resize(bytes.size() / 2);  // its header intact, its image data cut short
  const auto pictures = Pictures(1, bytes);
  std::vector<std::string> errors;
  SetLogSink([&](LogLevel level, std::string_view text) {
    if (level == LogLevel::Error) errors.emplace_back(text);
  });
  Decoder().DecodeAhead(pictures[0]);
  Decoder().WaitUntilIdle();
  EXPECT_TRUE(pictures[0]->Pixels().empty());
  SetLogSink(nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], kFile + ": expected a PNG image, found a damaged one; drawn without its pixels");
}

}  // namespace
}  // namespace rulo
