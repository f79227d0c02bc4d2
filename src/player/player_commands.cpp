// The player's commands.
#include "player/player_commands.h"

#include "base/command_ids.h"
#include "audio/output/output_stream.h"
#include "audio/recording/recorder.h"
#include "audio/tempo/tempo_processor.h"
#include "i18n/localize.h"
#include "media/info_texts.h"
#include "media/tag_lookup.h"
#include "playlist/clipboard_media.h"
#include "playlist/folder_scan.h"
#include "playlist/playlist_file.h"
#include "speech/speak.h"

namespace harkwell {
namespace {

constexpr int kTagDialog = 910;
constexpr int kJumpToTimeDialog = 660;
constexpr int kOpenUrlDialog = 650;
// Passed as the jump prompt's text limit.
constexpr std::size_t kJumpTextLimit = 63;

// The Open dialog's filters, as they stand in every language; the first,
// with audio, video and playlists, is preselected.
constexpr char kOpenWildcard[] =
    "All Supported|*.mp3;*.mp2;*.mp1;*.wav;*.ogg;*.oga;*.flac;*.m4a;*.m4b;*.m4r;*.mp4;*.wma;*.aac;*.opus;"
    "*.aiff;*.aif;*.ape;*.wv;*.alac;*.mid;*.midi;*.rmi;*.kar;*.dff;*.dsf;*.cda;*.mod;*.s3m;*.xm;*.it;*.mtm;"
    "*.umx;*.mpc;*.mka;*.caf;*.tta;*.mkv;*.avi;*.mov;*.webm;*.wmv;*.flv;*.ts;*.m2ts;*.vob;*.ogv;*.3gp;*.mpg;"
    "*.mpeg;*.m4v;*.divx;*.rmvb;*.m3u;*.m3u8;*.pls|"
    "Audio Files|*.mp3;*.mp2;*.mp1;*.wav;*.ogg;*.oga;*.flac;*.m4a;*.m4b;*.m4r;*.mp4;*.wma;*.aac;*.opus;"
    "*.aiff;*.aif;*.ape;*.wv;*.alac;*.mid;*.midi;*.rmi;*.kar;*.dff;*.dsf;*.cda;*.mod;*.s3m;*.xm;*.it;*.mtm;"
    "*.umx;*.mpc;*.mka;*.caf;*.tta|"
    "Video Files|*.mp4;*.mkv;*.avi;*.mov;*.webm;*.wmv;*.flv;*.ts;*.m2ts;*.vob;*.ogv;*.3gp;*.mpg;*.mpeg;*.m4v;"
    "*.divx;*.rmvb|"
    "Playlists|*.m3u;*.m3u8;*.pls|All Files (*.*)|*";

}  // namespace

// The chapter lambdas use session_ and transport_, which are built later. They run only when
// chapters act, so the construction order below must finish first.
PlayerCommands::PlayerCommands(UiPort& port, Settings& settings, PlayQueue& queue, audio::AudioEngine& engine,
                               audio::EffectChain& chain, audio::Recorder& recorder, PlayerHooks hooks)
    : port_(port), settings_(settings), queue_(queue), hooks_(std::move(hooks)), recorder_(recorder) {
  chapters_ = std::make_unique<ChapterList>(ChapterHost{
      [this] { return session_->HasOutput(); },
      [this] { return transport_->CurrentPosition(); },
      [this](double seconds) { transport_->SeekTo(seconds); },
      {}});
  // The caller's session hooks are copied, but loadChapters, downloadComplete and refreshDisplay
  // are always replaced here, so values the caller set for those three are not used.
  MediaSessionHooks sessionHooks = hooks_.session;
  sessionHooks.loadChapters = [this](const audio::MediaStream* stream) { LoadChaptersOfOpenedEntry(stream); };
  sessionHooks.downloadComplete = [this](const audio::MediaStream* stream) { chapters_->LoadChaptersIfEmpty(stream); };
  sessionHooks.refreshDisplay = [this] {
    display_->RefreshTitle();
    RefreshStatus();
  };
  // The session is built before the transport, which holds a reference to it; display_, used by
  // refreshDisplay, is built last, so no open may happen before the constructor ends.
  session_ = std::make_unique<MediaSession>(port, settings, engine, chain, recorder, queue, std::move(sessionHooks));
  TransportHooks transportHooks = hooks_.transport;
  transportHooks.hasChapters = [this] { return chapters_->HasChapters(); };
  transportHooks.moveChapter = [this](int direction) {
    if (direction > 0) chapters_->NextChapter();
    else chapters_->PreviousChapter();
  };
  transportHooks.refreshStatus = [this] { RefreshStatus(); };
  transportHooks.refreshTitle = [this] { display_->RefreshTitle(); };
  transport_ = std::make_unique<Transport>(settings, queue, *session_, chain, std::move(transportHooks));
  display_ = std::make_unique<PlayerDisplay>(port, settings, queue, *session_, *transport_, recorder);
}

PlayerCommands::~PlayerCommands() = default;

// The timer is started or stopped only when the need changes, tracked by statusTimerRunning_, so
// repeated refreshes do not restart it.
void PlayerCommands::RefreshStatus() {
  display_->RefreshStatus();
  const audio::OutputStream* output = session_->Output();
  const audio::Activity activity = output != nullptr ? output->GetActivity() : audio::Activity::Stopped;
  // A video keeps the timer too: its position comes from the video player.
  const bool changing = activity == audio::Activity::Playing || activity == audio::Activity::Stalled ||
                        recorder_.IsRecording() || session_->ActiveVideo() != nullptr;
  if (changing == statusTimerRunning_) return;
  statusTimerRunning_ = changing;
  if (changing) {
    port_.StartTimer(timer::kStatus, timer::kStatusPeriodMs, false);
  } else {
    port_.StopTimer(timer::kStatus);
  }
}

void PlayerCommands::HandleTransportCommand(int command, std::intptr_t lParam) {
  Transport& transport = *transport_;
  switch (command) {
    case command::kPlayPause: return transport.PlayPause();
    case command::kStop: return transport.Stop();
    case command::kPrevious: return transport.Previous();
    // The end of a track sends 1 when the next entry should wait paused.
    case command::kNext: return transport.Next(lParam != 1);
    case command::kSeekBackward: return transport.SeekBackward();
    case command::kSeekForward: return transport.SeekForward();
    case command::kVolumeUp: return transport.StepVolume(+1);
    case command::kVolumeDown: return transport.StepVolume(-1);
    case command::kSpeakElapsed: return transport.SpeakElapsed();
    case command::kSpeakRemaining: return transport.SpeakRemaining();
    case command::kSpeakTotal: return transport.SpeakTotal();
    case command::kPlay: return transport.Play();
    case command::kPause: return transport.Pause();
    case command::kBeginning: return transport.SeekTo(0.0);
    case command::kMute: return transport.ToggleMute();
    case command::kPreviousSeekUnit: return transport.CycleSeekUnit(-1);
    case command::kNextSeekUnit: return transport.CycleSeekUnit(+1);
    case command::kSpeakSeekUnit: return transport.SpeakSeekUnit();
    case command::kJumpToTime: {
      TextPrompt prompt{kJumpToTimeDialog, Localize("Jump to Time"), Localize("Enter &time (mm:ss or hh:mm:ss):"),
                        transport.JumpToTimeText(), false, kJumpTextLimit};
      // A cancelled prompt returns no value and leaves the position alone.
      if (const std::optional<std::string> typed = port_.AskText(prompt)) transport.JumpToTime(*typed);
      return;
    }
    default: return;
  }
}

// The chapters are stored even when they do not match the current entry. They apply later if that
// entry is opened.
void PlayerCommands::SetChaptersFor(std::string location, std::vector<audio::Chapter> chapters) {
  suppliedChaptersLocation_ = std::move(location);
  suppliedChapters_ = std::move(chapters);
  // Still opening: the open's own chapter load takes them.
  if (session_->HasOutput() && !session_->Loading() && CurrentEntry() == suppliedChaptersLocation_) {
    chapters_->ReplaceChapters(suppliedChapters_);
  }
}

// Supplied chapters win only when there are some and they belong to the current entry; otherwise
// chapters are read from the stream, which is null for video.
void PlayerCommands::LoadChaptersOfOpenedEntry(const audio::MediaStream* stream) {
  if (!suppliedChapters_.empty() && CurrentEntry() == suppliedChaptersLocation_) {
    chapters_->ReplaceChapters(suppliedChapters_);
  } else {
    chapters_->LoadChapters(stream);
  }
}

// Out-of-range indexes, including the -1 set by ReplaceQueue before PlayEntry picks an entry, give
// no entry.
std::optional<std::string> PlayerCommands::CurrentEntry() const {
  if (queue_.current < 0 || static_cast<std::size_t>(queue_.current) >= queue_.entries.size()) return std::nullopt;
  return queue_.entries[static_cast<std::size_t>(queue_.current)];
}

void PlayerCommands::HandleInformationCommand(int command) {
  // A command known to both tables is only spoken.
  if (SpokenInfoItemForCommand(command)) return SpeakInformation(command);
  if (TagDialogItemForCommand(command)) ShowTagDialog(command);
}

void PlayerCommands::SpeakInformation(int command) {
  const InfoItem item = *SpokenInfoItemForCommand(command);
  const std::optional<std::string> entry = CurrentEntry();
  // The file name needs no open stream, so it is handled before the nothing-playing check.
  if (item == InfoItem::FileName) {
    Speak(FileNameAnnouncement(entry ? std::optional<std::string_view>(*entry) : std::nullopt), true);
    return;
  }
  const audio::MediaStream* stream = session_->TagStream();
  if (stream == nullptr || session_->Tags() == nullptr) return Speak(NothingPlayingText(), true);
  std::string text;
  if (item == InfoItem::Format) {
    const audio::ChannelInfo info = stream->Info();
    std::optional<FormatFacts> facts;
    // Zero channels means the format is unknown, and the announcement gets no facts. An unknown
    // sample size is reported as 16 bits.
    if (info.channels > 0) {
      facts = FormatFacts{stream->BitrateKbps(), IcyBitrate(*session_->Tags()), info.sampleRate, info.channels,
                          info.bitsPerSample > 0 ? info.bitsPerSample : 16, info.floatSamples};
    }
    text = FormatAnnouncement(facts);
  } else if (item == InfoItem::Duration) {
    const double length = session_->LengthSeconds();
    // A length of 0 or less is reported as unknown; the URL flag lets the text tell streams apart.
    text = DurationAnnouncement(length > 0 ? std::optional<double>(length) : std::nullopt,
                                entry && IsUrl(*entry));
  } else {
    text = TagItemAnnouncement(item, ReadTagItem(*session_->Tags(), item));
  }
  Speak(text, true);
}

void PlayerCommands::ShowTagDialog(int command) {
  const InfoItem item = *TagDialogItemForCommand(command);
  const std::optional<std::string> entry = CurrentEntry();
  const audio::MediaStream* stream = session_->TagStream();
  std::string text;
  if (item == InfoItem::FileName) {
    text = FileNameDialogText(entry ? std::optional<std::string_view>(*entry) : std::nullopt);
  } else if (stream == nullptr || session_->Tags() == nullptr) {
    text = NothingPlayingText();
  } else if (item == InfoItem::Format) {
    const audio::ChannelInfo info = stream->Info();
    text = BitrateDialogText(stream->BitrateKbps(), info.sampleRate, info.channels);
  } else if (item == InfoItem::Duration) {
    double length = session_->LengthSeconds();
    // When the session knows no length, the stream's own length is tried, and 0 means unknown.
    if (length <= 0) length = stream->LengthSeconds().value_or(0.0);
    text = DurationDialogText(length > 0 ? std::optional<double>(length) : std::nullopt);
  } else {
    text = TagItemDialogText(item, ReadTagItem(*session_->Tags(), item));
  }
  // The prompt shows the text; its answer is discarded.
  port_.AskText(TextPrompt{kTagDialog, std::string(TagDialogTitle(item)), "", text, true, 0});
}

void PlayerCommands::ReplaceQueue(std::vector<std::string> entries, int start) {
  ReplaceQueue(std::move(entries), start, nullptr);
}

// An empty list leaves the current queue untouched and reports failure through finished. Otherwise
// current is set to -1 before PlayEntry, so no stale index survives the swap.
void PlayerCommands::ReplaceQueue(std::vector<std::string> entries, int start,
                                  std::function<void(bool opened)> finished) {
  if (entries.empty()) {
    if (finished) finished(false);
    return;
  }
  queue_.entries = std::move(entries);
  queue_.current = -1;
  transport_->PlayEntry(start, true, std::move(finished));
}

void PlayerCommands::OpenFiles() {
  const std::vector<std::string> chosen = port_.AskOpenFiles(PickerRequest{"", kOpenWildcard, true});
  if (chosen.empty()) return;
  // BuildOpenQueue decides, using the loadFolder setting, which entries to queue and which to
  // start with.
  OpenQueue opened = BuildOpenQueue(chosen, settings_.loadFolder);
  ReplaceQueue(std::move(opened.entries), opened.startIndex);
}

void PlayerCommands::AddFolder() {
  const std::optional<std::string> folder =
      port_.AskFolder(PickerRequest{Localize("Select folder to add to playlist"), "", false});
  if (!folder) return;
  std::vector<std::string> found = ScanFolderSorted(*folder);
  if (found.empty()) return Speak(Localize("No audio files found"), true);
  // Counted before the vector is moved into the queue.
  const std::size_t count = found.size();
  ReplaceQueue(std::move(found), 0);
  Speak(std::to_string(count) + " " + Localize("files loaded"), true);
}

void PlayerCommands::OpenUrl() {
  const std::optional<std::string> clipboard = port_.ClipboardText();
  TextPrompt prompt{kOpenUrlDialog, Localize("Open URL"), Localize("Enter stream &URL (http/https):"),
                    OpenUrlPrefill(clipboard.value_or("")), false, kMaxOpenUrlCharacters};
  const std::optional<std::string> typed = port_.AskText(prompt);
  if (!typed) return;
  // Input that LimitOpenUrl reduces to nothing opens nothing.
  const std::string url = LimitOpenUrl(*typed);
  if (url.empty()) return;
  ReplaceQueue({url}, 0);
}

// An index outside the recent list is ignored; a valid one replaces the queue with that single
// location.
void PlayerCommands::PlayRecent(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= settings_.recentFiles.size()) return;
  ReplaceQueue({settings_.recentFiles[static_cast<std::size_t>(index)]}, 0);
}

void PlayerCommands::OnStreamTitleChanged() {
  if (session_->Tags() != nullptr) {
    const std::string title = StreamTitle(*session_->Tags());
    // A title counts as a repeat only for the same item, as judged by the open serial. The same
    // title on a newly opened item is announced again. An empty title resets the memory, so a
    // title that returns after a gap is new.
    const bool repeat = title == lastStreamTitle_ && session_->OpenSerial() == lastStreamTitleSerial_;
    lastStreamTitle_ = title;
    lastStreamTitleSerial_ = session_->OpenSerial();
    // The song history keeps the title and announces it; without one the
    // announcement is made here.
    if (!title.empty() && !repeat) {
      if (hooks_.streamTitleChanged) hooks_.streamTitleChanged(title);
      else if (settings_.speakTrackChange) Speak(title, true);
    }
  }
  // The window title is refreshed in every case, even without tags.
  display_->RefreshTitle();
}

void PlayerCommands::Restore(const RestoredPlayback& restored) {
  // A restore with no entries or no location does nothing and keeps the current queue.
  if (restored.queue.entries.empty() || restored.locationToOpen.empty()) return;
  queue_ = restored.queue;
  restoredLocation_ = restored.locationToOpen;
  // Kept so PositionForSavedState can report it while the open is pending or if it failed.
  restoredPositionSeconds_ = restored.positionSeconds;
  const double position = restored.positionSeconds;
  session_->OpenFile(restored.locationToOpen, [this, position](bool opened) {
    if (!opened) return;
    // A live stream has no place to return to.
    if (position > 0 && session_->LengthSeconds() > 0) transport_->SeekTo(position);
    display_->RefreshTitle();
    RefreshStatus();
  });
}

// Ids 1, 2 and 3 select pitch, tempo and rate; other ids are ignored. The float is widened to
// double.
void PlayerCommands::ApplyStreamParameter(int id, float value) {
  switch (id) {
    case 1: return session_->ApplyPitch(value);
    case 2: return session_->ApplyTempo(value);
    case 3: return session_->ApplyRate(value);
    default: return;
  }
}

double PlayerCommands::PositionForSavedState() const {
  const std::optional<std::string> entry = CurrentEntry();
  if (!entry) return 0.0;
  // While audio or a video is current, the live position is saved. Otherwise the restored position
  // counts only for the entry it was restored for.
  if (session_->HasOutput() || session_->ActiveVideo() != nullptr) return transport_->CurrentPosition();
  return *entry == restoredLocation_ ? restoredPositionSeconds_ : 0.0;
}

void PlayerCommands::Shutdown() {
  // The position is stored before CloseAndRelease, because no position is available once the
  // output is gone.
  if (const std::optional<std::string> entry = CurrentEntry(); entry && session_->HasOutput()) {
    transport_->StorePosition(*entry);
  }
  session_->CloseAndRelease();
}

}  // namespace harkwell
