// The chain's installation, removal, toggling and live parameter routing.
// Effects are built and prepared here on the UI thread and only then hooked
// onto the stream; the mixing thread sees nothing but prepared slots.
#include "audio/chain/effect_chain.h"

#include <algorithm>

#include "audio/chain/chain_slot.h"
#include "audio/effects/compressor.h"
#include "audio/effects/dx8_reverb.h"
#include "audio/effects/echo.h"
#include "audio/effects/freeverb.h"
#include "audio/effects/i3dl2_reverb.h"
#include "audio/effects/peaking_eq.h"
#include "audio/effects/stereo_width.h"

namespace harkwell::audio {
namespace {

namespace ep = effect_parameter;

struct ParameterRange {
  int first;
  int last;
};

// The table rows each kind of processor is built from.
constexpr ParameterRange kFreeverbRows{ep::kReverbMix, ep::kReverbDamp};
constexpr ParameterRange kDx8Rows{ep::kDx8ReverbTime, ep::kDx8ReverbMix};
constexpr ParameterRange kI3dl2Rows{ep::kI3dl2Room, ep::kI3dl2Density};
constexpr ParameterRange kEchoRows{ep::kEchoDelay, ep::kEchoMix};
constexpr ParameterRange kEqualizerRows{ep::kEqPreamp, ep::kEqTreble};
constexpr ParameterRange kCompressorRows{ep::kCompThreshold, ep::kCompGain};
constexpr ParameterRange kStereoWidthRows{ep::kStereoWidth, ep::kStereoWidth};

}  // namespace

EffectChain::EffectChain(std::string sofaPath)
    : eqBassHz_(Equalizer::kDefaultBassHz),
      eqMidHz_(Equalizer::kDefaultMidHz),
      eqTrebleHz_(Equalizer::kDefaultTrebleHz),
      centerCancel_(std::make_shared<CenterCancel>()),
      convolution_(std::make_shared<ConvolutionReverb>()),
      spatial_(std::make_shared<SpatialAudio>(std::move(sofaPath))),
      volumeStage_(std::make_shared<VolumeStage>()) {
  for (int id = 0; id < ep::kCount; ++id) values_[static_cast<std::size_t>(id)] = EffectParameterDefault(id);
  for (int id = ep::kReverbMix; id < ep::kCount; ++id) ForwardParameter(id, EffectParameter(id));
  volumeStage_->SetVolume(EffectParameter(ep::kVolume));
}

EffectChain::~EffectChain() {
  // The stream may already be gone when the program shuts down; its hooks die
  // with it, so only the bookkeeping is dropped here.
  stream_ = nullptr;
}

ChainResult EffectChain::ApplyEffectChain(OutputStream& stream) {
  if (stream_ != &stream) {
    RemoveEffectChain();
    stream_ = &stream;
  }
  return ApplyEffectChain();
}

ChainResult EffectChain::ApplyEffectChain() {
  ReleaseFadedEffects();
  if (!stream_) return {};
  return InstallMissing();
}

ChainResult EffectChain::InstallMissing() {
  ChainResult result;
  for (int number = 0; number < dsp_effect::kCount; ++number) {
    const std::size_t n = static_cast<std::size_t>(number);
    const bool wanted = number == dsp_effect::kReverb ? reverbAlgorithm_ != kReverbOff : enabled_[n];
    if (!wanted || installed_[n].hook != 0) continue;
    if (!Install(number) && number == dsp_effect::kSpatialAudio) {
      // 3D audio that cannot start turns itself off; other refusals stay
      // silent and are retried at the next application.
      enabled_[n] = false;
      result.spatialAudioError = spatial_->ErrorText();
      if (result.spatialAudioError.empty()) result.spatialAudioError = "3D audio could not start.";
    }
  }
  ApplyStreamVolume();
  if (!legacyVolume_ && volumeInstalled_.hook == 0) InstallVolumeStage();
  return result;
}

void EffectChain::RemoveEffectChain() {
  if (stream_) {
    for (Installed& entry : installed_) {
      if (entry.hook != 0) stream_->RemoveDspHook(entry.hook);
    }
    if (volumeInstalled_.hook != 0) stream_->RemoveDspHook(volumeInstalled_.hook);
    for (Installed& entry : fading_) stream_->RemoveDspHook(entry.hook);
  }
  installed_ = {};
  volumeInstalled_ = {};
  fading_.clear();
  stream_ = nullptr;
  convolution_->ReleaseReplaced();
}

ChainResult EffectChain::SetDspEnabled(int number, bool on) {
  if (number < 0 || number >= dsp_effect::kCount) return {};
  ReleaseFadedEffects();
  const std::size_t n = static_cast<std::size_t>(number);
  if (number == dsp_effect::kReverb) {
    // The reverb follows its algorithm: this only takes it off the stream
    // or puts it back; the next application restores it either way.
    if (!on && installed_[n].hook != 0) Uninstall(installed_[n]);
    if (on && stream_) return InstallMissing();
    return {};
  }
  const bool was = enabled_[n];
  enabled_[n] = on;
  if (!stream_ || was == on) return {};
  if (on) return InstallMissing();
  if (installed_[n].hook != 0) Uninstall(installed_[n]);
  return {};
}

bool EffectChain::IsDspEnabled(int number) const {
  if (number < 0 || number >= dsp_effect::kCount) return false;
  if (number == dsp_effect::kReverb) return reverbAlgorithm_ != kReverbOff;
  return enabled_[static_cast<std::size_t>(number)];
}

bool EffectChain::IsInstalled(int number) const {
  if (number < 0 || number >= dsp_effect::kCount) return false;
  return installed_[static_cast<std::size_t>(number)].hook != 0;
}

void EffectChain::SetReverbAlgorithm(int algorithm) {
  if (algorithm < kReverbOff || algorithm > kReverbI3dl2) return;
  ReleaseFadedEffects();
  Installed& reverb = installed_[dsp_effect::kReverb];
  if (reverb.hook != 0) Uninstall(reverb);
  reverbAlgorithm_ = algorithm;
  if (algorithm != kReverbOff && stream_) InstallMissing();
}

bool EffectChain::SetEffectParameter(int id, float value) {
  if (id == ep::kVolume) {
    SetVolume(value);
    return true;
  }
  if (id < ep::kReverbMix || id >= ep::kCount) return false;
  const float clamped = ClampEffectParameter(id, value);
  values_[static_cast<std::size_t>(id)] = clamped;
  ForwardParameter(id, clamped);
  return true;
}

float EffectChain::EffectParameter(int id) const {
  if (id == ep::kVolume) return volumeStage_->Volume();
  if (id < 0 || id >= ep::kCount) return 0.0f;
  return values_[static_cast<std::size_t>(id)];
}

void EffectChain::ForwardParameter(int id, float value) {
  // Processors built per installation take the value if they are on the
  // stream (a later installation starts from values_); the program-wide
  // engines always take it.
  for (const Installed& entry : installed_) {
    if (entry.processor) entry.processor->SetTableParameter(id, value);
  }
  if (id == ep::kCenterCancel) {
    centerCancel_->SetParameters({value});
  } else if (id == ep::kConvMix || id == ep::kConvGain) {
    convolution_->SetParameters({EffectParameter(ep::kConvMix), EffectParameter(ep::kConvGain)});
  } else if (id >= ep::k3dBlend && id <= ep::k3dListenerZ) {
    spatial_->SetParameters(SpatialFromValues());
  }
}

SpatialParameters EffectChain::SpatialFromValues() const {
  SpatialParameters p;
  p.blendPercent = EffectParameter(ep::k3dBlend);
  p.widthDegrees = EffectParameter(ep::k3dWidth);
  p.rotationDegrees = EffectParameter(ep::k3dRotation);
  p.mode = EffectParameter(ep::k3dMode) >= 0.5f ? SpatialMode::Surround51 : SpatialMode::Binaural;
  p.rearSpeaker = EffectParameter(ep::k3dRearSpeaker) >= 0.5f;
  p.listener = {EffectParameter(ep::k3dListenerX), EffectParameter(ep::k3dListenerY),
                EffectParameter(ep::k3dListenerZ)};
  return p;
}

void EffectChain::SetEqualizerFrequencies(float bassHz, float midHz, float trebleHz) {
  eqBassHz_ = bassHz;
  eqMidHz_ = midHz;
  eqTrebleHz_ = trebleHz;
}

void EffectChain::SetVolume(float factor) {
  volumeStage_->SetVolume(factor);
  ApplyStreamVolume();
}

void EffectChain::SetMuted(bool muted) {
  volumeStage_->SetMuted(muted);
  ApplyStreamVolume();
}

void EffectChain::SetSilenced(bool silenced) {
  silenced_ = silenced;
  ApplyStreamVolume();
}

void EffectChain::SetLegacyVolume(bool legacy) {
  if (legacy == legacyVolume_) return;
  legacyVolume_ = legacy;
  if (!stream_) return;
  if (legacy) {
    if (volumeInstalled_.hook != 0) Uninstall(volumeInstalled_);
    ApplyStreamVolume();
  } else {
    ApplyStreamVolume();
    InstallVolumeStage();
  }
}

bool EffectChain::VolumeStageInstalled() const { return volumeInstalled_.hook != 0; }

// The stream's volume attribute acts after every hook, so after the
// encoder's tap too: silence there is heard by no one but recorded.
void EffectChain::ApplyStreamVolume() {
  if (!stream_) return;
  if (silenced_) {
    stream_->SetVolume(0.0f);
  } else if (!legacyVolume_) {
    stream_->SetVolume(1.0f);
  } else {
    const float volume = volumeStage_->Volume();
    stream_->SetVolume(volumeStage_->Muted() ? 0.0f : volume * volume);
  }
}

void EffectChain::ReleaseFadedEffects() {
  std::erase_if(fading_, [this](const Installed& entry) {
    if (!entry.slot->IsSilent()) return false;
    if (stream_) stream_->RemoveDspHook(entry.hook);
    return true;
  });
  convolution_->ReleaseReplaced();
}

bool EffectChain::Playing() const {
  return stream_ && stream_->GetActivity() == Activity::Playing;
}

EffectChain::Kind EffectChain::KindOf(int number) const {
  switch (number) {
    case dsp_effect::kReverb:
      return reverbAlgorithm_ == kReverbDx8     ? Kind::kDx8Reverb
             : reverbAlgorithm_ == kReverbI3dl2 ? Kind::kI3dl2Reverb
                                                : Kind::kFreeverb;
    case dsp_effect::kEcho: return Kind::kEcho;
    case dsp_effect::kEqualizer: return Kind::kEqualizer;
    case dsp_effect::kCompressor: return Kind::kCompressor;
    case dsp_effect::kStereoWidth: return Kind::kStereoWidth;
    case dsp_effect::kCenterCancel: return Kind::kCenterCancel;
    case dsp_effect::kConvolution: return Kind::kConvolution;
    default: return Kind::kSpatialAudio;
  }
}

std::shared_ptr<EffectProcessor> EffectChain::MakeProcessor(Kind kind) const {
  std::shared_ptr<EffectProcessor> processor;
  ParameterRange rows{};
  switch (kind) {
    case Kind::kFreeverb: processor = std::make_shared<Freeverb>(); rows = kFreeverbRows; break;
    case Kind::kDx8Reverb: processor = std::make_shared<Dx8Reverb>(); rows = kDx8Rows; break;
    case Kind::kI3dl2Reverb: processor = std::make_shared<I3dl2Reverb>(); rows = kI3dl2Rows; break;
    case Kind::kEcho: processor = std::make_shared<Echo>(); rows = kEchoRows; break;
    case Kind::kCompressor: processor = std::make_shared<Compressor>(); rows = kCompressorRows; break;
    case Kind::kStereoWidth: processor = std::make_shared<StereoWidth>(); rows = kStereoWidthRows; break;
    case Kind::kEqualizer: {
      auto equalizer = std::make_shared<Equalizer>();
      equalizer->SetCenterFrequencies(eqBassHz_, eqMidHz_, eqTrebleHz_);
      processor = equalizer;
      rows = kEqualizerRows;
      break;
    }
    default: return nullptr;
  }
  // The records' fixed fields (Freeverb width 1 and normal mode, DX8 input
  // gain 0 dB, the I3DL2 reflections and delays, stereo echo) are the
  // processors' defaults; the table rows come from the current values.
  for (int id = rows.first; id <= rows.last; ++id) processor->SetTableParameter(id, EffectParameter(id));
  return processor;
}

EffectChain::Installed EffectChain::MakeEffect(int number) const {
  Installed entry;
  entry.kind = KindOf(number);
  switch (entry.kind) {
    case Kind::kCenterCancel: entry.slot = std::make_shared<ChainSlot>(WrapChainEffect(centerCancel_)); break;
    case Kind::kConvolution: entry.slot = std::make_shared<ChainSlot>(WrapChainEffect(convolution_)); break;
    case Kind::kSpatialAudio: entry.slot = std::make_shared<ChainSlot>(WrapChainEffect(spatial_)); break;
    default:
      entry.processor = MakeProcessor(entry.kind);
      entry.slot = std::make_shared<ChainSlot>(WrapChainEffect(entry.processor));
      break;
  }
  return entry;
}

bool EffectChain::Install(int number) {
  Installed& into = installed_[static_cast<std::size_t>(number)];
  const Kind kind = KindOf(number);
  const bool programWide =
      kind == Kind::kCenterCancel || kind == Kind::kConvolution || kind == Kind::kSpatialAudio;
  // A program-wide engine cannot run twice on the stream: one still fading
  // out comes back instead of a second copy.
  if (programWide && ReviveFading(kind, into)) return true;
  return Hook(MakeEffect(number), kChainFirstPriority - number, into);
}

bool EffectChain::InstallVolumeStage() {
  if (ReviveFading(Kind::kVolumeStage, volumeInstalled_)) return true;
  Installed entry;
  entry.kind = Kind::kVolumeStage;
  entry.slot = std::make_shared<ChainSlot>(WrapChainEffect(volumeStage_));
  return Hook(std::move(entry), kVolumeStagePriority, volumeInstalled_);
}

bool EffectChain::ReviveFading(Kind kind, Installed& into) {
  const auto it = std::find_if(fading_.begin(), fading_.end(),
                               [kind](const Installed& entry) { return entry.kind == kind; });
  if (it == fading_.end()) return false;
  Installed entry = std::move(*it);
  fading_.erase(it);
  if (entry.slot->Revive()) {
    into = std::move(entry);
    return true;
  }
  // Already silent: it missed the sound in between, so it is unhooked (after
  // which the mixing thread no longer touches it) and installed afresh.
  stream_->RemoveDspHook(entry.hook);
  return false;
}

bool EffectChain::Hook(Installed entry, int priority, Installed& into) {
  const StreamFormat format = stream_->Format();
  // Prepared here, off the mixing thread; it fades in only when it joins
  // sound already playing.
  if (!entry.slot->Prepare(format.sampleRate, format.channels, Playing())) return false;
  std::shared_ptr<ChainSlot> slot = entry.slot;
  entry.hook = stream_->AddDspHook(
      [slot](float* block, std::size_t frames, const StreamFormat& f) {
        slot->Process(block, frames, f.channels);
      },
      priority);
  if (entry.hook == 0) return false;
  into = std::move(entry);
  return true;
}

void EffectChain::Uninstall(Installed& entry) {
  if (Playing()) {
    // Fades out and is unhooked once silent, so switching off never clicks.
    entry.slot->FadeOut();
    fading_.push_back(std::move(entry));
  } else {
    stream_->RemoveDspHook(entry.hook);
  }
  entry = {};
}

}  // namespace harkwell::audio
