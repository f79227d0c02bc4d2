// The DSP effect chain on the current output stream: reverb (one of three
// algorithms), echo, equaliser, compressor, stereo width, centre cancel,
// convolution reverb, 3D audio and, last, the volume stage. Owns the switches,
// the DSP parameter values and the program-wide convolution and 3D engines.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/effects/center_cancel.h"
#include "audio/effects/convolution_reverb.h"
#include "audio/effects/effect_parameters.h"
#include "audio/effects/effect_processor.h"
#include "audio/effects/spatial_audio.h"
#include "audio/effects/volume_stage.h"
#include "audio/output/output_stream.h"

namespace harkwell {
struct Settings;
}

namespace harkwell::audio {

class ChainSlot;

// DSP effect numbers, which are also their places in the chain.
namespace dsp_effect {
inline constexpr int kReverb = 0;
inline constexpr int kEcho = 1;
inline constexpr int kEqualizer = 2;
inline constexpr int kCompressor = 3;
inline constexpr int kStereoWidth = 4;
inline constexpr int kCenterCancel = 5;
inline constexpr int kConvolution = 6;
inline constexpr int kSpatialAudio = 7;
inline constexpr int kCount = 8;
}  // namespace dsp_effect

inline constexpr int kReverbOff = 0;
inline constexpr int kReverbFreeverb = 1;
inline constexpr int kReverbDx8 = 2;
inline constexpr int kReverbI3dl2 = 3;

// Hook priorities: the chain's effects keep their order whatever order they
// are switched on in; the volume stage runs after all of them.
inline constexpr int kChainFirstPriority = 0;
inline constexpr int kVolumeStagePriority = -2000000000;

// What an operation that may install 3D audio has to report: when the 3D
// engine could not start, the switch is off again and this says why (for a
// message box captioned "3D Audio Error").
struct ChainResult {
  std::string spatialAudioError;
  bool ok() const { return spatialAudioError.empty(); }
};

// Every method is for the UI thread. Between ApplyEffectChain(stream) and
// RemoveEffectChain() the chain works on that stream, which must stay alive
// until RemoveEffectChain() returns.
class EffectChain {
 public:
  explicit EffectChain(std::string sofaPath = SpatialAudio::kDefaultSofaPath);
  ~EffectChain();
  EffectChain(const EffectChain&) = delete;
  EffectChain& operator=(const EffectChain&) = delete;

  // Installs every switched-on effect that is not installed yet, and the
  // volume stage (or, with LegacyVolume, sets the stream's volume attribute).
  // A different stream than before is first cleared of the chain.
  ChainResult ApplyEffectChain(OutputStream& stream);
  // Installs what is missing on the current stream; nothing without one.
  ChainResult ApplyEffectChain();
  // Takes every effect and the volume stage off the current stream at once
  // (the item is closing) and forgets the stream.
  void RemoveEffectChain();
  bool HasStream() const { return stream_ != nullptr; }

  // Switch of DSP effect 0..7 (others ignored; the reverb has no switch of
  // its own: it follows the algorithm). Turning one on installs it while a
  // stream plays; turning one off fades just that effect out.
  ChainResult SetDspEnabled(int number, bool on);
  bool IsDspEnabled(int number) const;
  // Whether effect `number` is on the current stream now (a fading-out one is not).
  bool IsInstalled(int number) const;

  // 0 off, 1 Freeverb, 2 DX8 reverb, 3 I3DL2 reverb; others ignored.
  void SetReverbAlgorithm(int algorithm);
  int ReverbAlgorithm() const { return reverbAlgorithm_; }

  // One value of the effect parameter table, clamped to its row, stored for
  // later installs and handed to the effect that owns it at once. Row 0 (the
  // volume) goes to the volume stage; pitch, tempo and rate are not the
  // chain's and give false, as does an unknown row.
  bool SetEffectParameter(int id, float value);
  float EffectParameter(int id) const;

  // Taken by the equaliser when it is next installed.
  void SetEqualizerFrequencies(float bassHz, float midHz, float trebleHz);

  // Volume factor (1 = 100 %), muting and the LegacyVolume rule (volume on
  // the stream's volume attribute as volume², no volume stage).
  void SetVolume(float factor);
  void SetMuted(bool muted);
  // Nothing reaches the device while the chain, and a recording of what it
  // plays (the encoder's tap comes after the volume stage), go on: the
  // scheduler records a station without it being heard. Kept for streams
  // attached later.
  void SetSilenced(bool silenced);
  bool Silenced() const { return silenced_; }
  void SetLegacyVolume(bool legacy);
  float Volume() const { return volumeStage_->Volume(); }
  bool Muted() const { return volumeStage_->Muted(); }
  bool LegacyVolume() const { return legacyVolume_; }
  bool VolumeStageInstalled() const;

  // The effect settings of the settings record in one call: the DSP switches,
  // the reverb algorithm, the 34 DSP parameter values (unset meaning the
  // row's default), equaliser frequencies, volume, LegacyVolume and the
  // impulse-response file. Applied to the current stream at once.
  ChainResult ApplyEffectSettings(const Settings& settings);
  // Writes the switches, the algorithm and the parameter values back.
  void StoreEffectSettings(Settings& settings) const;
  // Gives every DSP parameter the settings file left empty its default, so
  // the file gets every value in its written form; loaded values stay as
  // they are.
  static void FillUnsetParameters(Settings& settings);

  // Decodes an audio file as the convolution's impulse response. False, with
  // the previous response kept, when it cannot be read or is too long.
  bool LoadImpulseResponse(const std::filesystem::path& path);
  const std::filesystem::path& ImpulseResponsePath() const { return impulseResponsePath_; }

  // Unhooks effects whose fade-out has finished and frees a replaced impulse
  // response. Every operation above does it too; a periodic timer may call it.
  void ReleaseFadedEffects();

  ConvolutionReverb& Convolution() { return *convolution_; }
  SpatialAudio& Spatial() { return *spatial_; }

 private:
  // Everything that can sit on the stream, one kind per effect class.
  enum class Kind {
    kFreeverb, kDx8Reverb, kI3dl2Reverb, kEcho, kEqualizer, kCompressor,
    kStereoWidth, kCenterCancel, kConvolution, kSpatialAudio, kVolumeStage
  };
  struct Installed {
    Kind kind = Kind::kVolumeStage;
    std::shared_ptr<ChainSlot> slot;
    HookId hook = 0;
    // Effects driven through the parameter table's rows; null for the others.
    std::shared_ptr<EffectProcessor> processor;
  };

  ChainResult InstallMissing();
  bool Install(int number);
  bool InstallVolumeStage();
  bool Hook(Installed entry, int priority, Installed& into);
  bool ReviveFading(Kind kind, Installed& into);
  void Uninstall(Installed& entry);
  Installed MakeEffect(int number) const;
  std::shared_ptr<EffectProcessor> MakeProcessor(Kind kind) const;
  Kind KindOf(int number) const;
  void ForwardParameter(int id, float value);
  void ApplyStreamVolume();
  SpatialParameters SpatialFromValues() const;
  bool Playing() const;

  OutputStream* stream_ = nullptr;
  std::array<bool, dsp_effect::kCount> enabled_{};
  int reverbAlgorithm_ = kReverbOff;
  std::array<float, effect_parameter::kCount> values_{};
  float eqBassHz_, eqMidHz_, eqTrebleHz_;
  bool legacyVolume_ = false;
  bool silenced_ = false;

  std::array<Installed, dsp_effect::kCount> installed_{};
  Installed volumeInstalled_;
  std::vector<Installed> fading_;

  // Program-wide objects: their state outlives a stream (the impulse
  // response, the loaded HRTF set, the volume and mute).
  std::shared_ptr<CenterCancel> centerCancel_;
  std::shared_ptr<ConvolutionReverb> convolution_;
  std::shared_ptr<SpatialAudio> spatial_;
  std::shared_ptr<VolumeStage> volumeStage_;
  std::filesystem::path impulseResponsePath_;
};

}  // namespace harkwell::audio
