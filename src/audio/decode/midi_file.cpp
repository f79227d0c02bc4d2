// Standard MIDI File timing: walks every track's events (running status, meta
// and system-exclusive events included) only to find tempo changes and track
// ends; every length read from the file is bounds-checked.
#include "audio/decode/midi_file.h"

#include <algorithm>
#include <cmath>

namespace harkwell::audio {
namespace {

// 500000 microseconds per quarter note is half a second per beat; used until the first tempo
// event.
constexpr std::uint32_t kDefaultMicrosecondsPerQuarter = 500000;  // 120 bpm

// The most significant byte comes first; the caller keeps at + count inside bytes. For example, 01
// E0 gives 480.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// RIFF chunk sizes are little-endian, so the highest byte is read first from the end.
std::uint32_t LittleEndian32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// The SMF inside a RIFF RMID file's "data" chunk, or the bytes themselves.
std::optional<std::string> UnwrapRmi(const std::string& bytes) {
  // Bytes not starting with "RIFF" pass through unchanged, as a plain SMF.
  if (bytes.compare(0, 4, "RIFF") != 0) return bytes;
  if (bytes.size() < 12 || bytes.compare(8, 4, "RMID") != 0) return std::nullopt;
  // Each RIFF chunk has an 8-byte id and size header, and odd sizes are padded: a 5-byte chunk
  // moves at by 14.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    std::uint32_t size = LittleEndian32(bytes, at + 4);
    // A chunk claiming more than what is left rejects the file; the loop condition keeps the
    // subtraction from underflowing.
    if (size > bytes.size() - at - 8) return std::nullopt;
    if (bytes.compare(at, 4, "data") == 0) return bytes.substr(at + 8, size);
    at += 8 + size + (size & 1);
  }
  return std::nullopt;
}

// Seven bits per byte, with the high bit meaning more follow, for at most 4 bytes; 81 00 reads as
// 128. It fails on running out of bytes or needing a fifth byte, and at is left past what was
// read.
bool ReadVariableLength(const std::string& bytes, std::size_t& at, std::uint32_t& value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    if (at >= bytes.size()) return false;
    auto byte = static_cast<unsigned char>(bytes[at++]);
    value = (value << 7) | (byte & 0x7Fu);
    if (!(byte & 0x80)) return true;
  }
  return false;
}

}  // namespace

std::optional<MidiTiming> MidiTiming::Parse(const std::string& fileBytes) {
  auto smf = UnwrapRmi(fileBytes);
  // 14 bytes is the 8-byte MThd header plus the 6 bytes of format, track count and division.
  if (!smf || smf->size() < 14 || smf->compare(0, 4, "MThd") != 0) return std::nullopt;
  std::uint32_t headerSize = BigEndian(*smf, 4, 4);
  // Fewer than 6 header bytes have no division; more than remain cannot fit.
  if (headerSize < 6 || headerSize > smf->size() - 8) return std::nullopt;
  MidiTiming timing;
  std::uint32_t division = BigEndian(*smf, 12, 2);
  // High bit set means SMPTE division: the high byte is minus the frames per second and the low
  // byte is ticks per frame. E7 28 gives 25 fps and 40 ticks, so 1/1000 s per tick.
  if (division & 0x8000) {
    int framesPerSecond = -static_cast<int>(static_cast<std::int8_t>(division >> 8));
    int ticksPerFrame = static_cast<int>(division & 0xFF);
    if (framesPerSecond <= 0 || ticksPerFrame <= 0) return std::nullopt;
    timing.smpteSecondsPerTick_ = 1.0 / (framesPerSecond * ticksPerFrame);
  } else {
    if (division == 0) return std::nullopt;
    timing.ticksPerQuarter_ = static_cast<int>(division);
  }
  bool anyTrack = false;
  // Chunks that are not MTrk are stepped over by their size.
  for (std::size_t at = 8 + headerSize; at + 8 <= smf->size();) {
    std::uint32_t size = BigEndian(*smf, at + 4, 4);
    // A last track whose size overshoots the file is read as far as it goes.
    std::size_t available = std::min<std::size_t>(size, smf->size() - at - 8);
    if (smf->compare(at, 4, "MTrk") == 0) anyTrack |= timing.ParseTrack(smf->substr(at + 8, available));
    at += 8 + available;
  }
  // ParseTrack always returns true, so any MTrk chunk at all makes the file acceptable.
  if (!anyTrack) return std::nullopt;
  timing.smf_ = std::move(*smf);
  // Runs after every track is read, because tempo events from all tracks are merged into one map.
  timing.BuildTempoMap();
  return timing;
}

bool MidiTiming::ParseTrack(const std::string& track) {
  std::size_t at = 0;
  std::int64_t tick = 0;
  unsigned char runningStatus = 0;
  while (at < track.size()) {
    std::uint32_t delta = 0;
    if (!ReadVariableLength(track, at, delta) || at >= track.size()) break;
    tick += delta;
    auto status = static_cast<unsigned char>(track[at]);
    if (status & 0x80) {
      ++at;
    } else if (runningStatus) {
      status = runningStatus;
    } else {
      break;  // data byte without a status: the rest of the track is unreadable
    }
    std::uint32_t length = 0;
    // Meta event: type, length, then data. Type 0x51 with 3 bytes carries microseconds per
    // quarter, and 0x2F ends the track.
    if (status == 0xFF) {
      if (at >= track.size()) break;
      auto type = static_cast<unsigned char>(track[at++]);
      if (!ReadVariableLength(track, at, length) || length > track.size() - at) break;
      if (type == 0x51 && length == 3) tempoEvents_.emplace_back(tick, BigEndian(track, at, 3));
      at += length;
      if (type == 0x2F) break;
    } else if (status == 0xF0 || status == 0xF7) {
      if (!ReadVariableLength(track, at, length) || length > track.size() - at) break;
      at += length;
    } else {
      runningStatus = status;
      unsigned char kind = status & 0xF0;
      // Program change and channel pressure carry one data byte; other channel messages carry two.
      // at may pass the end here, and the loop condition then stops.
      at += (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
    }
    // The length is the latest event tick over all tracks.
    totalTicks_ = std::max(totalTicks_, tick);
  }
  return true;
}

void MidiTiming::BuildTempoMap() {
  // SMPTE timing has one fixed rate, so tempo events are ignored.
  if (smpteSecondsPerTick_ > 0) {
    tempoMap_.push_back({0, smpteSecondsPerTick_});
    return;
  }
  // A stable sort keeps file order among equal ticks, so the later event overwrites the earlier
  // one below.
  std::stable_sort(tempoEvents_.begin(), tempoEvents_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // For example, 500000 microseconds at 480 ticks per quarter is 0.5/480 s per tick.
  auto secondsPerTick = [this](std::uint32_t microseconds) { return microseconds / 1e6 / ticksPerQuarter_; };
  tempoMap_.push_back({0, secondsPerTick(kDefaultMicrosecondsPerQuarter)});
  for (const auto& [tick, microseconds] : tempoEvents_) {
    // A zero tempo would give 0 seconds per tick and a division by zero in SecondsToTicks.
    if (microseconds == 0) continue;
    // A tempo at tick 0, or a repeat at the same tick, replaces the entry instead of adding an
    // empty segment.
    if (tempoMap_.back().tick == tick)
      tempoMap_.back().secondsPerTick = secondsPerTick(microseconds);
    else
      tempoMap_.push_back({tick, secondsPerTick(microseconds)});
  }
}

// Sums each segment up to ticks. With map {0, 1/960} and {960, 1/480}, 1440 ticks give 960/960 +
// 480/480 = 2 s.
double MidiTiming::TicksToSeconds(std::int64_t ticks) const {
  double seconds = 0.0;
  for (std::size_t i = 0; i < tempoMap_.size(); ++i) {
    std::int64_t segmentEnd = i + 1 < tempoMap_.size() ? tempoMap_[i + 1].tick : ticks;
    std::int64_t end = std::min(ticks, segmentEnd);
    if (end > tempoMap_[i].tick) seconds += static_cast<double>(end - tempoMap_[i].tick) * tempoMap_[i].secondsPerTick;
    if (segmentEnd >= ticks) break;
  }
  return seconds;
}

// The inverse, with the last segment running on without end; in the same map, 2 s passes 1 s in
// the first segment, then gives 960 + 480 = 1440.
std::int64_t MidiTiming::SecondsToTicks(double seconds) const {
  double elapsed = 0.0;
  for (std::size_t i = 0; i < tempoMap_.size(); ++i) {
    const TempoChange& change = tempoMap_[i];
    bool last = i + 1 == tempoMap_.size();
    double segmentSeconds =
        last ? 0.0 : static_cast<double>(tempoMap_[i + 1].tick - change.tick) * change.secondsPerTick;
    if (last || elapsed + segmentSeconds > seconds) {
      return change.tick + std::llround((seconds - elapsed) / change.secondsPerTick);
    }
    elapsed += segmentSeconds;
  }
  // Reached only with an empty map, which Parse never leaves.
  return 0;
}

}  // namespace harkwell::audio
