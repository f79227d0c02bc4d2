// The R key's recorder: attaches a tap to the output stream and encodes what
// plays into a file on a thread of its own, so a slow disk never makes the
// sound stutter. Starts and stops with spoken announcements; the UI-side
// reactions (boxes, status bar) go through the notices given to it.
#pragma once

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "audio/output/output_stream.h"
#include "audio/recording/audio_file_encoder.h"
#include "settings/environment.h"

namespace harkwell {
struct Settings;
}

namespace harkwell::audio {

// How the recorder reaches the user. Each may be empty; `speak` defaults to
// the program-wide Speak. Boxes carry the caption "Harkwell" in the program.
struct RecorderNotices {
  std::function<void(std::string_view text)> speak;
  std::function<void(std::string_view text)> showWarning;
  std::function<void(std::string_view text)> showError;
  std::function<void()> statusChanged;
  // Runs a task on the UI thread (the port's CallOnUiThread): how a recording
  // that stopped by itself (the disk is full) is reported there.
  std::function<void(std::function<void()>)> postToUiThread;
};

struct RecorderOptions {
  // Seconds of audio buffered between the mixing thread and the encoder: how
  // long the disk may stall before audio is lost from the recording.
  double bufferSeconds = 10.0;
  // FFmpeg encoder per format (WAV, MP3, OGG, FLAC); null is the usual one.
  std::array<const char*, 4> codecNames{};
  // A recording stops, its file finished, when the disk has less than this
  // free: the file's last pages and trailer then still fit. 0 writes until a
  // write fails.
  std::uint64_t diskReserveBytes = 256 * 1024;
  EnvironmentLookup environment = ProcessEnvironment();
};

class Recorder {
 public:
  explicit Recorder(RecorderNotices notices = {}, RecorderOptions options = {});
  // Finishes a running recording, so the file is complete (program stop).
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // The R key and the scheduler's record action: stops a recording, else
  // starts one of `stream` (null when nothing is open). UI thread.
  void ToggleRecording(OutputStream* stream, const Settings& settings);
  // Stops and announces a recording ("Recording stopped", or why it stopped
  // by itself); nothing when none runs. UI thread.
  void StopRecording();
  // The owner calls this before it destroys `stream`: a recording of it is
  // finished (the file completed) while the recording flag stays set until
  // the next toggle, as when the stream ends.
  void StreamClosing(const OutputStream& stream);

  // False as soon as a recording has stopped by itself (disk full).
  bool IsRecording() const;
  // Whether a file is being written: false once the recorded stream has
  // closed or ended.
  bool WritingFile() const;
  // The file being (or last) written.
  const std::filesystem::path& FilePath() const { return filePath_; }
  // Frames lost from the current (or last) recording because the disk fell
  // behind by more than the buffer.
  std::uint64_t DroppedFrames() const;

 private:
  struct Session;
  static void EncodeUntilFinished(Session& session, AudioFileEncoder& encoder, std::uint64_t diskReserveBytes);
  void ReportStoppedByItself(Session& session);
  bool StartEncoder(const std::filesystem::path& folder, const Settings& settings, RecordingFormat format,
                    StreamFormat streamFormat, std::unique_ptr<AudioFileEncoder>& encoder);
  void FinishSession();
  void Speak(std::string_view text) const;

  RecorderNotices notices_;
  RecorderOptions options_;
  bool recording_ = false;
  std::filesystem::path filePath_;
  std::uint64_t lastDroppedFrames_ = 0;
  std::unique_ptr<Session> session_;
  // Cleared when the recorder goes, so a report posted to the UI thread late
  // does nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace harkwell::audio
