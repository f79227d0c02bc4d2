// Shared by the scheduler's tests: a time zone set for one test, local times
// written with their offset ("2025-03-30 03:00 +0200") so that neither the
// input nor the expected value goes through the code under test, a settable
// clock, and a player that records what the scheduler asked of it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/player_control.h"
#include "scheduler/scheduler_clock.h"
#include "support_fakes/idle_player_control.h"

namespace harkwell::testing {

// Sets TZ for its lifetime and restores the previous value.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~TimeZone() {
    if (previous_) {
      ::setenv("TZ", previous_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  std::optional<std::string> previous_;
};

// "YYYY-MM-DD HH:MM[:SS] +HHMM" to Unix seconds, by plain arithmetic.
inline std::int64_t At(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char sign = '+';
  int offset = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d %c%d", &year, &month, &day, &hour, &minute, &second, &sign,
                  &offset) != 8) {
    second = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d %c%d", &year, &month, &day, &hour, &minute, &sign, &offset) != 7) {
      ADD_FAILURE() << "cannot read the time " << text;
      return 0;
    }
  }
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  const std::int64_t offsetSeconds = (offset / 100 * 3600 + offset % 100 * 60) * (sign == '-' ? -1 : 1);
  return static_cast<std::int64_t>(::timegm(&fields)) - offsetSeconds;
}

// Unix seconds as the C library shows them in the current zone, with offset.
inline std::string Local(std::int64_t unixSeconds) {
  const auto time = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  char text[64] = "";
  if (localtime_r(&time, &local) == nullptr) return "?";
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M %z", &local);
  return text;
}

class FakeClock final : public SchedulerClock {
 public:
  std::int64_t WallMs() override { return wallMs; }
  std::int64_t ElapsedMs() override { return elapsedMs; }
  // Time passing: both clocks move.
  void Advance(std::int64_t ms) {
    wallMs += ms;
    elapsedMs += ms;
  }
  void SetWall(std::int64_t unixSeconds) { wallMs = unixSeconds * 1000; }

  std::int64_t wallMs = 0;
  std::int64_t elapsedMs = 1'000'000;
};

class FakePlayer final : public testing::IdlePlayerControl {
 public:
  void ReplaceQueue(std::vector<std::string> locations, int start) override {
    calls.push_back("play " + (locations.empty() ? std::string() : locations.front()) +
                    (muted ? " muted" : "") + (start == 0 ? "" : " from " + std::to_string(start)));
    playing = true;
  }
  void PlayEntry(int index, bool) override { calls.push_back("entry " + std::to_string(index)); }
  PlaybackStatus Status() override { return playing ? PlaybackStatus::kPlaying : PlaybackStatus::kStopped; }
  NowPlayingInfo NowPlaying() override {
    NowPlayingInfo info;
    info.location = nowPlaying;
    return info;
  }
  void Stop() override {
    calls.push_back("stop");
    playing = false;
  }
  void SetMuted(bool value) override {
    calls.push_back(value ? "mute" : "unmute");
    muted = value;
  }
  bool Muted() override { return muted; }
  void StartRecording() override {
    calls.push_back("record");
    recording = true;
  }
  void StopRecording() override {
    calls.push_back("stop recording");
    recording = false;
  }
  bool IsRecording() override { return recording; }

  std::vector<std::string> TakeCalls() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
  std::string nowPlaying;
  bool playing = false;
  bool muted = false;
  bool recording = false;
};

}  // namespace harkwell::testing
