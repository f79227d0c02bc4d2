// The player's routes, steps and answers to other subsystems.
#include "player/player_module.h"

#include "audio/chain/effects_module.h"
#include "audio/engine/audio_engine.h"
#include "audio/output/output_stream.h"
#include "audio/recording/recording_module.h"
#include "audio/tempo/tempo_processor.h"
#include "base/command_ids.h"
#include "base/module_set.h"
#include "base/ui_port.h"
#include "bookmarks/resume_positions.h"
#include "history/song_history_capture.h"
#include "i18n/localize.h"
#include "media/tag_lookup.h"
#include "player/now_playing.h"
#include "player/stack_options.h"
#include "player/tempo_options.h"
#include "playlist/folder_scan.h"
#include "playlist/play_queue.h"
#include "settings/settings_store.h"
#include "speech/speak.h"

namespace harkwell {
namespace {

// For the file-name fallback of an entry without tags.
struct NoTags final : TagSource {
  // Every block is absent, so TrackAnnouncement gets a tag source with nothing in it and only the
  // location to work from.
  std::optional<std::string> Block(int) const override { return std::nullopt; }
};

}  // namespace

PlayerModule::PlayerModule(ProgramServices& services, audio::AudioEngine& engine, audio::EffectsModule& effects,
                           audio::RecordingModule& recording)
    : services_(services), effects_(effects), recording_(recording) {
  // commands_ is created first because StackOptions takes *commands_. CreateHooks already reads
  // services_, which the initializer list has set by then.
  commands_ = std::make_unique<PlayerCommands>(services.port, services.settings.Values(), services.queue, engine,
                                               effects.Chain(), recording.FileRecorder(), CreateHooks());
  options_ = std::make_unique<StackOptions>(services.settings.Values(), engine, effects, *commands_);
  // The effects module sends its stream-parameter changes here and asks whether the current item
  // is live. The lambdas call through commands_, so they are valid only while this module lives.
  effects.SetStreamTarget({[this](int id, float value) { commands_->ApplyStreamParameter(id, value); },
                           [this] { return commands_->IsLive(); }});
  // The recorder gets the current output stream from the session and asks the player to refresh
  // the status bar when its state changes.
  recording.SetSource({[this] { return commands_->Session().Output(); }, [this] { commands_->RefreshStatus(); }});
}

PlayerModule::~PlayerModule() = default;

PlayerHooks PlayerModule::CreateHooks() {
  PlayerHooks hooks;
  Settings& settings = services_.settings.Values();
  // The hooks capture the Settings object by reference, so it must outlive the player.
  hooks.session.resumePosition = [&settings](const std::string& location, double lengthSeconds) {
    return GetResumePosition(location, settings, lengthSeconds);
  };
  // The video player is one of the program's modules, when it has one.
  hooks.session.video = [this] { return services_.modules.Find<VideoBackend>(); };
  hooks.transport.storePosition = [&settings](const std::string& location, double position, double length) {
    // The hook receives position before length, while StorePosition takes length before position.
    StorePosition(location, settings, length, position);
  };
  // The playlist manager, when open, moves its selection to the new entry.
  hooks.transport.followCurrent = [this] { services_.port.PostMessage(message::kPlaylistFollow, 0, 0); };
  // A station opens on a worker thread: a recording asked for meanwhile
  // starts once it has opened, and not at all when it could not open.
  hooks.transport.entrySettled = [this](bool opened) {
    // This acts only when StartRecording was deferred. The flag is cleared before recording
    // starts, so a second settle does nothing, and a failed open drops the request.
    if (!recordWhenOpened_) return;
    recordWhenOpened_ = false;
    if (opened) RecordWhatPlays();
  };
  hooks.streamTitleChanged = [&settings](const std::string& title) {
    // Whether the new title is spoken follows the speakTrackChange setting at the moment the title
    // arrives.
    CaptureStreamTitle(title, settings.speakTrackChange);
  };
  return hooks;
}

std::vector<CommandRoute> PlayerModule::Commands() {
  // Each route is an inclusive range of command ids. The raw pointer stays valid because the
  // module owns commands_ for as long as its routes are used.
  PlayerCommands* player = commands_.get();
  return {
      Route(command::kPlayPause, command::kPause, this, &PlayerModule::Transport),
      Route(command::kSpeakNowPlayingHotkey, command::kSpeakNowPlayingHotkey, this, &PlayerModule::Information),
      Route(command::kBeginning, command::kMute, this, &PlayerModule::Transport),
      Route(command::kPreviousSeekUnit, command::kNextSeekUnit, this, &PlayerModule::Transport),
      Route(command::kSpeakSeekUnit, command::kSpeakSeekUnit, this, &PlayerModule::Transport),
      Route(command::kSpeakFileName, command::kShowTitle + 9, this, &PlayerModule::Information),
      {command::kOpenFiles, command::kOpenFiles, [player](int, std::intptr_t) { player->OpenFiles(); }},
      {command::kOpenUrl, command::kOpenUrl, [player](int, std::intptr_t) { player->OpenUrl(); }},
      {command::kAddFolder, command::kAddFolder, [player](int, std::intptr_t) { player->AddFolder(); }},
      {command::kRecentFirst, command::kRecentLast,
       [player](int command, std::intptr_t) { player->PlayRecent(command - command::kRecentFirst); }},
  };
}

std::vector<MessageRoute> PlayerModule::Messages() {
  return {{message::kStreamTitle, [this](std::intptr_t, std::intptr_t) {
             // The message's parameters are ignored. The title is handled first, then listeners
             // hear of a state change.
             commands_->OnStreamTitleChanged();
             Notify(PlayerChange::kState);
           }}};
}

std::vector<TimerRoute> PlayerModule::Timers() {
  return {{timer::kStatus, [this] {
             // On each tick the status bar is refreshed and then every listener gets a state
             // notice.
             commands_->RefreshStatus();
             Notify(PlayerChange::kState);
           }}};
}

std::vector<StartStep> PlayerModule::StartSteps() {
  return {
      {StartStage::kEffects, [this] {
         // Tempo settings are set at the effects stage, before any playback starts.
         audio::SetTempoSettings(TempoSettingsOf(services_.settings.Values()));
         return true;
       }},
      {StartStage::kTimers, [this] {
         services_.port.StartTimer(timer::kStatus, timer::kStatusPeriodMs, false);
         return true;
       }},
      {StartStage::kInitialPlayback, [this] { return PlayInitialQueue(); }},
      {StartStage::kAfterShown, [this] {
         // The saved state is restored only when the earlier start steps left the queue empty, so
         // entries already queued win over the last run's state.
         if (services_.queue.entries.empty()) commands_->Restore(services_.settings.LoadPlaybackState());
         return true;
       }},
  };
}

std::vector<StopStep> PlayerModule::StopSteps() {
  return {{StopStage::kPlayback, [this] { SaveState(); }}};
}

bool PlayerModule::PlayInitialQueue() {
  PlayQueue& queue = services_.queue;
  // Playback starts only when entries exist and none is current yet; the title and status are
  // refreshed in every case. The step always reports success.
  if (!queue.entries.empty() && queue.current < 0) {
    int start = 0;
    if (services_.settings.Values().loadFolder && queue.entries.size() == 1) {
      // The entry is copied because LoadContainingFolder is handed the queue, so a reference into
      // it would not be safe to rely on. `start` becomes the index that call returns.
      const std::string only = queue.entries.front();
      start = LoadContainingFolder(only, queue);
    }
    commands_->Player().PlayEntry(start, true);
  }
  commands_->RefreshTitle();
  commands_->RefreshStatus();
  return true;
}

void PlayerModule::SaveState() {
  // The position is read before Shutdown, which closes everything, and the queue is saved together
  // with that position afterwards.
  const double position = commands_->PositionForSavedState();
  commands_->Shutdown();
  services_.settings.SavePlaybackState(services_.queue, position);
}

void PlayerModule::Transport(int command, std::intptr_t lParam) {
  commands_->HandleTransportCommand(command, lParam);
  // Seek-like commands send kSeeked before the kState notice that every transport command sends.
  switch (command) {
    case command::kSeekBackward:
    case command::kSeekForward:
    case command::kBeginning:
    case command::kJumpToTime: Notify(PlayerChange::kSeeked); break;
    default: break;
  }
  Notify(PlayerChange::kState);
}

void PlayerModule::Notify(PlayerChange change) {
  // Listeners are called in the order they were added.
  for (const auto& listener : listeners_) listener(change);
}

void PlayerModule::Information(int command, std::intptr_t) { commands_->HandleInformationCommand(command); }

void PlayerModule::ReplaceQueue(std::vector<std::string> locations, int start) {
  commands_->ReplaceQueue(std::move(locations), start);
  Notify(PlayerChange::kState);
}

void PlayerModule::PlayAndReport(std::string location, std::function<void(bool opened)> finished) {
  // Unlike ReplaceQueue, no change notice is sent here; the caller learns the outcome through
  // `finished`.
  commands_->ReplaceQueue({std::move(location)}, 0, std::move(finished));
}

void PlayerModule::PlayEntry(int index, bool autoplay) {
  commands_->Player().PlayEntry(index, autoplay);
  Notify(PlayerChange::kState);
}

void PlayerModule::SeekTo(double seconds) {
  commands_->Player().SeekTo(seconds);
  // kSeeked goes out before kState, as in Transport.
  Notify(PlayerChange::kSeeked);
  Notify(PlayerChange::kState);
}

void PlayerModule::SetVolume(double factor) {
  commands_->Player().SetVolume(factor);
  Notify(PlayerChange::kState);
}

// The rate goes the way of the effect keys: clamped to its parameter's
// range, stored and applied to what plays.
void PlayerModule::SetRate(double factor) {
  effects_.State().SetEffectParameter(audio::effect_parameter::kRate, static_cast<float>(factor));
  // The status is refreshed so the new rate shows without waiting for the timer.
  commands_->RefreshStatus();
  Notify(PlayerChange::kState);
}

void PlayerModule::AddChangeListener(std::function<void(PlayerChange)> listener) {
  // Empty functions are dropped, so Notify never calls an empty std::function, which would throw
  // bad_function_call.
  if (listener) listeners_.push_back(std::move(listener));
}

std::vector<OutputDeviceChoice> PlayerModule::OutputDevices() { return options_->OutputDevices(); }

int PlayerModule::CurrentOutputDevice() { return options_->CurrentOutputDevice(); }

void PlayerModule::ApplyChangedOptions(const Settings& before, int chosenDevice) {
  options_->ApplyChangedOptions(before, chosenDevice);
  Notify(PlayerChange::kState);
}

bool PlayerModule::LoadImpulseResponse(const std::string& path) { return options_->LoadImpulseResponse(path); }

double PlayerModule::PositionSeconds() { return commands_->Player().CurrentPosition(); }

PlaybackStatus PlayerModule::Status() {
  if (VideoBackend* video = commands_->Session().ActiveVideo()) {
    const VideoStatus status = video->Status();
    // Video wins, as on the status bar: playing, else paused, else stopped.
    return status.playing ? PlaybackStatus::kPlaying : status.paused ? PlaybackStatus::kPaused : PlaybackStatus::kStopped;
  }
  const audio::OutputStream* output = commands_->Session().Output();
  if (output == nullptr) return PlaybackStatus::kStopped;
  switch (output->GetActivity()) {
    case audio::Activity::Playing:
    // A stalled output still counts as playing.
    case audio::Activity::Stalled: return PlaybackStatus::kPlaying;
    case audio::Activity::Paused: return PlaybackStatus::kPaused;
    case audio::Activity::Stopped: return PlaybackStatus::kStopped;
  }
  // This is reached only for an activity value outside the four handled above.
  return PlaybackStatus::kStopped;
}

bool PlayerModule::HasChapters() { return commands_->Chapters().HasChapters(); }

void PlayerModule::SetChaptersFor(std::string location, std::vector<ChapterMark> chapters) {
  std::vector<audio::Chapter> list;
  list.reserve(chapters.size());
  for (ChapterMark& chapter : chapters) list.push_back({chapter.startSeconds, std::move(chapter.title)});
  commands_->SetChaptersFor(std::move(location), std::move(list));
}

NowPlayingInfo PlayerModule::NowPlaying() {
  NowPlayingInfo info;
  const PlayQueue& queue = services_.queue;
  if (queue.current >= 0 && static_cast<std::size_t>(queue.current) < queue.entries.size()) {
    info.location = queue.entries[static_cast<std::size_t>(queue.current)];
  }
  MediaSession& session = commands_->Session();
  info.openSerial = session.OpenSerial();
  info.live = session.Live();
  // A live stream reports length 0.
  info.lengthSeconds = session.Live() ? 0.0 : session.LengthSeconds();
  if (const TagSource* tags = session.Tags()) {
    info.title = NowPlayingText(*tags);
    info.artist = GetTag(*tags, "ARTIST");
    info.album = GetTag(*tags, "ALBUM");
    info.stationName = StationName(*tags);
    const std::string tagTitle = GetTag(*tags, "TITLE");
    // The TITLE tag replaces the composed now-playing text, except on live streams, where the
    // composed text is kept.
    if (!tagTitle.empty() && !info.live) info.title = tagTitle;
  }
  // A video's title overrides anything taken from tags.
  if (VideoBackend* video = session.ActiveVideo()) info.title = video->Title();
  // With no title from any source, the announcement is built from the location alone.
  if (info.title.empty() && !info.location.empty()) info.title = TrackAnnouncement(NoTags{}, info.location);
  return info;
}

void PlayerModule::Stop() {
  // A stop also cancels a recording waiting for an open.
  recordWhenOpened_ = false;
  commands_->Player().Stop();
  Notify(PlayerChange::kState);
}

void PlayerModule::SetMuted(bool muted) { commands_->Player().SetMuted(muted); }

bool PlayerModule::Muted() { return commands_->Player().Muted(); }

void PlayerModule::StartRecording() {
  if (IsRecording()) return;
  // While the transport is busy the request is only remembered; entrySettled starts the recording
  // once the entry has opened.
  if (commands_->Player().Busy()) {
    recordWhenOpened_ = true;
    return;
  }
  RecordWhatPlays();
}

void PlayerModule::RecordWhatPlays() {
  audio::Recorder& recorder = recording_.FileRecorder();
  // The flag of a recording whose stream has closed waits for the next
  // toggle; that recording is over, so it is ended (and said so) first.
  if (recorder.IsRecording()) recorder.StopRecording();
  recorder.ToggleRecording(commands_->Session().Output(), services_.settings.Values());
  // The status bar is refreshed right away so the recording indicator follows the toggle.
  commands_->RefreshStatus();
}

void PlayerModule::StopRecording() {
  recordWhenOpened_ = false;
  // Clearing the deferred flag first means a busy open that settles later no longer starts a
  // recording.
  recording_.FileRecorder().StopRecording();
  commands_->RefreshStatus();
}

// A pending request counts as recording. Otherwise WritingFile decides, not IsRecording, so a
// recorder whose file is no longer being written does not count.
bool PlayerModule::IsRecording() { return recordWhenOpened_ || recording_.FileRecorder().WritingFile(); }

}  // namespace harkwell
