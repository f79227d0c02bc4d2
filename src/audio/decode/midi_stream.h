// A decoding stream that renders a MIDI file through FluidSynth with a
// SoundFont, without any FluidSynth audio driver: the player advances with the
// samples rendered, so positions, length and seeking are exact in frames.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "audio/audio_error.h"
#include "audio/decode/media_stream.h"
#include "audio/decode/midi_file.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_player_t fluid_player_t;

namespace harkwell::audio {

inline constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

struct MidiOptions {
  // The SoundFont setting; empty, or a file that does not load, plays with
  // the default SoundFont, silently.
  std::filesystem::path soundFont;
  std::filesystem::path defaultSoundFont = kDefaultSoundFont;
  int voiceLimit = 128;
  bool sincInterpolation = false;  // FluidSynth's highest-order interpolation
  int sampleRate = 44100;
};

// The SoundFont MIDI files play with: the setting when that file loads, else
// the default one; empty when neither does.
std::filesystem::path UsableSoundFont(const MidiOptions& options);

class MidiStream final : public MediaStream {
 public:
  struct OpenOutcome {
    std::unique_ptr<MidiStream> stream;
    AudioError error = AudioError::Ok;
  };
  static OpenOutcome Open(const std::filesystem::path& path, const MidiOptions& options);
  ~MidiStream() override;
  MidiStream(const MidiStream&) = delete;
  MidiStream& operator=(const MidiStream&) = delete;

  StreamFormat Format() const override;
  std::size_t Read(float* interleaved, std::size_t frames) override;
  bool Ended() const override;
  std::optional<std::int64_t> LengthFrames() const override;
  std::int64_t PositionFrames() const override;
  bool Seek(std::int64_t frame) override;

  ChannelInfo Info() const override;
  double BitrateKbps() const override { return 0.0; }
  bool IsVariableBitrate() const override { return false; }
  std::optional<TagBlock> Tags(TagType) const override { return std::nullopt; }
  std::vector<Chapter> Chapters() const override { return {}; }

 private:
  MidiStream(MidiTiming timing, int sampleRate);
  AudioError Start(const MidiOptions& options);

  MidiTiming timing_;
  int sampleRate_;
  std::int64_t lengthFrames_ = 0;
  std::int64_t positionFrames_ = 0;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_player_t* player_ = nullptr;
};

}  // namespace harkwell::audio
