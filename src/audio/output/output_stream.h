// The stream that plays: an AudioSource pulled by the mixing thread through
// the stream's DSP hooks into its playback buffer, resampled at the frequency
// attribute and mixed to the device at the volume attribute. Every method is
// for the UI thread (or any thread but the mixing and device threads) unless
// it says otherwise; none throws or blocks on the device.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "audio/audio_source.h"
#include "audio/output/dsp_hooks.h"
#include "audio/output/stream_core.h"
#include "audio/output/stream_tap.h"

namespace harkwell::audio {

class Mixer;

class OutputStream {
 public:
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;
  // Stops the stream; once the destructor returns, no hook or sync of it runs.
  ~OutputStream();

  // The source's rate and channel count: what DSP hooks receive.
  StreamFormat Format() const;
  AudioSource& Source() const;

  // Starts or continues playing. `restart` starts over from the beginning (a
  // seekable source is repositioned; any other source only has its buffer
  // cleared and its position count reset). A seekable source that had played
  // to its end starts over too.
  bool Play(bool restart = false);
  // False when the stream was not playing.
  bool Pause();
  // Stops and drops what was buffered but not heard; a seekable source is put
  // back to the position heard, so Play continues from there.
  void Stop();
  Activity GetActivity() const;

  // What is being heard, in source frames: what was handed to the device
  // less what the device (a sound server's queue) still holds.
  std::int64_t PositionFrames() const;
  double PositionSeconds() const;
  // The source's length when it is a decoding stream that knows it.
  std::optional<std::int64_t> LengthFrames() const;
  // Decoding-stream sources: repositions the source and drops the buffered
  // audio, so the next thing heard is `frame`. False for other sources, for a
  // negative frame, or when the source refuses.
  bool Seek(std::int64_t frame);
  // Drops the buffered audio of a source that was repositioned by its owner
  // (a tempo processor). `repositionSource` runs while the mixing thread is
  // kept off the source, so nothing of the old position slips in after it.
  // The position count restarts at `positionFrames`, or goes on from what was
  // heard.
  void Flush(std::optional<std::int64_t> positionFrames = std::nullopt,
             const std::function<void()>& repositionSource = {});

  // Frequency attribute: the rate in Hz the source is played at; 0 (or any
  // value that is not a number) restores the source's own rate. Changes speed
  // and pitch together; clamped to 100 Hz .. 16 x the device rate.
  void SetFrequency(double hz);
  double Frequency() const;
  // Volume attribute: linear amplitude factor, 1 = unchanged, above 1
  // amplifies; ramped over 20 ms. Negative or non-finite values are ignored.
  void SetVolume(float factor);
  float Volume() const;
  // Playback-buffer attribute: share (0..1) of the engine's buffer length
  // rendered ahead. 0 keeps just enough to bridge the mixing thread's period.
  void SetBufferFraction(float fraction);
  float BufferFraction() const;

  // DSP hooks, called on the mixing thread in priority order (see dsp_hooks.h).
  // Safe to add and remove while playing; a removed hook is not called after
  // RemoveDspHook returns. Returns 0 when `callback` is empty.
  HookId AddDspHook(DspCallback callback, int priority);
  bool RemoveDspHook(HookId id);

  // Attaches an effect object (anything with `bool Prepare(int rateHz, int
  // channels)` and `void Process(float*, std::size_t frames, int channels)`):
  // prepared here for the stream's format, then run as a hook. Remove it with
  // RemoveDspHook. 0 when it refuses the format.
  template <class Effect>
  HookId AddEffect(std::shared_ptr<Effect> effect, int priority);

  // The recorder's tap: a hook at kEncoderTapPriority feeding `tap`.
  HookId AddTap(std::shared_ptr<StreamTap> tap);

  // End sync: called once on the mixing thread when the source has ended and
  // everything was played (again after each Play that reaches the end anew).
  // It should only post a message. Not called after RemoveSync returns.
  SyncId AddEndSync(std::function<void()> callback);
  bool RemoveSync(SyncId id);

 private:
  friend class OutputEngine;
  OutputStream(std::shared_ptr<Mixer> mixer, std::shared_ptr<StreamCore> core);

  std::shared_ptr<Mixer> mixer_;
  std::shared_ptr<StreamCore> core_;
  mutable std::mutex controlMutex_;
  std::uint32_t nextId_ = 1;
};

template <class Effect>
HookId OutputStream::AddEffect(std::shared_ptr<Effect> effect, int priority) {
  if (!effect) return 0;
  const StreamFormat format = Format();
  if (!effect->Prepare(format.sampleRate, format.channels)) return 0;
  return AddDspHook(
      [effect = std::move(effect)](float* block, std::size_t frames, const StreamFormat& f) {
        effect->Process(block, frames, f.channels);
      },
      priority);
}

}  // namespace harkwell::audio
