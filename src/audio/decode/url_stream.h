// A decoding stream over an http/https location. Its own network thread
// decodes into a buffer of a few seconds, so Read never waits on the network:
// it hands out what has arrived (after pre-buffering) and fewer frames while
// data is late. ICY metadata, live detection and the stream's events live here.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_error.h"
#include "audio/decode/ffmpeg_stream.h"
#include "audio/decode/media_stream.h"
#include "audio/decode/stream_events.h"

namespace harkwell::audio {

struct NetworkStreamOptions {
  std::chrono::milliseconds timeout{30000};  // bounds the open and every read
  int bufferMs = 10000;                      // decoded audio held ahead of Read
  int preBufferPercent = 50;                 // filled before the first frame is handed out
  std::string userAgent;
};

class UrlStream final : public MediaStream {
 public:
  struct OpenOutcome {
    std::unique_ptr<UrlStream> stream;
    AudioError error = AudioError::Ok;
  };
  // Blocks until the stream is open or has failed (at most about the time-out).
  static OpenOutcome Open(const std::string& url, const NetworkStreamOptions& options);
  ~UrlStream() override;
  UrlStream(const UrlStream&) = delete;
  UrlStream& operator=(const UrlStream&) = delete;

  StreamFormat Format() const override { return format_; }
  std::size_t Read(float* interleaved, std::size_t frames) override;
  bool Ended() const override;
  std::optional<std::int64_t> LengthFrames() const override { return lengthFrames_; }
  std::int64_t PositionFrames() const override { return positionFrames_.load(); }
  bool Seek(std::int64_t frame) override;

  ChannelInfo Info() const override { return info_; }
  double BitrateKbps() const override { return bitrateKbps_; }
  bool IsVariableBitrate() const override { return variableBitrate_; }
  std::optional<TagBlock> Tags(TagType type) const override;
  std::vector<Chapter> Chapters() const override { return chapters_; }

  EventId AddEvent(StreamEvent event, EventCallback callback) override;
  bool RemoveEvent(EventId id) override;

  // Frames decoded and waiting in the buffer.
  std::size_t BufferedFrames() const;

 private:
  UrlStream(std::unique_ptr<FfmpegStream> decoder, std::unique_ptr<std::atomic<bool>> stop,
            const NetworkStreamOptions& options);
  void NetworkLoop();
  bool TakePendingSeek();
  void CheckMetadata();
  bool StoreBlock(const float* block, std::size_t frames);
  void FinishInput();

  std::unique_ptr<FfmpegStream> decoder_;  // the network thread's, once it runs
  StreamFormat format_;
  ChannelInfo info_;
  std::optional<std::int64_t> lengthFrames_;
  double bitrateKbps_ = 0.0;
  bool variableBitrate_ = false;
  std::vector<Chapter> chapters_;
  std::string httpHeaders_;
  std::string icyHeaders_;

  mutable std::mutex metadataMutex_;
  std::string metadata_;

  mutable std::mutex bufferMutex_;
  std::condition_variable bufferChanged_;
  std::vector<float> buffer_;  // ring of interleaved frames
  std::size_t capacityFrames_ = 0;
  std::size_t headFrame_ = 0;
  std::size_t filledFrames_ = 0;
  std::size_t preBufferFrames_ = 0;
  bool preBuffering_ = true;
  bool inputEnded_ = false;
  std::int64_t pendingSeek_ = -1;
  std::atomic<std::int64_t> positionFrames_ = 0;

  StreamEventRegistry events_;
  bool downloadCompleteRaised_ = false;
  std::unique_ptr<std::atomic<bool>> stop_;  // also aborts the decoder's network waits
  std::thread thread_;
};

}  // namespace harkwell::audio
