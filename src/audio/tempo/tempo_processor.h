// The TempoProcessor family: an object that owns a decoding stream and is
// itself the pull source the output stream plays, changing tempo and pitch
// independently while playing. Three algorithms share this base; the module
// functions at the end keep the single current processor.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>

#include "audio/audio_source.h"
#include "audio/tempo/tempo_settings.h"

namespace harkwell::audio {

enum class TempoAlgorithm : int { SoundTouch = 0, Speedy = 1, Signalsmith = 2 };

// Every public operation takes the processor's one mutex, which Read (the
// audio thread's pull) holds too; so setters, Seek and Close wait for the
// current pull to finish. Read never allocates.
class TempoProcessor : public AudioSource {
 public:
  TempoProcessor() = default;
  TempoProcessor(const TempoProcessor&) = delete;
  TempoProcessor& operator=(const TempoProcessor&) = delete;
  ~TempoProcessor() override = default;

  // Takes the source over only on success; on failure it stays with the
  // caller, who can then try another algorithm with it.
  bool Open(std::unique_ptr<DecodingStream>& source);
  // Frees the algorithm state and the source.
  void Close();

  // The setters may run before Open; Open applies the stored values. Values
  // that are not finite numbers are ignored.
  void SetTempo(float percent);
  void SetPitch(float semitones);
  void SetRate(float factor);
  float GetTempo() const;
  float GetPitch() const;
  float GetRate() const;

  bool IsOpen() const;
  virtual TempoAlgorithm AlgorithmId() const = 0;
  // Source frames one output frame covers, after the algorithm's limits.
  double PlaybackSpeed() const;

  // In seconds of the source's time; 0 when not available.
  double GetLength() const;
  double GetPosition() const;
  // Clamped to 0..length. False when closed or the source refuses to seek.
  bool Seek(double seconds);
  DecodingStream* SourceChannel() const;

  // AudioSource: what the output stream pulls.
  StreamFormat Format() const override;
  std::size_t Read(float* interleaved, std::size_t frames) override;
  bool Ended() const override;

 protected:
  // The hooks below run with the mutex held.
  // Allocates everything the algorithm needs for `format`.
  virtual bool OpenAlgorithm(DecodingStream& source, StreamFormat format) = 0;
  virtual void CloseAlgorithm() = 0;
  // Gives the stored tempo, pitch and rate to the algorithm.
  virtual void ApplyParameters() = 0;
  // The source has just been repositioned: drop everything buffered.
  virtual void RestartAlgorithm(DecodingStream& source) = 0;
  // Fills up to `frames`; fewer means the algorithm has nothing more now.
  virtual std::size_t Produce(DecodingStream& source, float* interleaved,
                              std::size_t frames) = 0;
  virtual bool AlgorithmEnded() const = 0;
  virtual double SpeedLocked() const = 0;
  // A short fade-in after a seek, so a jump into the middle of a waveform
  // does not click. SoundTouch makes it an option.
  virtual bool FadesInAfterSeek() const { return true; }

  // The stored parameters, read by the hooks.
  float tempoPercent_ = 0.0f;
  float pitchSemitones_ = 0.0f;
  float rateFactor_ = 1.0f;

  // Call from the derived destructor: Close cannot reach the hooks later.
  void CloseFromDestructor() { Close(); }

 private:
  void ApplyFadeIn(float* interleaved, std::size_t frames);

  mutable std::mutex mutex_;
  std::unique_ptr<DecodingStream> source_;
  StreamFormat format_;
  bool open_ = false;
  // Source frame of the next output frame, estimated from what was delivered.
  double outputPositionFrames_ = 0.0;
  std::size_t fadeFramesLeft_ = 0;
  std::size_t fadeLengthFrames_ = 0;
};

// Stores 0, 1 or 2 as the algorithm of the next processor; any other value
// stores 0. The settings are read when a processor is created.
void SelectTempoAlgorithm(int algorithm);
void SetTempoSettings(const TempoSettings& settings);
std::unique_ptr<TempoProcessor> CreateTempoProcessor();
// The current processor, created when there is none. UI thread only.
TempoProcessor& CurrentTempoProcessor();
// Closes and deletes the current processor. Whoever plays it must have let
// go of it first.
void DestroyTempoProcessor();
bool HasTempoProcessor();

}  // namespace harkwell::audio
