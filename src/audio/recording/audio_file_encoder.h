// One audio file being written by an FFmpeg encoder: float frames in, WAV,
// MP3, OGG or FLAC out. Used by the recorder's own thread, never by the mixing
// thread: writing may wait on the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "audio/audio_source.h"
#include "audio/recording/recording_names.h"

namespace harkwell::audio {

// Why an encoder could not start.
enum class EncoderFailure {
  None,
  Codec,  // the encoder is missing or refused the settings (bit rate, rate)
  File,   // the file could not be created or its header not written
};

// Error codes reported with a failure, kept from the audio library the
// program's texts were written for.
inline constexpr int kEncoderErrorMemory = 1;
inline constexpr int kEncoderErrorCreate = 33;  // the file could not be created
inline constexpr int kEncoderErrorCodec = 44;   // no such encoder in this build
inline constexpr int kEncoderErrorUnknown = -1;

struct EncoderSettings {
  RecordingFormat format = RecordingFormat::Wav;
  int bitrateKbps = 192;  // MP3 (constant) and OGG (nominal) only
  // FFmpeg encoder name; empty picks the format's usual one. Lets a build or a
  // test name an encoder that may be missing.
  const char* codecName = nullptr;
};

class AudioFileEncoder {
 public:
  struct OpenResult {
    std::unique_ptr<AudioFileEncoder> encoder;
    EncoderFailure failure = EncoderFailure::None;
    int errorCode = 0;
  };

  // Creates `path` and writes its header; `input` is the format of the frames
  // Write will receive. Nothing is left on disk when this fails.
  static OpenResult Open(const std::filesystem::path& path, StreamFormat input, const EncoderSettings& settings);

  // Finishes the file (Close) if that has not been done.
  ~AudioFileEncoder();
  AudioFileEncoder(const AudioFileEncoder&) = delete;
  AudioFileEncoder& operator=(const AudioFileEncoder&) = delete;

  // Encodes interleaved float frames in the input format. False once writing
  // has failed (disk full...): later frames are dropped, and Close still
  // finishes what was written.
  bool Write(const float* interleaved, std::size_t frames);
  // Flushes the encoder, writes the trailer and closes the file, so it is
  // complete and playable. After a failed write FFmpeg writes nothing more
  // (the trailer neither): a WAV file then gets its sizes from what reached
  // the disk, cut to whole frames. False when something could not be written.
  bool Close();
  // The disk refused data: full, or over the user's quota.
  bool DiskFull() const { return diskFull_; }

  std::int64_t FramesWritten() const { return framesIn_; }
  // The rate and channel count the file is written with (MP3 holds at most two
  // channels and a few rates, so a stream may be converted).
  StreamFormat FileFormat() const;

 private:
  struct Context;
  explicit AudioFileEncoder(std::unique_ptr<Context> context);
  bool EncodeFromFifo(bool final);
  bool SendFrame(bool flush);
  void AppendSilence(int frames);

  std::unique_ptr<Context> context_;
  std::int64_t framesIn_ = 0;
  bool Fail(int avError);
  void RepairWavSizes() const;

  bool failed_ = false;
  bool diskFull_ = false;
  bool closed_ = false;
};

}  // namespace harkwell::audio
