// The output stream's UI-side operations: transport and attributes forwarded
// to the shared core, and hook and sync lists rebuilt aside and swapped in.
#include "audio/output/output_stream.h"

#include <algorithm>
#include <cmath>

#include "audio/output/mixer.h"
#include "audio/output/resampler.h"

namespace harkwell::audio {

OutputStream::OutputStream(std::shared_ptr<Mixer> mixer, std::shared_ptr<StreamCore> core)
    : mixer_(std::move(mixer)), core_(std::move(core)) {}

// The stream is paused before the mixer removes its core, so the core is taken out of the mix
// while it no longer plays.
OutputStream::~OutputStream() {
  core_->Pause();
  mixer_->Remove(core_.get());
}

StreamFormat OutputStream::Format() const { return core_->Format(); }
AudioSource& OutputStream::Source() const { return core_->Source(); }

// controlMutex_ serialises this with the other transport calls, so hadSound and the core's play
// state are read and changed without another call interleaving.
bool OutputStream::Play(bool restart) {
  std::lock_guard lock(controlMutex_);
  // A restart (or a replay after the end) of a stream that was playing or
  // paused leaves its old sound in the device: it must not be heard first.
  const bool hadSound = core_->IsPlaying() || core_->IsPaused();
  // hadSound is taken before this call because Play changes the core's state; afterwards a
  // restarted stream would look like any playing one.
  const bool played = core_->Play(restart);
  if (restart && hadSound) mixer_->DropQueuedOf(core_.get());
  // Woken every time, so a resting mixer starts rendering the stream at once.
  mixer_->Wake();
  return played;
}

bool OutputStream::Pause() {
  std::lock_guard lock(controlMutex_);
  const bool paused = core_->Pause();
  if (paused) mixer_->Wake();  // the device rests at once if nothing else plays
  return paused;
}

void OutputStream::Stop() {
  std::lock_guard lock(controlMutex_);
  // A stream that ended by itself leaves its last moments playing in the
  // device; one stopped while playing or paused has them dropped.
  const bool hadSound = core_->IsPlaying() || core_->IsPaused();
  // The heard device frame lets the core reposition a seekable source to what was actually heard,
  // not to what was rendered ahead.
  core_->Stop(mixer_->HeardDeviceFrame());
  // A stream that ended by itself has hadSound false, so its tail is left in the device and plays
  // out.
  if (hadSound) mixer_->DropQueuedOf(core_.get());
  mixer_->Wake();
}

Activity OutputStream::GetActivity() const { return core_->CurrentActivity(); }

std::int64_t OutputStream::PositionFrames() const {
  std::lock_guard lock(controlMutex_);
  // Computed from the device frame heard now, under the same lock as Seek and Flush, so a position
  // never mixes an old offset with a new device count.
  return core_->PositionFrames(mixer_->HeardDeviceFrame());
}

double OutputStream::PositionSeconds() const {
  // For example, 88200 frames of a 44100 Hz source read as 2.0 seconds.
  return static_cast<double>(PositionFrames()) / core_->Format().sampleRate;
}

std::optional<std::int64_t> OutputStream::LengthFrames() const {
  const DecodingStream* decoding = core_->Decoding();
  if (decoding == nullptr) return std::nullopt;
  return decoding->LengthFrames();
}

bool OutputStream::Seek(std::int64_t frame) {
  std::lock_guard lock(controlMutex_);
  // Queued audio is dropped only when the source really moved; a refused seek leaves playback
  // untouched.
  const bool moved = core_->Seek(frame);
  if (moved) {
    mixer_->DropQueuedOf(core_.get());
    mixer_->Wake();
  }
  return moved;
}

void OutputStream::Flush(std::optional<std::int64_t> positionFrames,
                         const std::function<void()>& repositionSource) {
  std::lock_guard lock(controlMutex_);
  // A null pointer tells the core to carry the count on from the heard frame instead of restarting
  // it.
  core_->Flush(positionFrames ? &*positionFrames : nullptr, repositionSource, mixer_->HeardDeviceFrame());
  mixer_->DropQueuedOf(core_.get());
  mixer_->Wake();
}

void OutputStream::SetFrequency(double hz) {
  constexpr double kLowestHz = 100.0;
  constexpr double kHighestHz = StreamCore::kDeviceRate * Resampler::kMaxRatio;
  // For example, 50 Hz is raised to 100 Hz, while 0, a negative value or NaN each restore the
  // source's own rate.
  const double value = std::isfinite(hz) && hz > 0.0 ? std::clamp(hz, kLowestHz, kHighestHz)
                                                     : static_cast<double>(core_->Format().sampleRate);
  core_->frequencyHz.store(value);
}

double OutputStream::Frequency() const { return core_->frequencyHz.load(); }

void OutputStream::SetVolume(float factor) {
  if (!std::isfinite(factor) || factor < 0.0f) return;
  // For example, 250 is stored as 100, and -1 or NaN are dropped, keeping the previous volume.
  core_->volume.store(std::min(factor, 100.0f));
}

float OutputStream::Volume() const { return core_->volume.load(); }

void OutputStream::SetBufferFraction(float fraction) {
  if (std::isnan(fraction)) return;
  // NaN is ignored, and 1.5 is stored as 1.0; the mixer is woken so the new lead is filled.
  core_->bufferFraction.store(std::clamp(fraction, 0.0f, 1.0f));
  mixer_->Wake();
}

float OutputStream::BufferFraction() const { return core_->bufferFraction.load(); }

HookId OutputStream::AddDspHook(DspCallback callback, int priority) {
  if (!callback) return 0;
  std::lock_guard lock(controlMutex_);
  auto writers = core_->hooks.LockWriters();
  // Hooks and syncs draw from the same counter starting at 1, so 0 is free to mean failure.
  const HookId id = nextId_++;
  DspHook hook{id, priority, std::make_shared<DspCallback>(std::move(callback))};
  // The writer lock is held from reading the current list to publishing its copy, so two adds
  // cannot each publish a list missing the other's hook.
  core_->hooks.PublishLocked(
      std::make_unique<DspHookList>(WithHook(*core_->hooks.CurrentLocked(), std::move(hook))));
  return id;
}

bool OutputStream::RemoveDspHook(HookId id) {
  std::lock_guard lock(controlMutex_);
  auto writers = core_->hooks.LockWriters();
  auto next = std::make_unique<DspHookList>(*core_->hooks.CurrentLocked());
  // When no hook has this id, nothing is published and the current list stays in place.
  if (std::erase_if(*next, [id](const DspHook& hook) { return hook.id == id; }) == 0) return false;
  core_->hooks.PublishLocked(std::move(next));
  return true;
}

HookId OutputStream::AddTap(std::shared_ptr<StreamTap> tap) {
  if (!tap) return 0;
  return AddDspHook(
      [tap = std::move(tap)](float* block, std::size_t frames, const StreamFormat&) {
        tap->Push(block, frames);
      },
      kEncoderTapPriority);
}

SyncId OutputStream::AddEndSync(std::function<void()> callback) {
  if (!callback) return 0;
  std::lock_guard lock(controlMutex_);
  auto writers = core_->syncs.LockWriters();
  const SyncId id = nextId_++;
  auto next = std::make_unique<SyncList>(*core_->syncs.CurrentLocked());
  // As with hooks, a new list with the entry appended replaces the published one.
  next->push_back(SyncEntry{id, std::make_shared<std::function<void()>>(std::move(callback))});
  core_->syncs.PublishLocked(std::move(next));
  return id;
}

bool OutputStream::RemoveSync(SyncId id) {
  std::lock_guard lock(controlMutex_);
  auto writers = core_->syncs.LockWriters();
  auto next = std::make_unique<SyncList>(*core_->syncs.CurrentLocked());
  // An unknown id leaves the published list unchanged and returns false.
  if (std::erase_if(*next, [id](const SyncEntry& sync) { return sync.id == id; }) == 0) return false;
  core_->syncs.PublishLocked(std::move(next));
  return true;
}

}  // namespace harkwell::audio
