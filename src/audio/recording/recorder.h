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
};

struct RecorderOptions {
  // Seconds of audio buffered between the mixing thread and the encoder: how
  // long the disk may stall before audio is lost from the recording.
  double bufferSeconds = 10.0;
  // FFmpeg encoder per format (WAV, MP3, OGG, FLAC); null is the usual one.
  std::array<const char*, 4> codecNames{};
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
  // Stops and announces a recording; nothing when none runs. UI thread.
  void StopRecording();
  // The owner calls this before it destroys `stream`: a recording of it is
  // finished (the file completed) while the recording flag stays set until
  // the next toggle, as when the stream ends.
  void StreamClosing(const OutputStream& stream);

  bool IsRecording() const { return recording_; }
  // Whether a file is being written: false once the recorded stream has
  // closed or ended, while IsRecording stays true until the next toggle.
  bool WritingFile() const;
  // The file being (or last) written.
  const std::filesystem::path& FilePath() const { return filePath_; }
  // Frames lost from the current (or last) recording because the disk fell
  // behind by more than the buffer.
  std::uint64_t DroppedFrames() const;

 private:
  struct Session;
  static void EncodeUntilFinished(Session& session, AudioFileEncoder& encoder);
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
};

}  // namespace harkwell::audio
