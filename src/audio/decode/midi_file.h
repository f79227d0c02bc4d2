// Reads what a Standard MIDI File says about time (division, tempo changes,
// the last event of every track) so that a MIDI stream knows its length and
// can turn positions into ticks. RIFF-wrapped files (.rmi) are unwrapped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace harkwell::audio {

class MidiTiming {
 public:
  // Null when the bytes are not a Standard MIDI File.
  static std::optional<MidiTiming> Parse(const std::string& fileBytes);

  // The Standard MIDI File itself (without an RMI wrapper).
  const std::string& SmfBytes() const { return smf_; }
  std::int64_t TotalTicks() const { return totalTicks_; }
  double TicksToSeconds(std::int64_t ticks) const;
  std::int64_t SecondsToTicks(double seconds) const;
  double LengthSeconds() const { return TicksToSeconds(totalTicks_); }

 private:
  struct TempoChange {
    std::int64_t tick;
    double secondsPerTick;
  };
  bool ParseTrack(const std::string& track);
  void BuildTempoMap();

  std::string smf_;
  int ticksPerQuarter_ = 0;
  double smpteSecondsPerTick_ = 0.0;  // non-zero for SMPTE time division
  std::int64_t totalTicks_ = 0;
  std::vector<std::pair<std::int64_t, std::uint32_t>> tempoEvents_;  // tick, microseconds per quarter
  std::vector<TempoChange> tempoMap_;
};

}  // namespace harkwell::audio
