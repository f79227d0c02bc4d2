// Status-bar and window-title texts.
#include "player/status_texts.h"

#include <cmath>
#include <cstdio>

#include "i18n/localize.h"
#include "player/clock_text.h"
#include "support/file_name.h"

namespace harkwell {
namespace {

// With no output stream the state reads as stopped whatever activity the facts carry; a stalled
// stream adds no word, so the text may start with the bitrate or even be empty.
std::string StateText(const StatusFacts& facts) {
  std::string state;
  switch (facts.open ? facts.activity : audio::Activity::Stopped) {
    case audio::Activity::Stopped: state = Localize("Stopped"); break;
    case audio::Activity::Playing: state = Localize("Playing"); break;
    case audio::Activity::Paused: state = Localize("Paused"); break;
    default: break;  // stalled: waiting for data says nothing
  }
  const auto append = [&state](const std::string& part) {
    if (!state.empty()) state += " | ";
    state += part;
  };
  if (facts.bitrateKbps > 0) {
    char text[48];
    // A bitrate of 0 or below is left out; 128 gives "~128 kbps VBR" when variableBitrate is set
    // and "128 kbps" otherwise.
    std::snprintf(text, sizeof text, facts.variableBitrate ? "~%d kbps VBR" : "%d kbps", facts.bitrateKbps);
    append(text);
  }
  if (facts.recording) append(Localize("REC"));
  if (facts.videoShown) append(Localize("Video"));
  return state;
}

}  // namespace

std::array<std::string, 3> BuildStatusTexts(const StatusFacts& facts) {
  std::string time = "--:-- / --:--";
  // The time stays as dashes unless a stream is open, a position is known and the length is above
  // 0, so an unknown length never shows a clock.
  if (facts.open && facts.positionSeconds && facts.lengthSeconds > 0) {
    time = FormatClock(*facts.positionSeconds) + " / " + FormatClock(facts.lengthSeconds);
  }
  char volume[64];
  // The volume is a factor rounded to a percentage: 0.8 gives 80, and an amplified 2.5 gives 250.
  std::snprintf(volume, sizeof volume, "%s: %d%%", Localize("Vol").c_str(),
                static_cast<int>(std::lround(facts.volume * 100.0)));
  return {time, volume, StateText(facts)};
}

std::string BuildWindowTitle(const TitleFacts& facts) {
  std::string title = "Harkwell";
  // The now-playing text wins over the entry's file name; when both are empty no " - " separator
  // is added.
  if (!facts.showTitleInWindow || !facts.currentEntry) return title;
  const std::string shown = facts.nowPlaying.empty() ? std::string(FileNamePart(*facts.currentEntry)) : facts.nowPlaying;
  if (!shown.empty()) title += " - " + shown;
  return title;
}

}  // namespace harkwell
