// Test helpers for the decoding streams: a temporary folder, real media files
// made by the ffmpeg command, whole-stream decoding and simple measurements of
// decoded signals (dominant frequency, level).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "audio/decode/media_stream.h"

namespace harkwell::audio::test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::filesystem::path File(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs `ffmpeg -y -loglevel error <arguments>`; true on success.
bool RunFfmpeg(const std::string& arguments);

// A stereo sine of `frequencyHz` at amplitude 0.5, encoded by ffmpeg with
// `codecArguments` into `path`.
bool MakeSine(const std::filesystem::path& path, double seconds, int sampleRate, const std::string& codecArguments,
              double frequencyHz = 440.0, int channels = 2);

// Reads the stream to its end in blocks of `blockFrames`.
std::vector<float> DecodeAll(MediaStream& stream, std::size_t blockFrames = 4096);

// Frequency of channel `channel` from its zero crossings (for a pure tone).
double DominantFrequency(const std::vector<float>& interleaved, int channels, int sampleRate, int channel = 0);
double RootMeanSquare(const std::vector<float>& interleaved);

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

}  // namespace harkwell::audio::test
