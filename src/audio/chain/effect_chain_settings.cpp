// The chain's side of the settings record: the effect switches, the reverb
// algorithm, the DSP parameter values and the impulse-response file, read in
// one call and written back in one call.

#include "audio/chain/effect_chain.h"
#include "audio/chain/impulse_response_file.h"
#include "settings/settings.h"

namespace harkwell::audio {

// Parameters, equaliser frequencies and volume are set before the algorithm and switches, so any
// effect those calls install is built from the new values.
ChainResult EffectChain::ApplyEffectSettings(const Settings& settings) {
  for (int index = 0; index < kDspParameterCount; ++index) {
    const int id = kFirstDspParameter + index;
    const std::optional<double>& stored = settings.dspParameters[static_cast<std::size_t>(index)];
    // An unset entry takes its row's default; SetEffectParameter clamps either value to the row.
    SetEffectParameter(id, stored ? static_cast<float>(*stored) : EffectParameterDefault(id));
  }
  SetEqualizerFrequencies(static_cast<float>(settings.eqBassFrequencyHz),
                          static_cast<float>(settings.eqMidFrequencyHz),
                          static_cast<float>(settings.eqTrebleFrequencyHz));
  SetVolume(static_cast<float>(settings.volume));
  // Comes after SetVolume, so a change of the LegacyVolume rule puts the new volume on the stream.
  SetLegacyVolume(settings.legacyVolume);
  // An empty entry or the path already loaded leaves the current response alone.
  if (!settings.convolutionImpulseResponse.empty() &&
      std::filesystem::path(settings.convolutionImpulseResponse) != impulseResponsePath_) {
    // A file that cannot be read leaves the effect passing the sound dry.
    LoadImpulseResponse(settings.convolutionImpulseResponse);
  }
  // With an attached stream and an algorithm other than off, this installs the reverb itself.
  SetReverbAlgorithm(settings.reverbAlgorithm);

  // Indexed by effect number minus one: the reverb has no switch and follows the algorithm.
  const bool switches[] = {settings.echoEnabled,         settings.eqEnabled,
                           settings.compressorEnabled,   settings.stereoWidthEnabled,
                           settings.centerCancelEnabled, settings.convolutionEnabled,
                           settings.spatialAudioEnabled};
  ChainResult result;
  for (int number = dsp_effect::kEcho; number < dsp_effect::kCount; ++number) {
    ChainResult one = SetDspEnabled(number, switches[number - 1]);
    // A later failure replaces an earlier one, and a success never clears it.
    if (!one.ok()) result = std::move(one);
  }
  return result;
}

void EffectChain::StoreEffectSettings(Settings& settings) const {
  settings.reverbAlgorithm = reverbAlgorithm_;
  settings.echoEnabled = enabled_[dsp_effect::kEcho];
  settings.eqEnabled = enabled_[dsp_effect::kEqualizer];
  settings.compressorEnabled = enabled_[dsp_effect::kCompressor];
  settings.stereoWidthEnabled = enabled_[dsp_effect::kStereoWidth];
  settings.centerCancelEnabled = enabled_[dsp_effect::kCenterCancel];
  settings.convolutionEnabled = enabled_[dsp_effect::kConvolution];
  settings.spatialAudioEnabled = enabled_[dsp_effect::kSpatialAudio];
  for (int index = 0; index < kDspParameterCount; ++index) {
    settings.dspParameters[static_cast<std::size_t>(index)] = EffectParameter(kFirstDspParameter + index);
  }
}

void EffectChain::FillUnsetParameters(Settings& settings) {
  for (int index = 0; index < kDspParameterCount; ++index) {
    std::optional<double>& stored = settings.dspParameters[static_cast<std::size_t>(index)];
    // Only empty entries are filled; values loaded from the file keep their form.
    if (!stored) stored = EffectParameterDefault(kFirstDspParameter + index);
  }
}

// On failure neither the response nor impulseResponsePath_ changes, so a later ApplyEffectSettings
// with the same path tries the load again.
bool EffectChain::LoadImpulseResponse(const std::filesystem::path& path) {
  const std::optional<DecodedImpulse> impulse = DecodeImpulseResponseFile(path);
  if (!impulse || !convolution_->LoadImpulseResponse(impulse->interleaved.data(), impulse->frames,
                                                     impulse->channels, impulse->sampleRateHz)) {
    return false;
  }
  impulseResponsePath_ = path;
  return true;
}

}  // namespace harkwell::audio
