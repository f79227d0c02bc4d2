// Status-bar and title refresh.
#include "player/player_display.h"

#include <cmath>

#include "audio/output/output_stream.h"
#include "audio/recording/recorder.h"
#include "media/tag_lookup.h"
#include "player/now_playing.h"
#include "player/status_texts.h"

namespace harkwell {

// Only references are kept, and every refresh reads the session, transport, queue, settings and
// recorder again, so all of them must outlive the display.
PlayerDisplay::PlayerDisplay(UiPort& port, const Settings& settings, const PlayQueue& queue,
                             const MediaSession& session, const Transport& transport,
                             const audio::Recorder& recorder)
    : port_(port), settings_(settings), queue_(queue), session_(session), transport_(transport),
      recorder_(recorder) {}

int PlayerDisplay::CurrentBitrate() const {
  const audio::MediaStream* stream = session_.TagStream();
  if (stream == nullptr) return 0;
  // The tag stream's measured rate wins and is rounded to the nearest whole kbps, so 127.6 shows
  // as 128; zero or a negative value falls through to the next source.
  if (const double live = stream->BitrateKbps(); live > 0) return static_cast<int>(std::lround(live));
  if (session_.OpenTimeBitrateKbps() > 0) return session_.OpenTimeBitrateKbps();
  return session_.Tags() != nullptr ? IcyBitrate(*session_.Tags()) : 0;
}

void PlayerDisplay::RefreshStatus() {
  // Returning here leaves the status bar showing whatever it last showed.
  if (session_.Loading() || transport_.Busy()) return;
  StatusFacts facts;
  facts.volume = settings_.volume;
  facts.recording = recorder_.IsRecording();
  // An active video takes precedence over an audio output, and for video no bitrate is filled in.
  if (VideoBackend* video = session_.ActiveVideo()) {
    const VideoStatus status = video->Status();
    facts.open = true;
    facts.activity = status.playing  ? audio::Activity::Playing
                     : status.paused ? audio::Activity::Paused
                                     : audio::Activity::Stopped;
    facts.lengthSeconds = status.durationSeconds;
    // The position is set only when the length is known and positive, so a live stream or an item
    // of unknown length keeps StatusFacts' default position.
    if (facts.lengthSeconds > 0) facts.positionSeconds = status.positionSeconds;
    facts.videoShown = status.shown;
  } else if (const audio::OutputStream* output = session_.Output()) {
    facts.open = true;
    facts.activity = output->GetActivity();
    facts.lengthSeconds = session_.LengthSeconds();
    if (facts.lengthSeconds > 0) facts.positionSeconds = session_.PositionSeconds();
    facts.bitrateKbps = CurrentBitrate();
    facts.variableBitrate = session_.TagStream() != nullptr && session_.TagStream()->IsVariableBitrate();
  }
  // With neither video nor output, the facts still carry the volume and the recording flag, and
  // `open` keeps its default.
  port_.SetStatusTexts(BuildStatusTexts(facts));
}

void PlayerDisplay::RefreshTitle() {
  TitleFacts facts;
  facts.showTitleInWindow = settings_.showTitleInWindow;
  // An index of -1 or past the end leaves both the entry and the now-playing text empty, so only
  // the window title setting shapes the result.
  if (queue_.current >= 0 && static_cast<std::size_t>(queue_.current) < queue_.entries.size()) {
    facts.currentEntry = queue_.entries[static_cast<std::size_t>(queue_.current)];
    // A video's own title is preferred over any tags the session holds.
    if (VideoBackend* video = session_.ActiveVideo()) {
      facts.nowPlaying = video->Title();
    } else if (session_.Tags() != nullptr) {
      facts.nowPlaying = NowPlayingText(*session_.Tags());
    }
  }
  port_.SetWindowTitle(BuildWindowTitle(facts));
}

}  // namespace harkwell
