// The player's side of the dispatcher: the transport, information, opening
// and recent-file commands, the status timer and stream-title messages, all
// turned into calls of the player core (opening, transport, display).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ui_port.h"
#include "chapters/chapter_list.h"
#include "player/media_session.h"
#include "player/player_display.h"
#include "player/transport.h"
#include "playlist/play_queue.h"
#include "settings/playback_state.h"
#include "settings/settings.h"

namespace harkwell::audio {
class AudioEngine;
class EffectChain;
class Recorder;
}  // namespace harkwell::audio

namespace harkwell {

// What the player reaches beyond the audio layer; each hook may be empty.
struct PlayerHooks {
  MediaSessionHooks session;  // refreshDisplay is filled in here
  TransportHooks transport;   // refreshStatus and refreshTitle are filled in here
  // A stream title arrived: the song history keeps and announces it.
  std::function<void(const std::string& title)> streamTitleChanged;
  std::function<void()> saveSettings;
};

class PlayerCommands {
 public:
  PlayerCommands(UiPort& port, Settings& settings, PlayQueue& queue, audio::AudioEngine& engine,
                 audio::EffectChain& chain, audio::Recorder& recorder, PlayerHooks hooks);
  ~PlayerCommands();

  void HandleTransportCommand(int command, std::intptr_t lParam);  // 201..221 but 214, 215, 219; 250
  void HandleInformationCommand(int command);                      // 214, 260..279
  void OpenFiles();
  void AddFolder();
  void OpenUrl();
  void PlayRecent(int index);
  void OnStreamTitleChanged();
  // Also keeps the status timer running only while the status changes by
  // itself (something plays or records): a silent player must not wake four
  // times a second.
  void RefreshStatus();
  void RefreshTitle() { display_->RefreshTitle(); }

  // Replaces the queue and plays from `start`.
  void ReplaceQueue(std::vector<std::string> entries, int start);
  // The same, then `finished` once with whether the entry opened.
  void ReplaceQueue(std::vector<std::string> entries, int start, std::function<void(bool opened)> finished);
  // Chapters from outside the file (a podcast's chapters file) for
  // `location`: used in place of the file's own whenever it opens, at once
  // when it is open now. UI thread.
  void SetChaptersFor(std::string location, std::vector<audio::Chapter> chapters);
  // The saved playback state of the last run: opened and positioned.
  void Restore(const RestoredPlayback& restored);
  // The pitch (1), tempo (2) and rate (3) stream effects on what plays now.
  void ApplyStreamParameter(int id, float value);
  bool IsLive() const { return session_->Live(); }
  // At the end of the program: the position to save, the resume position
  // stored, and everything closed.
  double PositionForSavedState() const;
  void Shutdown();

  MediaSession& Session() { return *session_; }
  ChapterList& Chapters() { return *chapters_; }
  Transport& Player() { return *transport_; }

 private:
  void SpeakInformation(int command);
  void ShowTagDialog(int command);
  std::optional<std::string> CurrentEntry() const;
  void LoadChaptersOfOpenedEntry(const audio::MediaStream* stream);

  UiPort& port_;
  Settings& settings_;
  PlayQueue& queue_;
  PlayerHooks hooks_;
  // The saved position of the restored entry, kept while it has not been
  // opened (a file on a drive not mounted yet), so saving does not lose it.
  std::string restoredLocation_;
  // The last stream title handled and the item it came from: stations
  // repeat their metadata every few seconds, and a repeat is not news.
  std::string lastStreamTitle_;
  std::uint64_t lastStreamTitleSerial_ = 0;
  double restoredPositionSeconds_ = 0.0;
  // The latest chapters supplied from outside and the location they belong to.
  std::string suppliedChaptersLocation_;
  std::vector<audio::Chapter> suppliedChapters_;
  std::unique_ptr<ChapterList> chapters_;
  std::unique_ptr<MediaSession> session_;
  std::unique_ptr<Transport> transport_;
  std::unique_ptr<PlayerDisplay> display_;
  const audio::Recorder& recorder_;
  bool statusTimerRunning_ = true;  // the window starts it
};

}  // namespace harkwell
