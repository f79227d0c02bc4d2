// Test helpers: temporary folders, ffmpeg runs, decoding and measuring.
#include "audio_decode/test_media.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace harkwell::audio::test {

TempFolder::TempFolder() {
  std::random_device random;
  // Each folder gets a random numeric suffix so that tests running at the same time do not share
  // files; create_directories throws if the folder cannot be made.
  path_ = std::filesystem::temp_directory_path() / ("harkwell-decode-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing; everything written into the folder
  // is removed with it.
  std::filesystem::remove_all(path_, ignored);
}

bool RunFfmpeg(const std::string& arguments) {
  std::string command = "ffmpeg -nostdin -y -hide_banner -loglevel error " + arguments;
  // -nostdin stops ffmpeg from reading the terminal; std::system gives 0 only when the command
  // exits with status 0.
  return std::system(command.c_str()) == 0;
}

bool MakeSine(const std::filesystem::path& path, double seconds, int sampleRate, const std::string& codecArguments,
              double frequencyHz, int channels) {
  std::ostringstream tone;
  tone << "0.5*sin(2*PI*" << frequencyHz << "*t)";
  std::string expression = tone.str();
  // One term per channel, joined by '|': two channels at 440 Hz give
  // "0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t)".
  for (int channel = 1; channel < channels; ++channel) expression += "|" + tone.str();
  std::ostringstream arguments;
  arguments << "-f lavfi -i \"aevalsrc=" << expression << ":s=" << sampleRate << ":d=" << seconds << "\" "
            << codecArguments << " '" << path.string() << "'";
  return RunFfmpeg(arguments.str());
}

std::vector<float> DecodeAll(MediaStream& stream, std::size_t blockFrames) {
  auto channels = static_cast<std::size_t>(stream.Format().channels);
  std::vector<float> all;
  std::vector<float> block(blockFrames * channels);
  while (true) {
    std::size_t frames = stream.Read(block.data(), blockFrames);
    all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(frames * channels));
    // A short read ends decoding only once the stream reports its end; a read of zero frames ends
    // it in any case, so a stream that returns nothing while waiting stops here.
    if (frames < blockFrames && stream.Ended()) break;
    if (frames == 0) break;
  }
  return all;
}

double DominantFrequency(const std::vector<float>& interleaved, int channels, int sampleRate, int channel) {
  // Upward crossings of zero after the signal was clearly negative: the
  // hysteresis keeps near-silent codec warm-up from counting as crossings.
  auto step = static_cast<std::size_t>(channels);
  std::size_t crossings = 0;
  std::size_t first = 0;
  std::size_t last = 0;
  bool armed = false;
  // Starting at index `channel` and stepping by the channel count visits one channel only.
  for (std::size_t i = static_cast<std::size_t>(channel); i < interleaved.size(); i += step) {
    float sample = interleaved[i];
    if (sample < -0.1f) armed = true;
    if (armed && sample >= 0.0f) {
      if (crossings == 0) first = i / step;
      last = i / step;
      ++crossings;
      armed = false;
    }
  }
  // With fewer than two crossings there is no full period to measure, so the result is 0.
  if (crossings < 2) return 0.0;
  // There are crossings - 1 periods between the first and last crossing; for example, 441
  // crossings spread over 44100 frames at 44100 Hz give 440 * 44100 / 44100 = 440 Hz.
  return static_cast<double>(crossings - 1) * sampleRate / static_cast<double>(last - first);
}

double RootMeanSquare(const std::vector<float>& interleaved) {
  double sum = 0.0;
  for (float sample : interleaved) sum += static_cast<double>(sample) * sample;
  // An empty signal gives 0 instead of dividing by zero.
  return interleaved.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(interleaved.size()));
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // When the file cannot be opened the stream has no data, so the result is an empty string.
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace harkwell::audio::test
