// Decoding ahead: the pictures a level is about to need are decoded on worker threads (a few, one
// picture each at a time) while the level before it and its end screens run, so that the level's
// first frames find their pixels ready. An engine
// service (engine.Service<PictureDecoder>()); without threads (the browser build) pictures decode
// when first asked for, as they always may.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/compat.h"
#include "platform/base/engine.h"
#include "platform/render/render.h"

#if RULO_HAS_THREADS
#include <thread>
#endif

namespace rulo {

class Template;

// One picture's pixels on their way from the worker: queued, being decoded, done, or taken by the
// texture (or given up). Only the worker and Texture::Pixels() touch it, under its mutex.
struct PictureDecode {
  enum class State { Queued, Decoding, Done, Taken };
  std::shared_ptr<const std::string> fileBytes;
  std::string path;
  std::mutex mutex;
  std::condition_variable finished;
  State state = State::Queued;
  std::vector<std::uint8_t> rgba;
  std::string error;  // the decoder's message when the file did not decode
};

// What the main thread does with a picture that was sent ahead. Queued: the worker has not started
// it, so the caller decodes it itself (false). Decoding: waits for it, which takes no longer than
// decoding it would. Done: moves the pixels (or the error) out (true).
bool TakeDecodedAhead(PictureDecode& decode, std::vector<std::uint8_t>& rgba, std::string& error);
// Gives up a picture sent ahead: a queued one is skipped, one being decoded is freed by the worker.
void GiveUpDecodeAhead(PictureDecode& decode);

// Decodes a picture's file on the thread asking for it, counted as such.
std::vector<std::uint8_t> DecodeWhenAsked(const std::string& fileBytes, const std::string& path);

// How often pictures were decoded, where: counts for the whole process, for profiles and tests.
struct PictureDecodeCounts {
  std::uint64_t whenAsked = 0;  // by Texture::Pixels() on the thread asking, the main thread in the game
  std::uint64_t ahead = 0;      // on the worker
  std::uint64_t waitedFor = 0;  // asked for while the worker was decoding it
};
PictureDecodeCounts DecodeCounts();

class PictureDecoder {
 public:
  explicit PictureDecoder(Engine& engine);
  ~PictureDecoder();  // finishes the pictures in hand, leaves the rest queued, joins the workers
  PictureDecoder(const PictureDecoder&) = delete;
  PictureDecoder& operator=(const PictureDecoder&) = delete;

  // Sends the template's pictures whose pixels are not decoded to the worker, and keeps all of its
  // pictures through the next level start's hand-back.
  void DecodeAhead(const Template& level);
  void DecodeAhead(const std::shared_ptr<Texture>& picture);
  // Blocks until the workers have nothing left: for tests that stand in for the time a player spends
  // on the screens before a level.
  void WaitUntilIdle();

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<PictureDecode>> queue_;
  int busy_ = 0;  // workers decoding a picture now
  bool stopping_ = false;
#if RULO_HAS_THREADS
  std::vector<std::thread> workers_;
#endif
};

}  // namespace rulo
