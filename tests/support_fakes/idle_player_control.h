// A PlayerControl that plays nothing and answers like a stopped player. Test
// doubles derive from it and override only what their test records, so a
// method added to the interface does not touch every double.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/player_control.h"

namespace harkwell::testing {

class IdlePlayerControl : public PlayerControl {
 public:
  void ReplaceQueue(std::vector<std::string>, int) override {}
  void PlayAndReport(std::string, std::function<void(bool opened)> finished) override {
    if (finished) finished(false);
  }
  void PlayEntry(int, bool) override {}
  void SeekTo(double) override {}
  double PositionSeconds() override { return 0.0; }
  PlaybackStatus Status() override { return PlaybackStatus::kStopped; }
  bool HasChapters() override { return false; }
  NowPlayingInfo NowPlaying() override { return {}; }
  void Stop() override {}
  void SetMuted(bool) override {}
  bool Muted() override { return false; }
  void StartRecording() override {}
  void StopRecording() override {}
  bool IsRecording() override { return false; }
  void SetChaptersFor(std::string, std::vector<ChapterMark>) override {}
  void SetVolume(double) override {}
  void SetRate(double) override {}
  void AddChangeListener(std::function<void(PlayerChange)>) override {}
};

}  // namespace harkwell::testing
