// MIDI rendering through FluidSynth: one synth and player per stream, the
// SMF handed over from memory (so RMI files work too), rendered straight into
// the caller's interleaved float buffer.
#include "audio/decode/midi_stream.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string_view>

namespace harkwell::audio {
namespace {

// FluidSynth's warnings about odd SoundFont zones and MIDI events are noise for
// a player; errors still reach stderr.
void QuietenFluidSynthOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  });
}

// MIDI files are small; anything beyond this is not one.
constexpr std::uintmax_t kMaxMidiFileBytes = 64u << 20;

// FluidSynth's own gain (0.2) leaves General MIDI files 10 to 20 dB below
// ordinary music (about -27 to -36 dBFS); 0.6 brings them up by 9.5 dB. A
// dense tutti then goes past full scale, so peaks above kKneeLevel are bent
// smoothly towards 1.0 instead of being clipped at the output.
constexpr double kMidiGain = 0.6;
constexpr float kKneeLevel = 0.9f;

float SoftLimit(float sample) {
  const float magnitude = std::fabs(sample);
  if (magnitude <= kKneeLevel) return sample;
  const float room = 1.0f - kKneeLevel;
  const float bent = kKneeLevel + room * std::tanh((magnitude - kKneeLevel) / room);
  return std::copysign(bent, sample);
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  if (size > kMaxMidiFileBytes) return std::string();  // not a MIDI file: parsing rejects it
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(size));
  if (static_cast<std::uintmax_t>(file.gcount()) != size) return std::nullopt;
  return bytes;
}

// A SoundFont 2 or 3 file: a RIFF file of form "sfbk". Only the header is
// looked at; loading a big instrument set would take seconds.
bool LooksLikeSoundFont(const std::filesystem::path& path) {
  std::error_code error;
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream file(path, std::ios::binary);
  char header[12] = {};
  file.read(header, sizeof header);
  return file.gcount() == sizeof header && std::string_view(header, 4) == "RIFF" &&
         std::string_view(header + 8, 4) == "sfbk";
}

}  // namespace

std::filesystem::path UsableSoundFont(const MidiOptions& options) {
  if (LooksLikeSoundFont(options.soundFont)) return options.soundFont;
  if (LooksLikeSoundFont(options.defaultSoundFont)) return options.defaultSoundFont;
  return {};
}

MidiStream::OpenOutcome MidiStream::Open(const std::filesystem::path& path, const MidiOptions& options) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return {nullptr, AudioError::FileOpen};
  auto bytes = ReadWholeFile(path);
  if (!bytes) return {nullptr, AudioError::FileOpen};
  auto timing = MidiTiming::Parse(*bytes);
  if (!timing) return {nullptr, AudioError::FileForm};
  int sampleRate = options.sampleRate > 0 ? options.sampleRate : 44100;
  std::unique_ptr<MidiStream> stream(new MidiStream(std::move(*timing), sampleRate));
  AudioError result = stream->Start(options);
  if (result != AudioError::Ok) return {nullptr, result};
  return {std::move(stream), AudioError::Ok};
}

MidiStream::MidiStream(MidiTiming timing, int sampleRate) : timing_(std::move(timing)), sampleRate_(sampleRate) {
  lengthFrames_ = std::llround(timing_.LengthSeconds() * sampleRate_);
}

AudioError MidiStream::Start(const MidiOptions& options) {
  QuietenFluidSynthOnce();
  settings_ = new_fluid_settings();
  if (!settings_) return AudioError::Memory;
  fluid_settings_setnum(settings_, "synth.sample-rate", sampleRate_);
  fluid_settings_setint(settings_, "synth.polyphony", std::clamp(options.voiceLimit, 1, 65535));
  fluid_settings_setstr(settings_, "player.timing-source", "sample");
  fluid_settings_setint(settings_, "synth.lock-memory", 0);
  fluid_settings_setnum(settings_, "synth.gain", kMidiGain);
  synth_ = new_fluid_synth(settings_);
  if (!synth_) return AudioError::Memory;
  // A SoundFont setting that does not load falls back to the default one;
  // without any there is nothing to render the notes with: the instrument
  // set is this format's codec.
  const bool loaded = (!options.soundFont.empty() && fluid_synth_sfload(synth_, options.soundFont.c_str(), 1) != FLUID_FAILED) ||
                      fluid_synth_sfload(synth_, options.defaultSoundFont.c_str(), 1) != FLUID_FAILED;
  if (!loaded) return AudioError::Codec;
  fluid_synth_set_interp_method(synth_, -1, options.sincInterpolation ? FLUID_INTERP_HIGHEST : FLUID_INTERP_DEFAULT);
  player_ = new_fluid_player(synth_);
  if (!player_) return AudioError::Memory;
  const std::string& smf = timing_.SmfBytes();
  if (fluid_player_add_mem(player_, smf.data(), smf.size()) != FLUID_OK) return AudioError::FileForm;
  if (fluid_player_play(player_) != FLUID_OK) return AudioError::FileForm;
  return AudioError::Ok;
}

MidiStream::~MidiStream() {
  if (player_) {
    fluid_player_stop(player_);
    delete_fluid_player(player_);
  }
  if (synth_) delete_fluid_synth(synth_);
  if (settings_) delete_fluid_settings(settings_);
}

StreamFormat MidiStream::Format() const { return {sampleRate_, 2}; }

std::size_t MidiStream::Read(float* interleaved, std::size_t frames) {
  std::int64_t left = std::max<std::int64_t>(0, lengthFrames_ - positionFrames_);
  std::size_t count = std::min(frames, static_cast<std::size_t>(left));
  std::size_t done = 0;
  while (done < count) {
    int chunk = static_cast<int>(std::min<std::size_t>(count - done, 4096));
    float* out = interleaved + done * 2;
    if (fluid_synth_write_float(synth_, chunk, out, 0, 2, out, 1, 2) != FLUID_OK) break;
    for (float* sample = out; sample != out + chunk * 2; ++sample) *sample = SoftLimit(*sample);
    done += static_cast<std::size_t>(chunk);
  }
  positionFrames_ += static_cast<std::int64_t>(done);
  return done;
}

bool MidiStream::Ended() const { return positionFrames_ >= lengthFrames_; }

std::optional<std::int64_t> MidiStream::LengthFrames() const { return lengthFrames_; }

std::int64_t MidiStream::PositionFrames() const { return positionFrames_; }

bool MidiStream::Seek(std::int64_t frame) {
  if (frame < 0 || frame > lengthFrames_) return false;
  if (fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING) fluid_player_play(player_);
  std::int64_t ticks = timing_.SecondsToTicks(static_cast<double>(frame) / sampleRate_);
  if (fluid_player_seek(player_, static_cast<int>(std::min<std::int64_t>(ticks, INT32_MAX))) != FLUID_OK) return false;
  // Notes sounding at the old position must not ring on at the new one.
  fluid_synth_all_sounds_off(synth_, -1);
  positionFrames_ = frame;
  return true;
}

ChannelInfo MidiStream::Info() const {
  ChannelInfo info;
  info.sampleRate = sampleRate_;
  info.channels = 2;
  info.sampleFormat = "flt";
  info.bitsPerSample = 32;
  info.floatSamples = true;
  info.codecName = "midi";
  info.containerName = "midi";
  return info;
}

}  // namespace harkwell::audio
