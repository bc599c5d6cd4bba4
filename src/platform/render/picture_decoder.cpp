/*
 * Decodes pictures on worker threads before they are needed and settles, through one state per
 * picture, which thread gets to decode it. DecodeAhead hangs a PictureDecode on the texture and
 * queues the same object; Work claims it by moving it from Queued to Decoding, then stores pixels
 * or an error and marks it Done. TakeDecodedAhead and GiveUpDecodeAhead are the asking side of
 * that hand-off. The decoder's mutex guards the queue and the busy count, each picture's own mutex
 * its state, and Work releases the first before taking the second.
 */
#include "platform/render/picture_decoder.h"

#include <algorithm>
#include <atomic>
#include <new>

#if RULO_HAS_THREADS && defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "platform/data/scene_data.h"
#include "platform/render/png_texture.h"

namespace rulo {

namespace {

struct AtomicCounts {
  std::atomic<std::uint64_t> whenAsked{0};
  std::atomic<std::uint64_t> ahead{0};
  std::atomic<std::uint64_t> waitedFor{0};
};
AtomicCounts& Counts() {
  static AtomicCounts counts;
  return counts;
}

}  // namespace

PictureDecodeCounts DecodeCounts() {
  const AtomicCounts& c = Counts();
  return {c.whenAsked.load(), c.ahead.load(), c.waitedFor.load()};
}

std::vector<std::uint8_t> DecodeWhenAsked(const std::string& fileBytes, const std::string& path) {
  // Counted before decoding, so a file that fails to decode counts too.
  Counts().whenAsked.fetch_add(1, std::memory_order_relaxed);
  return std::move(DecodePng(fileBytes, path)->rgba);
}

// The outputs are written only when this returns true, and true may still mean a failure: the
// caller has to look at error.
bool TakeDecodedAhead(PictureDecode& decode, std::vector<std::uint8_t>& rgba, std::string& error) {
  std::unique_lock lock(decode.mutex);
  if (decode.state == PictureDecode::State::Queued || decode.state == PictureDecode::State::Taken) {
    decode.state = PictureDecode::State::Taken;  // decoded by the caller: the worker skips it
    return false;
  }
  if (decode.state == PictureDecode::State::Decoding) {
    Counts().waitedFor.fetch_add(1, std::memory_order_relaxed);
    // Waiting releases the mutex, which the worker needs to store its result; the state after
    // Decoding is Done.
    decode.finished.wait(lock, [&] { return decode.state != PictureDecode::State::Decoding; });
  }
  rgba = std::move(decode.rgba);
  error = std::move(decode.error);
  decode.state = PictureDecode::State::Taken;
  return true;
}

void GiveUpDecodeAhead(PictureDecode& decode) {
  const std::lock_guard lock(decode.mutex);
  // A picture being decoded is left alone, since the worker will still write to it; its pixels go
  // when the last shared pointer does.
  if (decode.state != PictureDecode::State::Decoding) {
    decode.state = PictureDecode::State::Taken;
    std::vector<std::uint8_t>().swap(decode.rgba);
  }
}

namespace {

// The cores this process may run on (a pinned run has fewer than the machine).
[[maybe_unused]] unsigned UsableCores() {
#if RULO_HAS_THREADS && defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
#if RULO_HAS_THREADS
  return std::thread::hardware_concurrency();
#else
  return 1;
#endif
}

// Decoding ahead is background work: where it shares a core with the game, the game's frames come first.
void YieldToTheGame() {
#if RULO_HAS_THREADS && defined(__linux__)
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
#endif
}

}  // namespace

PictureDecoder::PictureDecoder(Engine&) {
#if RULO_HAS_THREADS
  // A level's three to five pictures side by side, leaving a core to the game.
  const unsigned cores = UsableCores();
  // Eight cores give 7, clamped to 3 workers; two give 1. An unknown core count of 0 also gives 1.
  const unsigned count = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 3u);
  for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] { Work(); });
#endif
}

PictureDecoder::~PictureDecoder() {
#if RULO_HAS_THREADS
  {
    const std::lock_guard lock(mutex_);
    // Set under the mutex, so a worker between testing its condition and falling asleep cannot
    // miss the wake-up.
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
#endif
}

void PictureDecoder::DecodeAhead(const Template& level) {
  for (const UsedAsset& used : level.Assets())
    if (used.type == typeid(Texture)) DecodeAhead(std::static_pointer_cast<Texture>(used.asset));
}

void PictureDecoder::DecodeAhead(const std::shared_ptr<Texture>& picture) {
  if (!picture) return;
  // Needed next, whether decoded already or not: the coming level start keeps it.
  picture->MarkAsked();
  // Past this line the picture has file bytes, no pixels and nothing on its way, so it is not
  // queued twice.
  if (!RULO_HAS_THREADS || picture->PixelsDecoded() || picture->ahead_) return;
  auto decode = std::make_shared<PictureDecode>();
  decode->fileBytes = picture->fileBytes_;
  decode->path = picture->path;
  picture->ahead_ = decode;
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(decode));
  }
  // Workers and WaitUntilIdle sleep on the same condition, so waking just one could wake the wrong
  // one.
  changed_.notify_all();
}

void PictureDecoder::WaitUntilIdle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !RULO_HAS_THREADS || (queue_.empty() && busy_ == 0); });
}

// Takes the queue in order; a picture the main thread took meanwhile is skipped.
void PictureDecoder::Work() {
  YieldToTheGame();
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    // Tested before the queue is touched: on shutdown the pictures still queued are not started.
    if (stopping_) return;
    const std::shared_ptr<PictureDecode> decode = std::move(queue_.front());
    queue_.pop_front();
    // Raised under the same lock as the pop, so WaitUntilIdle cannot see an empty queue and no
    // busy worker while a picture is in hand.
    ++busy_;
    lock.unlock();
    bool started = false;
    {
      const std::lock_guard claim(decode->mutex);
      if (decode->state == PictureDecode::State::Queued) {
        decode->state = PictureDecode::State::Decoding;
        started = true;
      }
    }
    if (started) {
      std::vector<std::uint8_t> rgba;
      std::string error;
      // An exception leaving a thread's function would end the process, so these become a message
      // for the thread that asks.
      try {
        rgba = std::move(DecodePng(*decode->fileBytes, decode->path)->rgba);
      } catch (const ContentError& e) {
        error = e.what();
      } catch (const std::bad_alloc&) {
        error = decode->path + ": out of memory decoding the picture";
      }
      {
        const std::lock_guard done(decode->mutex);
        decode->rgba = std::move(rgba);
        decode->error = std::move(error);
        decode->state = PictureDecode::State::Done;
      }
      decode->finished.notify_all();
      // Counted before busy_ falls, so the count is complete once WaitUntilIdle returns.
      Counts().ahead.fetch_add(1, std::memory_order_relaxed);
    }
    lock.lock();
    --busy_;
    changed_.notify_all();
  }
}

}  // namespace rulo
