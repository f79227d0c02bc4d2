// The network stream's buffer and thread. The ring buffer is guarded by one
// mutex held only for copies, so the mixing thread's Read is never held up by
// the network; seeks are handed to the network thread, which performs them.
#include "audio/decode/url_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace harkwell::audio {
namespace {

// Frames per decoder read on the network thread, and the smallest ring capacity.
constexpr std::size_t kBlockFrames = 4096;

}  // namespace

UrlStream::OpenOutcome UrlStream::Open(const std::string& url, const NetworkStreamOptions& options) {
  // The flag lives on the heap, so the pointer handed to the decoder's options stays valid once
  // the UrlStream takes ownership; the same flag ends NetworkLoop.
  auto stop = std::make_unique<std::atomic<bool>>(false);
  FfmpegStream::NetworkOptions network{options.timeout, options.userAgent, stop.get()};
  auto opened = FfmpegStream::Open(url, &network);
  if (!opened.stream) return {nullptr, opened.error};
  std::unique_ptr<UrlStream> stream(new UrlStream(std::move(opened.stream), std::move(stop), options));
  return {std::move(stream), AudioError::Ok};
}

UrlStream::UrlStream(std::unique_ptr<FfmpegStream> decoder, std::unique_ptr<std::atomic<bool>> stop,
                     const NetworkStreamOptions& options)
    : decoder_(std::move(decoder)), stop_(std::move(stop)) {
  // These facts are captured here, before the network thread is started at the end of the
  // constructor.
  format_ = decoder_->Format();
  info_ = decoder_->Info();
  lengthFrames_ = decoder_->LengthFrames();
  bitrateKbps_ = decoder_->BitrateKbps();
  variableBitrate_ = decoder_->IsVariableBitrate();
  chapters_ = decoder_->Chapters();
  icyHeaders_ = decoder_->IcyHeaders();
  std::string contentType = decoder_->ContentType();
  if (!contentType.empty()) httpHeaders_ = "Content-Type: " + contentType + "\n";
  httpHeaders_ += icyHeaders_;
  metadata_ = decoder_->IcyMetadataPacket();
  if (!bitrateKbps_ && !icyHeaders_.empty()) {
    // Some stations only announce their rate in the icy-br header.
    auto at = icyHeaders_.find("icy-br:");
    // The value right after "icy-br:" is parsed, so "icy-br:128" gives 128.
    if (at != std::string::npos) bitrateKbps_ = std::atof(icyHeaders_.c_str() + at + 7);
  }
  auto rate = static_cast<std::size_t>(format_.sampleRate);
  // Example: 44100 Hz with 10000 ms gives 441000 frames; a bufferMs of 0 or less counts as 1 ms,
  // and the result is raised to at least 4096.
  capacityFrames_ = std::max(kBlockFrames, rate * static_cast<std::size_t>(std::max(options.bufferMs, 1)) / 1000);
  // Example: 50% of 441000 frames means 220500 frames must be buffered before playback starts.
  preBufferFrames_ = capacityFrames_ * static_cast<std::size_t>(std::clamp(options.preBufferPercent, 0, 100)) / 100;
  buffer_.resize(capacityFrames_ * static_cast<std::size_t>(format_.channels));
  // Started last, so every member the loop uses is already set.
  thread_ = std::thread(&UrlStream::NetworkLoop, this);
}

UrlStream::~UrlStream() {
  {
    std::lock_guard lock(bufferMutex_);
    // Stored under the lock, so a waiter that checks the flag in its predicate cannot miss the
    // notify that follows.
    stop_->store(true);
  }
  bufferChanged_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::size_t UrlStream::Read(float* interleaved, std::size_t frames) {
  std::lock_guard lock(bufferMutex_);
  if (preBuffering_) {
    // Until the pre-buffer fills, Read gives silence; an ended input releases it early so short
    // streams still play.
    if (filledFrames_ < preBufferFrames_ && !inputEnded_) return 0;
    preBuffering_ = false;
  }
  auto channels = static_cast<std::size_t>(format_.channels);
  std::size_t count = std::min(frames, filledFrames_);
  // Copies in two parts around the wrap: with capacity 10, head 8 and count 5, frames 8-9 are
  // copied, then 0-2.
  std::size_t first = std::min(count, capacityFrames_ - headFrame_);
  std::memcpy(interleaved, buffer_.data() + headFrame_ * channels, first * channels * sizeof(float));
  std::memcpy(interleaved + first * channels, buffer_.data(), (count - first) * channels * sizeof(float));
  headFrame_ = (headFrame_ + count) % capacityFrames_;
  filledFrames_ -= count;
  positionFrames_ += static_cast<std::int64_t>(count);
  // Wakes StoreBlock, which may be waiting for room.
  if (count > 0) bufferChanged_.notify_one();
  return count;
}

bool UrlStream::Ended() const {
  std::lock_guard lock(bufferMutex_);
  // A pending seek will refill the ring, so the stream has not ended while one waits.
  return inputEnded_ && filledFrames_ == 0 && pendingSeek_ < 0;
}

std::size_t UrlStream::BufferedFrames() const {
  std::lock_guard lock(bufferMutex_);
  return filledFrames_;
}

bool UrlStream::Seek(std::int64_t frame) {
  // Only a stream of known length can seek; live streams refuse.
  if (!lengthFrames_ || frame < 0 || frame > *lengthFrames_) return false;
  {
    std::lock_guard lock(bufferMutex_);
    // Empties the ring at once and reports the target position; the decoder seek itself happens in
    // TakePendingSeek.
    pendingSeek_ = frame;
    headFrame_ = 0;
    filledFrames_ = 0;
    inputEnded_ = false;
    preBuffering_ = true;
    positionFrames_ = frame;
  }
  // Wakes StoreBlock and FinishInput, which both give up their wait once a seek is pending.
  bufferChanged_.notify_all();
  return true;
}

std::optional<TagBlock> UrlStream::Tags(TagType type) const {
  switch (type) {
    case TagType::HttpHeaders:
      if (httpHeaders_.empty()) return std::nullopt;
      return TagBlock{type, httpHeaders_, {}};
    case TagType::IcyHeaders:
      if (icyHeaders_.empty()) return std::nullopt;
      return TagBlock{type, icyHeaders_, {}};
    case TagType::StreamMetadata: {
      std::lock_guard lock(metadataMutex_);
      if (metadata_.empty()) return std::nullopt;
      return TagBlock{type, metadata_, {}};
    }
    default:
      return decoder_->Tags(type);  // collected at open, never changed after
  }
}

EventId UrlStream::AddEvent(StreamEvent event, EventCallback callback) {
  return events_.Add(event, std::move(callback));
}

bool UrlStream::RemoveEvent(EventId id) { return events_.Remove(id); }

void UrlStream::NetworkLoop() {
  std::vector<float> block(kBlockFrames * static_cast<std::size_t>(format_.channels));
  while (!stop_->load()) {
    // A pending seek is taken before any read, and the loop checks stop again afterwards.
    if (TakePendingSeek()) continue;
    std::size_t frames = decoder_->Read(block.data(), kBlockFrames);
    CheckMetadata();
    // A block that StoreBlock refuses is dropped, and the end check is skipped for that round.
    if (frames > 0 && !StoreBlock(block.data(), frames)) continue;
    // FinishInput then holds the thread until a seek or stop.
    if (decoder_->Ended()) FinishInput();
  }
}

bool UrlStream::TakePendingSeek() {
  std::int64_t target;
  {
    std::lock_guard lock(bufferMutex_);
    target = pendingSeek_;
  }
  if (target < 0) return false;
  // The decoder seek runs without the lock, so Read is not held up meanwhile.
  bool moved = decoder_->Seek(target);
  std::lock_guard lock(bufferMutex_);
  // A newer seek may have arrived meanwhile; it is taken on the next round.
  if (pendingSeek_ == target) {
    pendingSeek_ = -1;
    // A failed seek ends the input, which also lets Read leave pre-buffering with the empty ring.
    if (!moved) inputEnded_ = true;
  }
  return true;
}

void UrlStream::CheckMetadata() {
  std::string packet = decoder_->IcyMetadataPacket();
  {
    std::lock_guard lock(metadataMutex_);
    // Empty or unchanged packets raise no event.
    if (packet.empty() || packet == metadata_) return;
    metadata_ = std::move(packet);
  }
  // Raised after metadataMutex_ is released, so a callback may call Tags.
  events_.Raise(StreamEvent::MetadataChanged);
}

// Waits for room in the ring; false when a seek or stop made the block stale.
bool UrlStream::StoreBlock(const float* block, std::size_t frames) {
  auto channels = static_cast<std::size_t>(format_.channels);
  std::size_t stored = 0;
  std::unique_lock lock(bufferMutex_);
  while (stored < frames) {
    bufferChanged_.wait(lock, [&] { return stop_->load() || pendingSeek_ >= 0 || filledFrames_ < capacityFrames_; });
    if (stop_->load() || pendingSeek_ >= 0) return false;
    // Writes begin at head + filled, wrapped; with capacity 10, head 3 and filled 5 the tail is 8,
    // so 2 frames go now and the rest after the wrap.
    std::size_t tail = (headFrame_ + filledFrames_) % capacityFrames_;
    std::size_t count = std::min({frames - stored, capacityFrames_ - filledFrames_, capacityFrames_ - tail});
    std::memcpy(buffer_.data() + tail * channels, block + stored * channels, count * channels * sizeof(float));
    filledFrames_ += count;
    stored += count;
  }
  return true;
}

void UrlStream::FinishInput() {
  bool raiseDownloadComplete = false;
  {
    std::unique_lock lock(bufferMutex_);
    // With a seek pending the input is not ended; the loop takes the seek next.
    if (pendingSeek_ >= 0) return;
    inputEnded_ = true;
    // Raised at most once, only for a stream of known length whose decoder has read all of its
    // input.
    if (lengthFrames_ && !downloadCompleteRaised_ && decoder_->InputExhausted()) {
      downloadCompleteRaised_ = true;
      raiseDownloadComplete = true;
    }
  }
  // Raised outside bufferMutex_, so callbacks can call Read or BufferedFrames.
  if (raiseDownloadComplete) events_.Raise(StreamEvent::DownloadComplete);
  std::unique_lock lock(bufferMutex_);
  // The thread sleeps until a seek or stop; the loop then resumes.
  bufferChanged_.wait(lock, [&] { return stop_->load() || pendingSeek_ >= 0; });
}

}  // namespace harkwell::audio
