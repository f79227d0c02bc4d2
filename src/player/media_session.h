// What plays now: opening a queue location (a file or an http/https URL)
// into a decoding stream wrapped by the current tempo processor and played by
// one output stream with the effect chain and an end notification on it, and
// closing it again. Network opens run on a worker thread so the window never
// waits for a server; their result comes back on the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/ui_port.h"
#include "base/video_backend.h"
#include "audio/decode/stream_factory.h"
#include "media/tag_source.h"
#include "playlist/play_queue.h"
#include "settings/settings.h"

namespace harkwell::audio {
class AudioEngine;
class EffectChain;
struct ChainResult;
class OutputStream;
class Recorder;
class TempoProcessor;
}  // namespace harkwell::audio

namespace harkwell {

class HeardPositionSource;

enum class MediaKind { None, Audio, Video };

// What opening asks of its neighbours; every hook may be empty.
struct MediaSessionHooks {
  // The stored resume position for a file of this length; 0 for none.
  std::function<double(const std::string& location, double lengthSeconds)> resumePosition;
  // The chapters of the item just opened (null when it has no tag source).
  std::function<void(const audio::MediaStream* tagSource)> loadChapters;
  // A network file finished downloading: chapters may be readable now.
  std::function<void(const audio::MediaStream* tagSource)> downloadComplete;
  // A 3D-audio failure while the chain was installed.
  std::function<void(const audio::ChainResult& result)> chainReport;
  // Title and status bar, after an open.
  std::function<void()> refreshDisplay;
  // The video player, when the program has one: video files and YouTube
  // pages go there.
  std::function<VideoBackend*()> video;
};

// "http://", "https://" or "ftp://" at the start, without regard to case.
bool IsUrl(std::string_view location);
// By the extension after the last "."; ".mp4" and ".wmv" are audio here.
bool IsVideoPath(std::string_view location);

class MediaSession {
 public:
  // Called once an open has finished, on the UI thread: at once for files,
  // after the server answered for URLs.
  using OpenDone = std::function<void(bool opened)>;

  MediaSession(UiPort& port, Settings& settings, audio::AudioEngine& engine, audio::EffectChain& chain,
               audio::Recorder& recorder, const PlayQueue& queue, MediaSessionHooks hooks);
  ~MediaSession();
  MediaSession(const MediaSession&) = delete;
  MediaSession& operator=(const MediaSession&) = delete;

  // Opens a queue location and starts it playing; errors are shown as the
  // rules for files and URLs say.
  void OpenFile(const std::string& location, OpenDone done);
  // `quiet` shows no box for a failed connection (callers trying candidates).
  void OpenUrl(const std::string& url, bool quiet, OpenDone done);
  // Closes what plays: chain, end notification, recording and streams.
  void Close();
  // Close, and let the tempo processor go too (stopping a live stream).
  void CloseAndRelease();

  MediaKind Kind() const { return kind_; }
  // The video player while a video is the current media; null otherwise.
  VideoBackend* ActiveVideo() const;
  bool Loading() const { return loading_; }
  bool Live() const { return live_; }
  bool HasOutput() const { return output_ != nullptr; }
  audio::OutputStream* Output() { return output_.get(); }
  const audio::OutputStream* Output() const { return output_.get(); }
  // The processor while it plays a stream; null otherwise.
  audio::TempoProcessor* Processor();
  // The info handle: the decoding stream behind what plays.
  const audio::MediaStream* TagStream() const { return tagStream_; }
  const TagSource* Tags() const { return tags_.get(); }
  double SourceRate() const { return sourceRateHz_; }
  // Counts successful opens: tells one item from the next.
  std::uint64_t OpenSerial() const { return openSerial_; }
  int OpenTimeBitrateKbps() const { return openBitrateKbps_; }

  // Seconds of the source heard now (of the video while one is current); 0
  // without a stream.
  double PositionSeconds() const;
  // The length in seconds; 0 when unknown (live streams, a video still
  // opening).
  double LengthSeconds() const;
  // Moves what is heard to `seconds`, clamped to the length; the buffered
  // audio of the old position is dropped. False without a seekable stream.
  bool SetPosition(double seconds);
  // Starts (or continues) the output; an item that has played to its end
  // starts over.
  void Start();

  // Pitch in semitones, tempo in percent, rate as a factor: the stream-effect
  // values applied to what plays now, with the live-stream rules.
  void ApplyPitch(double semitones);
  void ApplyTempo(double percent);
  void ApplyRate(double factor);

 private:
  bool OpenFileNow(const std::string& location);
  void OpenVideoFile(const std::string& location, OpenDone done);
  void OpenVideo(VideoBackend& video, const std::string& location, OpenDone done);
  VideoBackend* VideoPlayer() const;
  void CloseAudio();
  void FinishUrlOpen(const std::string& url, bool quiet, audio::OpenResult result, const OpenDone& done);
  bool CreateOutput(std::unique_ptr<audio::MediaStream> source, int algorithm, bool forceAlgorithm);
  bool TryProcessor(std::unique_ptr<audio::DecodingStream>& source, int algorithm);
  void InstallOnOutput();
  void TakeSourceFacts(const audio::MediaStream& source);
  void ShowFileError(const std::string& location, audio::AudioError error);
  void ShowUrlError(const std::string& url, audio::AudioError error, bool quiet);
  void ShowVideoUnavailable(const std::string& location, const std::string& detail);

  UiPort& port_;
  Settings& settings_;
  audio::AudioEngine& engine_;
  audio::EffectChain& chain_;
  audio::Recorder& recorder_;
  const PlayQueue& queue_;
  MediaSessionHooks hooks_;

  std::unique_ptr<audio::OutputStream> output_;
  std::shared_ptr<HeardPositionSource> heard_;
  audio::MediaStream* tagStream_ = nullptr;  // owned by the processor
  std::unique_ptr<TagSource> tags_;
  std::uint32_t endSync_ = 0;  // the output stream's sync id
  std::uint64_t metadataEvent_ = 0;
  std::uint64_t downloadEvent_ = 0;
  MediaKind kind_ = MediaKind::None;
  bool loading_ = false;
  bool live_ = false;
  double sourceRateHz_ = 0.0;
  int openBitrateKbps_ = 0;
  std::uint64_t openSerial_ = 0;
  // Counts open requests: a network answer for an older one is dropped.
  std::uint64_t openRequest_ = 0;
  // Cleared when the session goes, so a late network answer finds nobody.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace harkwell
