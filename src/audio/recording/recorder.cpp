// The recorder: start with its folder, name and encoder fallback, the encoding
// thread that drains the stream's tap, and the clean finish of the file on
// stop, at the end of the stream, when the stream closes and at program stop.
#include "audio/recording/recorder.h"

#include <sys/statvfs.h>

#include <chrono>
#include <system_error>
#include <vector>

#include "audio/recording/recording_names.h"
#include "i18n/localize.h"
#include "settings/settings.h"
#include "speech/speak.h"

namespace harkwell::audio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::size_t kPullFrames = 4096;
// How long the encoding thread sleeps when the tap is empty: far below the
// tap's capacity, far above the mixing thread's period.
constexpr auto kIdleWait = 20ms;

std::string_view FallbackWarning(RecordingFormat format) {
  switch (format) {
    case RecordingFormat::Mp3: return "MP3 encoding failed.\nFalling back to WAV format.";
    case RecordingFormat::Ogg: return "OGG encoding failed.\nFalling back to WAV format.";
    case RecordingFormat::Flac: return "FLAC encoding failed.\nFalling back to WAV format.";
    case RecordingFormat::Wav: break;
  }
  return {};
}

// The localized text with its "%d" filled, without handing a translated text
// to printf as a format.
std::string FillNumber(std::string text, int number) {
  const std::size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
  return text;
}

}  // namespace

// Why a recording stopped by itself.
enum class StopCause { None, DiskFull, WriteError };

struct Recorder::Session {
  OutputStream* stream = nullptr;
  std::shared_ptr<StreamTap> tap;
  HookId hook = 0;
  SyncId endSync = 0;
  bool detached = false;  // hook and sync removed from the stream
  std::atomic<bool> streamEnded{false};
  std::atomic<bool> stopRequested{false};
  std::atomic<StopCause> stoppedBy{StopCause::None};
  std::filesystem::path folder;
  std::thread worker;
};

namespace {

bool DiskAlmostFull(const fs::path& folder, std::uint64_t reserveBytes) {
  if (reserveBytes == 0) return false;
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return false;
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize < reserveBytes;
}

}  // namespace

// The encoding thread: drains the tap into the file until a stop, the end of
// the stream, a failed write or a disk about to be full, then finishes the file.
void Recorder::EncodeUntilFinished(Session& session, AudioFileEncoder& encoder, std::uint64_t diskReserveBytes) {
  std::vector<float> buffer(kPullFrames * static_cast<std::size_t>(session.tap->Format().channels));
  StopCause cause = StopCause::None;
  while (cause == StopCause::None) {
    // Read the flags first: whatever was pushed before they were set is
    // drained below, so the file ends with the last block played.
    const bool finishing = session.stopRequested.load(std::memory_order_acquire) ||
                           session.streamEnded.load(std::memory_order_acquire);
    while (const std::size_t frames = session.tap->Pull(buffer.data(), kPullFrames)) {
      if (!encoder.Write(buffer.data(), frames)) {
        cause = encoder.DiskFull() ? StopCause::DiskFull : StopCause::WriteError;
        break;
      }
      if (DiskAlmostFull(session.folder, diskReserveBytes)) {
        cause = StopCause::DiskFull;
        break;
      }
    }
    if (finishing) break;
    if (cause == StopCause::None) std::this_thread::sleep_for(kIdleWait);
  }
  // What was written is finished into a valid file either way.
  if (!encoder.Close() && cause == StopCause::None) cause = encoder.DiskFull() ? StopCause::DiskFull : StopCause::WriteError;
  session.stoppedBy.store(cause, std::memory_order_release);
}

Recorder::Recorder(RecorderNotices notices, RecorderOptions options)
    : notices_(std::move(notices)), options_(std::move(options)) {}

Recorder::~Recorder() {
  *alive_ = false;
  FinishSession();
}

void Recorder::Speak(std::string_view text) const {
  if (notices_.speak) {
    notices_.speak(text);
  } else {
    harkwell::Speak(text, false);
  }
}

std::uint64_t Recorder::DroppedFrames() const {
  return session_ ? session_->tap->DroppedFrames() : lastDroppedFrames_;
}

bool Recorder::IsRecording() const {
  return recording_ && !(session_ && session_->stoppedBy.load(std::memory_order_acquire) != StopCause::None);
}

void Recorder::ToggleRecording(OutputStream* stream, const Settings& settings) {
  if (recording_) {
    const bool stoppedByItself = !IsRecording();
    StopRecording();
    // R after a recording stopped by itself starts a new one.
    if (!stoppedByItself) return;
  }
  if (stream == nullptr) {
    Speak(Localize("Nothing to record"));
    return;
  }
  const fs::path folder = RecordingFolder(settings, options_.environment);
  std::error_code ignored;
  fs::create_directories(folder, ignored);

  const StreamFormat streamFormat = stream->Format();
  if (streamFormat.sampleRate <= 0 || streamFormat.channels <= 0) {
    Speak(Localize("Cannot get stream info"));
    return;
  }
  std::unique_ptr<AudioFileEncoder> encoder;
  if (!StartEncoder(folder, settings, RecordingFormatFromSetting(settings.recordingFormat), streamFormat,
                    encoder)) {
    return;
  }

  auto session = std::make_unique<Session>();
  session->stream = stream;
  session->tap = std::make_shared<StreamTap>(streamFormat, options_.bufferSeconds);
  session->folder = folder;
  Session* raw = session.get();
  session->worker = std::thread([this, raw, encoder = std::move(encoder), reserve = options_.diskReserveBytes,
                                 alive = alive_] {
    EncodeUntilFinished(*raw, *encoder, reserve);
    if (raw->stoppedBy.load(std::memory_order_acquire) == StopCause::None) return;
    // Stopped by itself: said at once, on the UI thread when there is one.
    if (!notices_.postToUiThread) {
      harkwell::Speak(Localize(raw->stoppedBy.load() == StopCause::DiskFull ? "Recording stopped: disk full"
                                                                           : "Recording stopped: write error"),
                      true);
      return;
    }
    notices_.postToUiThread([this, raw, alive] {
      // The session may have been stopped (and another started) meanwhile.
      if (*alive && session_.get() == raw && recording_ && !IsRecording()) StopRecording();
    });
  });
  session->hook = stream->AddTap(session->tap);
  session->endSync = stream->AddEndSync([raw] { raw->streamEnded.store(true, std::memory_order_release); });
  session_ = std::move(session);

  recording_ = true;
  Speak(Localize("Recording started"));
  if (notices_.statusChanged) notices_.statusChanged();
}

bool Recorder::StartEncoder(const fs::path& folder, const Settings& settings, RecordingFormat format,
                            StreamFormat streamFormat, std::unique_ptr<AudioFileEncoder>& encoder) {
  auto open = [&](RecordingFormat chosen) {
    filePath_ = UniqueRecordingPath(folder, RecordingFileName(settings, chosen));
    const EncoderSettings encoderSettings{chosen, settings.recordingBitrateKbps,
                                          options_.codecNames[static_cast<std::size_t>(chosen)]};
    return AudioFileEncoder::Open(filePath_, streamFormat, encoderSettings);
  };
  AudioFileEncoder::OpenResult opened = open(format);
  // Only a missing or refusing encoder falls back to WAV: when the file itself
  // cannot be created, a WAV file could not be either.
  if (!opened.encoder && opened.failure == EncoderFailure::Codec && format != RecordingFormat::Wav) {
    if (notices_.showWarning) notices_.showWarning(Localize(FallbackWarning(format)));
    opened = open(RecordingFormat::Wav);
  }
  if (!opened.encoder) {
    if (notices_.showError) {
      notices_.showError(FillNumber(Localize("Failed to start recording (error %d)"), opened.errorCode));
    }
    return false;
  }
  encoder = std::move(opened.encoder);
  return true;
}

bool Recorder::WritingFile() const {
  return session_ != nullptr && !session_->streamEnded.load(std::memory_order_acquire);
}

void Recorder::StopRecording() {
  if (!recording_) return;
  const StopCause cause = session_ ? session_->stoppedBy.load(std::memory_order_acquire) : StopCause::None;
  FinishSession();
  recording_ = false;
  switch (cause) {
    case StopCause::None: Speak(Localize("Recording stopped")); break;
    case StopCause::DiskFull: Speak(Localize("Recording stopped: disk full")); break;
    case StopCause::WriteError: Speak(Localize("Recording stopped: write error")); break;
  }
  if (notices_.statusChanged) notices_.statusChanged();
}

void Recorder::StreamClosing(const OutputStream& stream) {
  if (session_ && session_->stream == &stream) FinishSession();
}

// Detaches the tap, lets the encoding thread drain it and waits for the file
// to be complete.
void Recorder::FinishSession() {
  if (!session_) return;
  if (!session_->detached) {
    session_->stream->RemoveDspHook(session_->hook);
    session_->stream->RemoveSync(session_->endSync);
    session_->detached = true;
  }
  session_->stopRequested.store(true, std::memory_order_release);
  if (session_->worker.joinable()) session_->worker.join();
  lastDroppedFrames_ = session_->tap->DroppedFrames();
  session_.reset();
}

}  // namespace harkwell::audio
